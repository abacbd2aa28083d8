// The dialect end to end where it meets the engine's own session and routines: statements as the
// plant's programs write them, run through the engine on a real file. The points of the dialect
// that every driver must hold are in tests/dialect, run on each driver.
#include <ctime>

#include "engine_test_support.h"
#include "korva/engine/routines.h"

namespace korva::engine::test {
namespace {

using Rows = std::vector<std::vector<Value>>;

// One statement and the value expected in the first column of its first row, as read by one(). It
// is compared with sameValue, so a number matches whatever its storage.
struct QueryCase {
    const char* sql;
    Value expected;
};

// One statement and its whole expected result, with rows in the order the query returns them and
// columns in select-list order.
struct RowsCase {
    const char* sql;
    Rows expected;
};

// Each test of this fixture starts on a fresh database file holding three tables. P has three
// rows. PBI has three rows whose QTD values sum to 15, and one of them points at B_ID 999, which B
// lacks. B has two rows, one with ATIVO 0.
class DialectTest : public EngineTest {
protected:
    void SetUp() override {
        // The base SetUp must run first because it opens db, which the script below needs.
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

    // Reads only the first row's first column. A query that returns no row gives a null Value, so
    // here an empty result and a null result look the same.
    Value one(std::string_view sql, const Params& params = {}) {
        auto cursor = db->query(sql, params);
        return cursor->next() ? cursor->value(0) : Value();
    }

    // Collects every row, asking the cursor for its column count on each row and copying the
    // columns in order.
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
            // ASSERT_NO_THROW returns from this helper on a throw, so the cases after a failing
            // one are not run. SCOPED_TRACE above tags any failure with the statement.
            ASSERT_NO_THROW(actual = one(c.sql));
            EXPECT_TRUE(sameValue(c.expected, actual));
        }
    }

    void expectRows(const std::vector<RowsCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sql);
            Rows actual;
            ASSERT_NO_THROW(actual = rows(c.sql));
            // Either size mismatch returns from the whole helper, so the cases after it are not
            // compared.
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

// Builds a Date from calendar fields through daysFromCivil, the same day count that SYSDATE is
// checked against below. For example, on(2024, 2, 1) is midnight of the first of February.
Date on(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0) {
    return Date{daysFromCivil(y, m, d, hh, mi, ss)};
}

// The session format is set before the query and matches the TO_DATE mask, so the concatenated
// date comes back exactly as it was written.
TEST_F(DialectTest, ConcatenationPrintsDatesInTheSessionFormat) {
    db->session().dateFormat = "DD/MM/YYYY HH24:MI";
    expectValues({
        {"SELECT 'Em ' || TO_DATE('05/01/2024 08:30', 'DD/MM/YYYY HH24:MI') FROM DUAL",
         Value("Em 05/01/2024 08:30")},
    });
}
TEST_F(DialectTest, SysdateFollowsTheSessionClock) {
    // Computes the expected SYSDATE: the system clock moved by the offset, broken into local
    // calendar time with POSIX localtime_r, then turned into the same day count as Date::days.
    const auto localDays = [](double offsetSeconds) {
        const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(offsetSeconds);
        std::tm local{};
        localtime_r(&t, &local);
        return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec);
    };
    // The offsets are none, two hours back and three days ahead. The tolerance of 2/86400 of a day
    // allows two seconds between the query and the reference clock.
    for (const double offset : {0.0, -7200.0, 86400.0 * 3}) {
        db->session().clockOffsetSeconds = offset;
        const Value now = one("SELECT SYSDATE FROM DUAL");
        ASSERT_TRUE(now.isDate());
        EXPECT_NEAR(now.date().days, localDays(offset), 2.0 / 86400.0) << offset;
    }
    // Back to the plain clock. SYSDATE - 1 is one day earlier, so the single DUAL row passes the
    // filter and COUNT is 1.
    db->session().clockOffsetSeconds = 0;
    EXPECT_EQ(one("SELECT COUNT(*) FROM DUAL WHERE SYSDATE - 1 < SYSDATE").toDouble(), 1);
}
TEST_F(DialectTest, SchemaQualifiedTables) {
    db->executeScript(R"(
CREATE TABLE KORVA_PCP.LOTE (ID NUMBER, NUMERO_CAIXA VARCHAR2(20), DATA_PRODUCAO DATE);
INSERT INTO korva_pcp.lote (ID, NUMERO_CAIXA, DATA_PRODUCAO) VALUES (1, '000123', TO_DATE('01/02/2024', 'DD/MM/YYYY'));
)");
    // rawScalar bypasses translation, so the quoted name shows the table is stored in SQLite under
    // one upper-case name holding the dot, even though the insert wrote it in lower case.
    EXPECT_EQ(rawScalar(*db, "SELECT COUNT(*) FROM \"KORVA_PCP.LOTE\"").toDouble(), 1);
    // Mixed-case schema and table names resolve to the same table, and the bind name :n matches
    // the parameter given as N.
    auto cursor =
        db->query("SELECT L.NUMERO_CAIXA, L.DATA_PRODUCAO FROM Korva_Pcp.Lote L WHERE L.NUMERO_CAIXA = :n",
                  {{"N", Value("000123")}});
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->value(0), Value("000123"));
    EXPECT_EQ(cursor->value(1), Value(on(2024, 2, 1)));
    // The schema is part of the table's name, so the same table name under another schema is not
    // found, and the query fails without any row being read.
    EXPECT_EQ(errorCodeOf([&] { db->query("SELECT * FROM KORVA_MAT.LOTE"); }), kTableNotFound);
}
TEST_F(DialectTest, SessionTemporaryTablesAreFoundAndPrivate) {
    db->execute("CREATE GLOBAL TEMPORARY TABLE KORVA.SESSAO (NOME VARCHAR2(20), VALOR VARCHAR2(20))");
    db->execute("INSERT INTO KORVA.SESSAO (NOME, VALOR) VALUES ('EMPRESA', '7')");
    EXPECT_EQ(one("SELECT VALOR FROM KORVA.SESSAO WHERE NOME = 'EMPRESA'"), Value("7"));
    // A second connection on the same file does not see the temporary table. The error may come at
    // prepare or at the first step; both happen inside the lambda.
    auto other = Connection::open(folder.file("test.db"));
    EXPECT_NE(errorCodeOf([&] { other->query("SELECT VALOR FROM KORVA.SESSAO")->next(); }), 0);
    other->close();
}

class RoutinesTest : public DialectTest {
protected:
    // Runs once, before the suite's first test, adding routines to the process-wide registry; they
    // stay registered for every test of the suite. The boolean is true for the entries these tests
    // call inside SELECT expressions and false for those called only as block statements.
    static void SetUpTestSuite() {
        auto& registry = RoutineRegistry::instance();
        registry.add({"TEST_E2E.PKG.SET_VALOR", false, SqlType::Unknown, 1, 1,
                      [](Connection& c, const std::vector<Value>& args) {
                          // State lives in the calling connection's session, not in the routine,
                          // which is why another connection later reads null.
                          c.session().variables["VALOR"] = args.at(0);
                          return Value();
                      }});
        registry.add(
            {"TEST_E2E.PKG.GET_VALOR", true, SqlType::Number, 0, 0,
             [](Connection& c, const std::vector<Value>&) { return c.session().variables["VALOR"]; }});
        registry.add(
            {"TEST_E2E.PKG.DOBRO", true, SqlType::Number, 1, 1,
             [](Connection&, const std::vector<Value>& args) { return Value(args.at(0).toDouble() * 2); }});
        // One failing body is shared by the block routine FALHA and the expression routine
        // FALHA_FN. Its code 20001 and its text reach the caller as ORA-20001: Caixa bloqueada.
        const RoutineBody fail = [](Connection&, const std::vector<Value>&) -> Value {
            raiseApplicationError(20001, "Caixa bloqueada");
        };
        registry.add({"TEST_E2E.PKG.FALHA", false, SqlType::Unknown, 0, 1, fail});
        registry.add({"TEST_E2E.PKG.FALHA_FN", true, SqlType::Number, 0, 1, fail});
        registry.add({"TEST_E2E.PKG.CONTA", true, SqlType::Number, 1, 1,
                      [](Connection& c, const std::vector<Value>& args) {
                          // Counts each call in the session's CHAMADAS variable and returns its
                          // argument unchanged, so a test can tell when the routine actually ran.
                          Value& n = c.session().variables["CHAMADAS"];
                          n = Value(n.toDouble() + 1);
                          return args.at(0);
                      }});
        registry.add({"TEST_E2E.PKG.NOME_DE", true, SqlType::Text, 1, 1,
                      [](Connection& c, const std::vector<Value>& args) {
                          // Runs a second query on the same connection while the outer statement
                          // that called this routine is still open.
                          auto cursor = c.query("SELECT NOME FROM P WHERE ID = :id", {{"ID", args.at(0)}});
                          return cursor->next() ? cursor->value(0) : Value();
                      }});
    }
};

TEST_F(RoutinesTest, RoutinesRunFromExpressionsAndBlocksWithStatePerConnection) {
    // A procedure call in a block stores 42. GET_VALOR then reads it without parentheses, and
    // routine names match in any case. SUM over DOBRO(QTD) gives 2 × (5 + 7 + 3) = 30.
    db->execute("BEGIN TEST_E2E.PKG.SET_VALOR(42); END;");
    EXPECT_TRUE(sameValue(Value(42), one("SELECT TEST_E2E.PKG.GET_VALOR FROM DUAL")));
    EXPECT_TRUE(sameValue(Value(84), one("SELECT test_e2e.pkg.dobro(TEST_E2E.PKG.GET_VALOR) FROM DUAL")));
    EXPECT_TRUE(sameValue(Value(30), one("SELECT SUM(TEST_E2E.PKG.DOBRO(QTD)) FROM PBI")));
    EXPECT_EQ(one("SELECT TEST_E2E.PKG.NOME_DE(ID) FROM P WHERE ID = 2"), Value("dois"));

    // A bind variable passes into the block's call, replacing 42 with 7 in this connection only.
    db->execute("BEGIN TEST_E2E.PKG.SET_VALOR(:v); END;", {{"V", Value(7)}});
    EXPECT_TRUE(sameValue(Value(7), one("SELECT TEST_E2E.PKG.GET_VALOR FROM DUAL")));
    // The second connection never called SET_VALOR, so its GET_VALOR returns null.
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
                // Statements starting with S are queries and are stepped, so an error raised only
                // on the first step is caught too. The others run as blocks.
                if (sql[0] == 'S') {
                    db->query(sql)->next();
                } else {
                    db->execute(sql);
                }
            },
            &message);
        EXPECT_NE(code, 0) << sql;
        // The message must name the routine as it was written.
        EXPECT_NE(message.find("NO_PKG.NO_FN"), std::string::npos) << message;
    }
}

TEST_F(RoutinesTest, AFailingRoutineFailsItsStatementWithItsOwnMessage) {
    std::string message;
    EXPECT_EQ(
        errorCodeOf(
            [&] {
                // FALHA_FN in the WHERE clause runs on the first row, so the first step fails the
                // whole query with the routine's own code and message.
                db->query("SELECT ID, TEST_E2E.PKG.DOBRO(ID) FROM P WHERE TEST_E2E.PKG.FALHA_FN(ID) IS NULL")
                    ->next();
            },
            &message),
        20001);
    EXPECT_EQ(message, "ORA-20001: Caixa bloqueada");
    // A block that fails leaves nothing of its work behind.
    EXPECT_EQ(errorCodeOf([&] {
                  // The insert before the failing call is undone, leaving P at its three seeded
                  // rows.
                  db->execute("BEGIN INSERT INTO P (ID, NOME) VALUES (9, 'nove'); TEST_E2E.PKG.FALHA; END;");
              }),
              20001);
    EXPECT_EQ(one("SELECT COUNT(*) FROM P").toDouble(), 3);
    // The connection goes on working.
    EXPECT_EQ(
        db->execute("BEGIN INSERT INTO P (ID, NOME) VALUES (9, 'nove'); TEST_E2E.PKG.SET_VALOR(1); END;"), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM P").toDouble(), 4);
    // After routine failures the connection still raises its own errors, here division by zero.
    EXPECT_EQ(errorCodeOf([&] { db->query("SELECT 1 / 0 FROM DUAL")->next(); }), kDivisorIsZero);
    // Work committed inside a block stays when a later step fails; the rest is undone.
    EXPECT_EQ(errorCodeOf([&] {
                  // Row 20 is committed inside the block before the failure and row 21 is not, so
                  // exactly one row with ID 20 or more remains.
                  db->execute(
                      "BEGIN INSERT INTO P (ID, NOME) VALUES (20, 'vinte'); COMMIT; "
                      "INSERT INTO P (ID, NOME) VALUES (21, 'vinte e um'); TEST_E2E.PKG.FALHA; END;");
              }),
              20001);
    EXPECT_EQ(one("SELECT COUNT(*) FROM P WHERE ID >= 20").toDouble(), 1);
    // ROLLBACK inside the block discards row 22. The insert of row 23 after it is kept, so only
    // one of the two IDs is found.
    db->execute(
        "BEGIN INSERT INTO P (ID, NOME) VALUES (22, 'x'); ROLLBACK; INSERT INTO P (ID, NOME) VALUES (23, "
        "'y'); END;");
    EXPECT_EQ(one("SELECT COUNT(*) FROM P WHERE ID IN (22, 23)").toDouble(), 1);
    EXPECT_TRUE(sqlite3_get_autocommit(db->raw()));  // no transaction left open
}

TEST_F(RoutinesTest, RowsAreReadOnlyWhenAsked) {
    // Opening the query does not call CONTA, so CHAMADAS stays unset until the first next(). That
    // first row is ID 1 because of the ORDER BY.
    auto cursor = db->query("SELECT TEST_E2E.PKG.CONTA(ID) FROM P ORDER BY ID");
    EXPECT_TRUE(db->session().variables["CHAMADAS"].isNull());
    ASSERT_TRUE(cursor->next());
    EXPECT_TRUE(sameValue(Value(1), cursor->value(0)));
    EXPECT_EQ(errorCodeOf([&] { db->query("SELECT TEST_E2E.PKG.FALHA_FN(1) FROM P"); }),
              0);  // fails only when stepped
}

}  // namespace
}  // namespace korva::engine::test
