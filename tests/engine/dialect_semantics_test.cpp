// The dialect end to end: statements as the plant's programs write them, run through the
// engine on a real file, each checked against the result the server documents.
#include <ctime>

#include "engine_test_support.h"
#include "korva/engine/routines.h"

namespace korva::engine::test {
namespace {

using Rows = std::vector<std::vector<Value>>;

struct QueryCase {
    const char* sql;
    Value expected;
};

struct RowsCase {
    const char* sql;
    Rows expected;
};

class DialectTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->executeScript(R"(
CREATE TABLE P (ID NUMBER, NOME VARCHAR2(20));
CREATE TABLE PBI (ID NUMBER, P_ID NUMBER, B_ID NUMBER, QTD NUMBER, TIPO VARCHAR2(5));
CREATE TABLE B (ID NUMBER, DESCR VARCHAR2(20), ATIVO NUMBER);
INSERT INTO P (ID, NOME) VALUES (1, 'um');
INSERT INTO P (ID, NOME) VALUES (2, 'dois');
INSERT INTO P (ID, NOME) VALUES (3, 'tres');
INSERT INTO PBI (ID, P_ID, B_ID, QTD, TIPO) VALUES (10, 1, 100, 5, 'A');
INSERT INTO PBI (ID, P_ID, B_ID, QTD, TIPO) VALUES (11, 1, 101, 7, 'B');
INSERT INTO PBI (ID, P_ID, B_ID, QTD, TIPO) VALUES (12, 2, 999, 3, 'A');
INSERT INTO B (ID, DESCR, ATIVO) VALUES (100, 'cem', 1);
INSERT INTO B (ID, DESCR, ATIVO) VALUES (101, 'cento e um', 0);
)");
    }

    Value one(std::string_view sql, const Params& params = {}) {
        auto cursor = db->query(sql, params);
        return cursor->next() ? cursor->value(0) : Value();
    }

    Rows rows(std::string_view sql, const Params& params = {}) {
        auto cursor = db->query(sql, params);
        Rows out;
        while (cursor->next()) {
            std::vector<Value> row;
            for (std::size_t i = 0; i < cursor->columns().size(); ++i) {
                row.push_back(cursor->value(i));
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    void expectValues(const std::vector<QueryCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sql);
            Value actual;
            ASSERT_NO_THROW(actual = one(c.sql));
            EXPECT_TRUE(sameValue(c.expected, actual));
        }
    }

    void expectRows(const std::vector<RowsCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sql);
            Rows actual;
            ASSERT_NO_THROW(actual = rows(c.sql));
            ASSERT_EQ(actual.size(), c.expected.size());
            for (std::size_t r = 0; r < actual.size(); ++r) {
                ASSERT_EQ(actual[r].size(), c.expected[r].size()) << "row " << r;
                for (std::size_t k = 0; k < actual[r].size(); ++k) {
                    EXPECT_TRUE(sameValue(c.expected[r][k], actual[r][k])) << "row " << r << " column " << k;
                }
            }
        }
    }
};

Date on(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0) {
    return Date{daysFromCivil(y, m, d, hh, mi, ss)};
}

TEST_F(DialectTest, OuterJoinsKeepTheRowsOfTheRequiredSide) {
    expectRows({
        // A chain: P, then PBI(+) on P, then B(+) on PBI.
        {"SELECT P.ID, PBI.ID, B.DESCR FROM P, PBI, B WHERE PBI.P_ID(+) = P.ID AND B.ID(+) = PBI.B_ID "
         "ORDER BY P.ID, PBI.ID",
         {{1, 10, "cem"}, {1, 11, "cento e um"}, {2, 12, {}}, {3, {}, {}}}},
        // Several marked conditions on one table, one of them a marked column against a constant.
        {"SELECT P.ID, PBI.ID FROM P, PBI WHERE PBI.P_ID(+) = P.ID AND PBI.TIPO(+) = 'A' ORDER BY P.ID",
         {{1, 10}, {2, 12}, {3, {}}}},
        {"SELECT P.ID, B.ID FROM P, PBI, B WHERE PBI.P_ID(+) = P.ID AND B.ID(+) = PBI.B_ID AND B.ATIVO(+) = "
         "1 "
         "ORDER BY P.ID, B.ID",
         {{1, 100}, {1, {}}, {2, {}}, {3, {}}}},
        // An unmarked condition on the optional table filters after the join.
        {"SELECT P.ID, PBI.ID FROM P, PBI WHERE PBI.P_ID(+) = P.ID AND PBI.TIPO = 'A' ORDER BY P.ID",
         {{1, 10}, {2, 12}}},
        {"SELECT P.ID FROM P, PBI WHERE PBI.P_ID(+) = P.ID AND PBI.ID IS NULL", {{3}}},
        // The marked side written first.
        {"SELECT P.ID, PBI.ID FROM PBI, P WHERE P.ID = PBI.P_ID(+) AND P.ID > 1 ORDER BY 1",
         {{2, 12}, {3, {}}}},
    });
}

TEST_F(DialectTest, TheEmptyTextIsNull) {
    db->execute("CREATE TABLE T (ID NUMBER, S VARCHAR2(10))");
    db->execute("INSERT INTO T (ID, S) VALUES (1, '')");
    db->execute("INSERT INTO T (ID, S) VALUES (2, :s)", {{"S", Value("")}});
    db->execute("INSERT INTO T (ID, S) VALUES (3, 'x')");
    expectValues({
        {"SELECT COUNT(*) FROM T WHERE S IS NULL", Value(2)},
        {"SELECT COUNT(*) FROM P WHERE '' IS NULL", Value(3)},
        {"SELECT COUNT(*) FROM P WHERE '' = ''", Value(0)},
        {"SELECT COUNT(*) FROM T WHERE S = ''", Value(0)},
        {"SELECT COUNT(*) FROM T WHERE S <> ''", Value(0)},
        {"SELECT NVL('', 'vazio') FROM DUAL", Value("vazio")},
        {"SELECT LENGTH('') FROM DUAL", Value()},
    });
    EXPECT_EQ(one("SELECT COUNT(*) FROM T WHERE S = :s", {{"S", Value("")}}).toDouble(), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM T WHERE :s IS NULL", {{"S", Value("")}}).toDouble(), 3);
}

TEST_F(DialectTest, ConcatenationSkipsNullsAndPrintsNumbersAndDates) {
    expectValues({
        {"SELECT 'a' || NULL || 'b' FROM DUAL", Value("ab")},
        {"SELECT NULL || NULL FROM DUAL", Value()},
        {"SELECT 'n' || 5 || '/' || 2.5 || '/' || 0.5 || '/' || (1 - 1.5) FROM DUAL", Value("n5/2.5/.5/-.5")},
        {"SELECT 'Qtd: ' || QTD FROM PBI WHERE ID = 10", Value("Qtd: 5")},
        {"SELECT ID || '-' || NOME FROM P WHERE ID = 2", Value("2-dois")},
        {"SELECT 'Em ' || TO_DATE('05/01/2024', 'DD/MM/YYYY') FROM DUAL", Value("Em 05-JAN-24")},
    });
    db->session().dateFormat = "DD/MM/YYYY HH24:MI";
    expectValues({
        {"SELECT 'Em ' || TO_DATE('05/01/2024 08:30', 'DD/MM/YYYY HH24:MI') FROM DUAL",
         Value("Em 05/01/2024 08:30")},
    });
}

TEST_F(DialectTest, NullFunctionsDecodeAndCase) {
    expectValues({
        {"SELECT NVL(NULL, 'x') FROM DUAL", Value("x")},
        {"SELECT NVL(NOME, 'x') FROM P WHERE ID = 1", Value("um")},
        {"SELECT NVL2(NULL, 'a', 'b') FROM DUAL", Value("b")},
        {"SELECT NVL2(1, 'a', 'b') FROM DUAL", Value("a")},
        {"SELECT COALESCE(NULL, NULL, 3) FROM DUAL", Value(3)},
        {"SELECT DECODE(NULL, NULL, 'nulo', 'outro') FROM DUAL", Value("nulo")},
        {"SELECT DECODE(2, 1, 'um', 2, 'dois', 'x') FROM DUAL", Value("dois")},
        {"SELECT DECODE(9, 1, 'um', 'padrao') FROM DUAL", Value("padrao")},
        {"SELECT DECODE(9, 1, 'um') FROM DUAL", Value()},
        {"SELECT DECODE(TIPO, 'A', 1, 'B', 2) FROM PBI WHERE ID = 11", Value(2)},
        {"SELECT CASE WHEN 1 = 1 THEN 'a' ELSE 'b' END FROM DUAL", Value("a")},
        {"SELECT CASE 2 WHEN 1 THEN 'x' WHEN 2 THEN 'y' END FROM DUAL", Value("y")},
        {"SELECT CASE 3 WHEN 1 THEN 'x' END FROM DUAL", Value()},
        {"SELECT CASE WHEN NULL = NULL THEN 'igual' ELSE 'diferente' END FROM DUAL", Value("diferente")},
    });
}

TEST_F(DialectTest, ConversionFunctions) {
    expectValues({
        {"SELECT TO_CHAR(TO_DATE('05/01/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS'), 'YYYY-MM-DD HH24:MI:SS') "
         "FROM DUAL",
         Value("2024-01-05 14:07:09")},
        {"SELECT TO_CHAR(TO_DATE('05/01/2024', 'DD/MM/YYYY'), 'dd \"de\" Month yyyy') FROM DUAL",
         Value("05 de January   2024")},
        {"SELECT TO_CHAR(TO_DATE('05/01/2024', 'DD/MM/YYYY')) FROM DUAL", Value("05-JAN-24")},
        {"SELECT TO_CHAR(12.5, 'FM9999.00') FROM DUAL", Value("12.50")},
        {"SELECT TO_CHAR(QTD, 'FM9999.00') || ' Kg' FROM PBI WHERE ID = 10", Value("5.00 Kg")},
        {"SELECT TO_CHAR(12345, '999') FROM DUAL", Value("####")},
        {"SELECT TO_CHAR(0.5) FROM DUAL", Value(".5")},
        {"SELECT TO_DATE('05/01/2024 10:20:30', 'DD/MM/YYYY HH24:MI:SS') FROM DUAL",
         Value(on(2024, 1, 5, 10, 20, 30))},
        {"SELECT TO_NUMBER('12.5') + 1 FROM DUAL", Value(13.5)},
        {"SELECT TRUNC(TO_DATE('05/01/2024 23:59:59', 'DD/MM/YYYY HH24:MI:SS')) FROM DUAL",
         Value(on(2024, 1, 5))},
        {"SELECT TRUNC(TO_DATE('17/05/2024', 'DD/MM/YYYY'), 'MM') FROM DUAL", Value(on(2024, 5, 1))},
        {"SELECT TRUNC(15.79) FROM DUAL", Value(15)},
        {"SELECT TRUNC(15.79, 1) FROM DUAL", Value(15.7)},
        {"SELECT TRUNC(-15.79) FROM DUAL", Value(-15)},
        {"SELECT ROUND(2.675, 2) FROM DUAL", Value(2.68)},
    });
}

TEST_F(DialectTest, TextFunctionsCountCharacters) {
    expectValues({
        {"SELECT SUBSTR('abcdef', 0, 2) FROM DUAL", Value("ab")},
        {"SELECT SUBSTR('abcdef', -2) FROM DUAL", Value("ef")},
        {"SELECT SUBSTR('abcdef', 7) FROM DUAL", Value()},
        {"SELECT SUBSTR('abcdef', 2, 0) FROM DUAL", Value()},
        {"SELECT SUBSTR('açúcar', 2, 3) FROM DUAL", Value("çúc")},
        {"SELECT UPPER('ação é ótima') FROM DUAL", Value("AÇÃO É ÓTIMA")},
        {"SELECT LOWER('ÁGUA E PÃO') FROM DUAL", Value("água e pão")},
        {"SELECT TRIM('  a b  ') FROM DUAL", Value("a b")},
        {"SELECT TRIM('   ') FROM DUAL", Value()},
        {"SELECT LENGTH('coração') FROM DUAL", Value(7)},
        {"SELECT LENGTH(NOME) FROM P WHERE ID = 3", Value(4)},
        {"SELECT INSTR('CORPORATE FLOOR', 'OR', 3, 2) FROM DUAL", Value(14)},
        {"SELECT INSTR('abc', 'z') FROM DUAL", Value(0)},
        {"SELECT REPLACE('banana', 'a', 'o') FROM DUAL", Value("bonono")},
        {"SELECT LPAD('7', 3, '0') FROM DUAL", Value("007")},
    });
}

TEST_F(DialectTest, SysdateFollowsTheSessionClock) {
    const auto localDays = [](double offsetSeconds) {
        const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(offsetSeconds);
        std::tm local{};
        localtime_r(&t, &local);
        return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec);
    };
    for (const double offset : {0.0, -7200.0, 86400.0 * 3}) {
        db->session().clockOffsetSeconds = offset;
        const Value now = one("SELECT SYSDATE FROM DUAL");
        ASSERT_TRUE(now.isDate());
        EXPECT_NEAR(now.date().days, localDays(offset), 2.0 / 86400.0) << offset;
    }
    db->session().clockOffsetSeconds = 0;
    EXPECT_EQ(one("SELECT COUNT(*) FROM DUAL WHERE SYSDATE - 1 < SYSDATE").toDouble(), 1);
}

TEST_F(DialectTest, RownumAggregatesAndDistinct) {
    expectRows({
        {"SELECT ROWNUM, NOME FROM (SELECT NOME FROM P ORDER BY NOME)",
         {{1, "dois"}, {2, "tres"}, {3, "um"}}},
        {"SELECT MAX(QTD), MIN(QTD), SUM(QTD), COUNT(*), AVG(QTD), COUNT(DISTINCT TIPO) FROM PBI",
         {{7, 3, 15, 3, 5, 2}}},
        {"SELECT DISTINCT TIPO FROM PBI ORDER BY TIPO", {{"A"}, {"B"}}},
        {"SELECT TIPO, SUM(QTD) FROM PBI GROUP BY TIPO ORDER BY TIPO", {{"A", 8}, {"B", 7}}},
        {"SELECT COUNT(*), MAX(QTD) FROM PBI WHERE ID < 0", {{0, {}}}},
    });
}

TEST_F(DialectTest, DateArithmeticComparisonAndOrder) {
    db->executeScript(R"(
CREATE TABLE EV (ID NUMBER, QUANDO DATE);
INSERT INTO EV (ID, QUANDO) VALUES (1, TO_DATE('02/03/2024 10:00:00', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (2, TO_DATE('10/01/2024 09:00:00', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (3, TO_DATE('02/03/2024 09:59:59', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (4, NULL);
)");
    expectValues({
        {"SELECT QUANDO + 1/24/60/60 FROM EV WHERE ID = 3", Value(on(2024, 3, 2, 10, 0, 0))},
        {"SELECT QUANDO + 1 FROM EV WHERE ID = 1", Value(on(2024, 3, 3, 10))},
        {"SELECT QUANDO - 1.5 FROM EV WHERE ID = 1", Value(on(2024, 2, 29, 22))},
        {"SELECT ROUND((A.QUANDO - B.QUANDO) * 86400, 6) FROM EV A, EV B WHERE A.ID = 1 AND B.ID = 3",
         Value(1)},
        {"SELECT COUNT(*) FROM EV WHERE QUANDO > TO_DATE('01/03/2024', 'DD/MM/YYYY')", Value(2)},
        {"SELECT COUNT(*) FROM EV WHERE QUANDO BETWEEN TO_DATE('10/01/2024 09:00:00', 'DD/MM/YYYY "
         "HH24:MI:SS') "
         "AND TO_DATE('02/03/2024 09:59:59', 'DD/MM/YYYY HH24:MI:SS')",
         Value(2)},
        {"SELECT MAX(QUANDO) FROM EV", Value(on(2024, 3, 2, 10))},
    });
    expectRows({
        // Chronological, not the order of the text; nulls last going up, first going down.
        {"SELECT ID FROM EV ORDER BY QUANDO", {{2}, {3}, {1}, {4}}},
        {"SELECT ID FROM EV ORDER BY QUANDO DESC", {{4}, {1}, {3}, {2}}},
        {"SELECT ID FROM EV ORDER BY TO_CHAR(QUANDO, 'DD/MM/YYYY HH24:MI:SS') DESC", {{4}, {2}, {1}, {3}}},
    });
}

TEST_F(DialectTest, DateArithmeticIsExactToTheSecond) {
    db->executeScript(R"(
CREATE TABLE EV (ID NUMBER, QUANDO DATE);
INSERT INTO EV (ID, QUANDO) VALUES (1, TO_DATE('02/03/2024 10:00:00', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (2, TO_DATE('02/03/2024 09:59:59', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (3, TO_DATE('01/03/2024 09:59:00', 'DD/MM/YYYY HH24:MI:SS'));
)");
    expectValues({
        {"SELECT COUNT(*) FROM EV A, EV B WHERE A.ID = 2 AND B.ID = 1 AND A.QUANDO + 1/24/60/60 = B.QUANDO",
         Value(1)},
        {"SELECT COUNT(*) FROM EV A, EV B WHERE A.ID = 1 AND B.ID = 2 AND A.QUANDO - 1/24/60/60 = B.QUANDO",
         Value(1)},
        {"SELECT (A.QUANDO - B.QUANDO) * 86400 FROM EV A, EV B WHERE A.ID = 1 AND B.ID = 2", Value(1)},
        {"SELECT TRUNC((A.QUANDO - B.QUANDO) * 24 * 60) FROM EV A, EV B WHERE A.ID = 1 AND B.ID = 3",
         Value(1441)},
    });
}

TEST_F(DialectTest, LikeIsCaseSensitive) {
    db->executeScript(R"(
CREATE TABLE W (S VARCHAR2(20));
INSERT INTO W (S) VALUES ('Abc');
INSERT INTO W (S) VALUES ('abc');
INSERT INTO W (S) VALUES ('aXc');
INSERT INTO W (S) VALUES ('abcd');
)");
    expectValues({
        {"SELECT COUNT(*) FROM W WHERE S LIKE 'a%'", Value(3)},
        {"SELECT COUNT(*) FROM W WHERE S LIKE 'A%'", Value(1)},
        {"SELECT COUNT(*) FROM W WHERE S LIKE 'a_c'", Value(2)},
        {"SELECT COUNT(*) FROM W WHERE S NOT LIKE '%c'", Value(1)},
        {"SELECT COUNT(*) FROM W WHERE UPPER(S) LIKE 'ABC%'", Value(3)},
    });
}

TEST_F(DialectTest, NumbersCompareWithQuotedNumbers) {
    db->executeScript(R"(
CREATE TABLE C (CODIGO NUMBER, NOME VARCHAR2(10));
INSERT INTO C (CODIGO, NOME) VALUES (5, 'cinco');
INSERT INTO C (CODIGO, NOME) VALUES (50, 'cinquenta');
)");
    expectValues({
        {"SELECT NOME FROM C WHERE \"CODIGO\" = '5'", Value("cinco")},
        {"SELECT NOME FROM C WHERE CODIGO IN (SELECT '50' FROM DUAL)", Value("cinquenta")},
        {"SELECT COUNT(*) FROM C WHERE CODIGO > '6'", Value(1)},
    });
    EXPECT_EQ(one("SELECT NOME FROM C WHERE CODIGO = :c", {{"C", Value("5")}}), Value("cinco"));
}

TEST_F(DialectTest, NamesComeBackAsTheServerReportsThem) {
    auto cursor = db->query("SELECT id, nome AS \"Nome\", nome apelido, p.id + 1, 'x' FROM p");
    const auto& columns = cursor->columns();
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].name, "ID");
    EXPECT_EQ(columns[1].name, "Nome");
    EXPECT_EQ(columns[2].name, "APELIDO");
    EXPECT_EQ(columns[0].type, SqlType::Number);
    EXPECT_EQ(columns[1].type, SqlType::Text);
    EXPECT_TRUE(sameValue(Value(1), one("SELECT 1 FROM DUAL")));
}

TEST_F(DialectTest, SchemaQualifiedTables) {
    db->executeScript(R"(
CREATE TABLE KORVA_PCP.LOTE (ID NUMBER, NUMERO_CAIXA VARCHAR2(20), DATA_PRODUCAO DATE);
INSERT INTO korva_pcp.lote (ID, NUMERO_CAIXA, DATA_PRODUCAO) VALUES (1, '000123', TO_DATE('01/02/2024', 'DD/MM/YYYY'));
)");
    EXPECT_EQ(rawScalar(*db, "SELECT COUNT(*) FROM \"KORVA_PCP.LOTE\"").toDouble(), 1);
    auto cursor =
        db->query("SELECT L.NUMERO_CAIXA, L.DATA_PRODUCAO FROM Korva_Pcp.Lote L WHERE L.NUMERO_CAIXA = :n",
                  {{"N", Value("000123")}});
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->value(0), Value("000123"));
    EXPECT_EQ(cursor->value(1), Value(on(2024, 2, 1)));
    EXPECT_EQ(errorCodeOf([&] { db->query("SELECT * FROM KORVA_MAT.LOTE"); }), kTableNotFound);
}

TEST_F(DialectTest, SessionTemporaryTablesAreFoundAndPrivate) {
    db->execute("CREATE GLOBAL TEMPORARY TABLE KORVA.SESSAO (NOME VARCHAR2(20), VALOR VARCHAR2(20))");
    db->execute("INSERT INTO KORVA.SESSAO (NOME, VALOR) VALUES ('EMPRESA', '7')");
    EXPECT_EQ(one("SELECT VALOR FROM KORVA.SESSAO WHERE NOME = 'EMPRESA'"), Value("7"));
    auto other = Connection::open(folder.file("test.db"));
    EXPECT_NE(errorCodeOf([&] { other->query("SELECT VALOR FROM KORVA.SESSAO")->next(); }), 0);
    other->close();
}

class RoutinesTest : public DialectTest {
protected:
    static void SetUpTestSuite() {
        auto& registry = RoutineRegistry::instance();
        registry.add({"TEST_E2E.PKG.SET_VALOR", false, SqlType::Unknown, 1, 1,
                      [](Connection& c, const std::vector<Value>& args) {
                          c.session().variables["VALOR"] = args.at(0);
                          return Value();
                      }});
        registry.add(
            {"TEST_E2E.PKG.GET_VALOR", true, SqlType::Number, 0, 0,
             [](Connection& c, const std::vector<Value>&) { return c.session().variables["VALOR"]; }});
        registry.add(
            {"TEST_E2E.PKG.DOBRO", true, SqlType::Number, 1, 1,
             [](Connection&, const std::vector<Value>& args) { return Value(args.at(0).toDouble() * 2); }});
        const RoutineBody fail = [](Connection&, const std::vector<Value>&) -> Value {
            raiseApplicationError(20001, "Caixa bloqueada");
        };
        registry.add({"TEST_E2E.PKG.FALHA", false, SqlType::Unknown, 0, 1, fail});
        registry.add({"TEST_E2E.PKG.FALHA_FN", true, SqlType::Number, 0, 1, fail});
        registry.add({"TEST_E2E.PKG.CONTA", true, SqlType::Number, 1, 1,
                      [](Connection& c, const std::vector<Value>& args) {
                          Value& n = c.session().variables["CHAMADAS"];
                          n = Value(n.toDouble() + 1);
                          return args.at(0);
                      }});
        registry.add({"TEST_E2E.PKG.NOME_DE", true, SqlType::Text, 1, 1,
                      [](Connection& c, const std::vector<Value>& args) {
                          auto cursor = c.query("SELECT NOME FROM P WHERE ID = :id", {{"ID", args.at(0)}});
                          return cursor->next() ? cursor->value(0) : Value();
                      }});
    }
};

TEST_F(RoutinesTest, RoutinesRunFromExpressionsAndBlocksWithStatePerConnection) {
    db->execute("BEGIN TEST_E2E.PKG.SET_VALOR(42); END;");
    EXPECT_TRUE(sameValue(Value(42), one("SELECT TEST_E2E.PKG.GET_VALOR FROM DUAL")));
    EXPECT_TRUE(sameValue(Value(84), one("SELECT test_e2e.pkg.dobro(TEST_E2E.PKG.GET_VALOR) FROM DUAL")));
    EXPECT_TRUE(sameValue(Value(30), one("SELECT SUM(TEST_E2E.PKG.DOBRO(QTD)) FROM PBI")));
    EXPECT_EQ(one("SELECT TEST_E2E.PKG.NOME_DE(ID) FROM P WHERE ID = 2"), Value("dois"));

    db->execute("BEGIN TEST_E2E.PKG.SET_VALOR(:v); END;", {{"V", Value(7)}});
    EXPECT_TRUE(sameValue(Value(7), one("SELECT TEST_E2E.PKG.GET_VALOR FROM DUAL")));
    auto other = Connection::open(folder.file("test.db"));
    auto cursor = other->query("SELECT TEST_E2E.PKG.GET_VALOR FROM DUAL");
    ASSERT_TRUE(cursor->next());
    EXPECT_TRUE(cursor->value(0).isNull());
    other->close();
}

TEST_F(RoutinesTest, UnknownRoutinesAreNamed) {
    const char* statements[] = {"SELECT NO_PKG.NO_FN(1) FROM DUAL", "BEGIN NO_PKG.NO_FN(1); END;"};
    for (const char* sql : statements) {
        std::string message;
        const int code = errorCodeOf(
            [&] {
                if (sql[0] == 'S') {
                    db->query(sql)->next();
                } else {
                    db->execute(sql);
                }
            },
            &message);
        EXPECT_NE(code, 0) << sql;
        EXPECT_NE(message.find("NO_PKG.NO_FN"), std::string::npos) << message;
    }
}

TEST_F(RoutinesTest, AFailingRoutineFailsItsStatementWithItsOwnMessage) {
    std::string message;
    EXPECT_EQ(
        errorCodeOf(
            [&] {
                db->query("SELECT ID, TEST_E2E.PKG.DOBRO(ID) FROM P WHERE TEST_E2E.PKG.FALHA_FN(ID) IS NULL")
                    ->next();
            },
            &message),
        20001);
    EXPECT_EQ(message, "ORA-20001: Caixa bloqueada");
    // A block that fails leaves nothing of its work behind.
    EXPECT_EQ(errorCodeOf([&] {
                  db->execute("BEGIN INSERT INTO P (ID, NOME) VALUES (9, 'nove'); TEST_E2E.PKG.FALHA; END;");
              }),
              20001);
    EXPECT_EQ(one("SELECT COUNT(*) FROM P").toDouble(), 3);
    // The connection goes on working.
    EXPECT_EQ(
        db->execute("BEGIN INSERT INTO P (ID, NOME) VALUES (9, 'nove'); TEST_E2E.PKG.SET_VALOR(1); END;"), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM P").toDouble(), 4);
    EXPECT_EQ(errorCodeOf([&] { db->query("SELECT 1 / 0 FROM DUAL")->next(); }), kDivisorIsZero);
    // Work committed inside a block stays when a later step fails; the rest is undone.
    EXPECT_EQ(errorCodeOf([&] {
                  db->execute(
                      "BEGIN INSERT INTO P (ID, NOME) VALUES (20, 'vinte'); COMMIT; "
                      "INSERT INTO P (ID, NOME) VALUES (21, 'vinte e um'); TEST_E2E.PKG.FALHA; END;");
              }),
              20001);
    EXPECT_EQ(one("SELECT COUNT(*) FROM P WHERE ID >= 20").toDouble(), 1);
    db->execute(
        "BEGIN INSERT INTO P (ID, NOME) VALUES (22, 'x'); ROLLBACK; INSERT INTO P (ID, NOME) VALUES (23, "
        "'y'); END;");
    EXPECT_EQ(one("SELECT COUNT(*) FROM P WHERE ID IN (22, 23)").toDouble(), 1);
    EXPECT_TRUE(sqlite3_get_autocommit(db->raw()));  // no transaction left open
}

TEST_F(RoutinesTest, RowsAreReadOnlyWhenAsked) {
    auto cursor = db->query("SELECT TEST_E2E.PKG.CONTA(ID) FROM P ORDER BY ID");
    EXPECT_TRUE(db->session().variables["CHAMADAS"].isNull());
    ASSERT_TRUE(cursor->next());
    EXPECT_TRUE(sameValue(Value(1), cursor->value(0)));
    EXPECT_EQ(errorCodeOf([&] { db->query("SELECT TEST_E2E.PKG.FALHA_FN(1) FROM P"); }),
              0);  // fails only when stepped
}

TEST_F(DialectTest, ErrorsOfTheServer) {
    const struct {
        const char* sql;
        int code;
        const char* named;
    } cases[] = {
        {"SELECT * FROM NAO_EXISTE", kTableNotFound, "NAO_EXISTE"},
        {"SELECT COLUNA_X FROM P", kInvalidIdentifier, "COLUNA_X"},
        {"SELEC ID FROM P", 0, "line 1, column 1"},
        {"SELECT ID FROM P WHERE", 0, ""},
    };
    for (const auto& c : cases) {
        std::string message;
        const int code = errorCodeOf([&] { db->query(c.sql)->next(); }, &message);
        if (c.code != 0) {
            EXPECT_EQ(code, c.code) << c.sql << ": " << message;
        } else {
            EXPECT_TRUE(code >= 900 && code < 1000) << c.sql << ": " << message;
        }
        EXPECT_NE(message.find(c.named), std::string::npos) << c.sql << ": " << message;
    }
    db->execute("CREATE TABLE U (ID NUMBER PRIMARY KEY, NOME VARCHAR2(10) NOT NULL)");
    db->execute("INSERT INTO U (ID, NOME) VALUES (1, 'a')");
    EXPECT_EQ(errorCodeOf([&] { db->execute("INSERT INTO U (ID, NOME) VALUES (1, 'b')"); }),
              kUniqueConstraint);
    EXPECT_EQ(errorCodeOf([&] { db->execute("INSERT INTO U (ID, NOME) VALUES (2, '')"); }), kNullConstraint);
    EXPECT_EQ(errorCodeOf([&] { db->execute("UPDATE U SET NOME = NULL"); }), kNullConstraint);
}

}  // namespace
}  // namespace korva::engine::test
