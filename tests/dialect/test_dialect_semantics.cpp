// The points of the dialect that hold whatever the driver: the same statements and results on the
// embedded database and on the server.
#include "dialect_fixture.h"

namespace korva::dialect::testing {
namespace {

TEST_P(DialectTest, ConcatenationSkipsNullsAndPrintsNumbersAndDates) {
    // NULL acts as empty text unless every part is null. Numbers print without a zero before the
    // point (0.5 becomes .5, 1 - 1.5 becomes -.5), and a date prints in the DD-MON-YY form.
    expectValues({
        {"SELECT 'a' || NULL || 'b' FROM DUAL", Value("ab")},
        {"SELECT NULL || NULL FROM DUAL", Value()},
        {"SELECT 'n' || 5 || '/' || 2.5 || '/' || 0.5 || '/' || (1 - 1.5) FROM DUAL", Value("n5/2.5/.5/-.5")},
        {"SELECT 'Qtd: ' || QTD FROM PBI WHERE ID = 10", Value("Qtd: 5")},
        {"SELECT ID || '-' || NOME FROM P WHERE ID = 2", Value("2-dois")},
        {"SELECT 'Em ' || TO_DATE('05/01/2024', 'DD/MM/YYYY') FROM DUAL", Value("Em 05-JAN-24")},
    });
}

TEST_P(DialectTest, OuterJoinsKeepTheRowsOfTheRequiredSide) {
    // (+) marks the optional table. P 1 has PBI 10 and 11, P 2 has PBI 12 pointing at the missing
    // B 999, and P 3 has no PBI, so the chain keeps P 2 with a null DESCR and P 3 with nulls. A
    // marked condition such as TIPO(+) = 'A' is part of the join and keeps P 3, while an unmarked
    // one filters the joined rows and drops it.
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
        // Unqualified columns: the one table that has each is the one meant.
        {"SELECT P.ID, QTD FROM P, PBI WHERE P_ID(+) = P.ID AND TIPO(+) = 'A' ORDER BY P.ID",
         {{1, 5}, {2, 3}, {3, {}}}},
        {"SELECT NOME, DESCR FROM P, PBI, B WHERE P_ID(+) = P.ID AND B.ID(+) = B_ID AND ATIVO(+) = 1 "
         "ORDER BY NOME, DESCR",
         {{"dois", {}}, {"tres", {}}, {"um", "cem"}, {"um", {}}}},
    });
}

TEST_P(DialectTest, TheEmptyTextIsNull) {
    db->execute("CREATE TABLE T (ID NUMBER, S VARCHAR2(10))");
    db->execute("INSERT INTO T (ID, S) VALUES (1, '')");
    // The literal '' and a bound empty string are both stored as null, which gives 2 null rows in
    // T.
    db->execute("INSERT INTO T (ID, S) VALUES (2, :s)", {{"S", Value("")}});
    db->execute("INSERT INTO T (ID, S) VALUES (3, 'x')");
    // Any comparison with '' is unknown, so = and <> both count 0, while '' IS NULL holds for all
    // 3 rows of P; LENGTH('') is null as well.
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
    // A bound empty string is null inside the query too, so :s IS NULL holds for all 3 rows of T.
    EXPECT_EQ(one("SELECT COUNT(*) FROM T WHERE :s IS NULL", {{"S", Value("")}}).toDouble(), 3);
}

TEST_P(DialectTest, NullFunctionsDecodeAndCase) {
    // DECODE matches NULL with NULL, unlike =, as the last CASE shows by giving 'diferente'.
    // DECODE and a simple CASE give null when nothing matches and there is no default.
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

TEST_P(DialectTest, ConversionFunctions) {
    // Month pads to a fixed width, hence the spaces after January. A number too wide for the mask
    // '999' comes back as #### instead of digits. TRUNC on a date drops the time or, with 'MM',
    // the day. ROUND(2.675, 2) gives 2.68 even though 2.675 has no exact binary double.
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

TEST_P(DialectTest, TextFunctionsCountCharacters) {
    // Positions count characters, not bytes, as the accented cases show. A start of 0 acts as 1, a
    // negative start counts from the end, and an empty result is null. INSTR from position 3 finds
    // OR at 5 and then at 14, so the second occurrence is 14.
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

TEST_P(DialectTest, RownumAggregatesAndDistinct) {
    // ROWNUM numbers the rows of the ordered inner query. QTD 5, 7 and 3 give max 7, min 3, sum 15
    // and avg 5. Over no rows, COUNT is 0 and MAX is null.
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

TEST_P(DialectTest, RowidNamesEachRowAndFindsItAgain) {
    // Qualified and unqualified ROWID both give 3 distinct values for the 3 rows of P, and a ROWID
    // taken by a subquery finds the same row again.
    expectRows({
        {"SELECT COUNT(DISTINCT ROWID), COUNT(DISTINCT P.ROWID) FROM P", {{3, 3}}},
        {"SELECT NOME FROM P WHERE ROWID = (SELECT ROWID FROM P WHERE ID = 2)", {{"dois"}}},
    });
}

TEST_P(DialectTest, DateArithmeticComparisonAndOrder) {
    script(R"(
CREATE TABLE EV (ID NUMBER, QUANDO DATE);
INSERT INTO EV (ID, QUANDO) VALUES (1, TO_DATE('02/03/2024 10:00:00', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (2, TO_DATE('10/01/2024 09:00:00', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (3, TO_DATE('02/03/2024 09:59:59', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (4, NULL);
)");
    // 1/24/60/60 is one second as a fraction of a day and moves 09:59:59 to 10:00:00. Subtracting
    // 1.5 days from 2 March 10:00 crosses 29 February 2024 and lands at 22:00.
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

TEST_P(DialectTest, DateArithmeticIsExactToTheSecond) {
    script(R"(
CREATE TABLE EV (ID NUMBER, QUANDO DATE);
INSERT INTO EV (ID, QUANDO) VALUES (1, TO_DATE('02/03/2024 10:00:00', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (2, TO_DATE('02/03/2024 09:59:59', 'DD/MM/YYYY HH24:MI:SS'));
INSERT INTO EV (ID, QUANDO) VALUES (3, TO_DATE('01/03/2024 09:59:00', 'DD/MM/YYYY HH24:MI:SS'));
)");
    // Adding or subtracting one second must hit the stored value exactly, so the difference times
    // 86400 is 1 with no rounding. From 1 March 09:59 to 2 March 10:00 is 1440 + 1 = 1441 minutes.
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

TEST_P(DialectTest, LikeIsCaseSensitive) {
    script(R"(
CREATE TABLE W (S VARCHAR2(20));
INSERT INTO W (S) VALUES ('Abc');
INSERT INTO W (S) VALUES ('abc');
INSERT INTO W (S) VALUES ('aXc');
INSERT INTO W (S) VALUES ('abcd');
)");
    // Of Abc, abc, aXc and abcd, 'a%' matches three and 'A%' only Abc. 'a_c' matches abc and aXc,
    // and NOT LIKE '%c' matches only abcd. UPPER makes the match ignore case.
    expectValues({
        {"SELECT COUNT(*) FROM W WHERE S LIKE 'a%'", Value(3)},
        {"SELECT COUNT(*) FROM W WHERE S LIKE 'A%'", Value(1)},
        {"SELECT COUNT(*) FROM W WHERE S LIKE 'a_c'", Value(2)},
        {"SELECT COUNT(*) FROM W WHERE S NOT LIKE '%c'", Value(1)},
        {"SELECT COUNT(*) FROM W WHERE UPPER(S) LIKE 'ABC%'", Value(3)},
    });
}

TEST_P(DialectTest, NumbersCompareWithQuotedNumbers) {
    script(R"(
CREATE TABLE C (CODIGO NUMBER, NOME VARCHAR2(10));
INSERT INTO C (CODIGO, NOME) VALUES (5, 'cinco');
INSERT INTO C (CODIGO, NOME) VALUES (50, 'cinquenta');
)");
    // Quoted numbers against a NUMBER column compare as numbers: in =, in IN and NOT IN
    // subqueries, and as bound text. CODIGO > '6' finds only 50, which a text comparison would
    // miss, since '50' sorts before '6'.
    expectValues({
        {"SELECT NOME FROM C WHERE \"CODIGO\" = '5'", Value("cinco")},
        {"SELECT NOME FROM C WHERE CODIGO IN (SELECT '50' FROM DUAL)", Value("cinquenta")},
        {"SELECT NOME FROM C X WHERE X.CODIGO = (SELECT '5' FROM DUAL)", Value("cinco")},
        {"SELECT COUNT(*) FROM C WHERE CODIGO NOT IN (SELECT '5' FROM DUAL UNION ALL SELECT '7' FROM DUAL)",
         Value(1)},
        {"SELECT NOME FROM C WHERE NOME IN (SELECT 'cinco' FROM DUAL)", Value("cinco")},
        {"SELECT COUNT(*) FROM C WHERE CODIGO > '6'", Value(1)},
    });
    EXPECT_EQ(one("SELECT NOME FROM C WHERE CODIGO = :c", {{"C", Value("5")}}), Value("cinco"));
}

TEST_P(DialectTest, NamesComeBackAsTheServerReportsThem) {
    // Unquoted names come back upper-case, while the quoted alias keeps its case; the names of the
    // expression columns are not checked.
    auto cursor = db->query("SELECT id, nome AS \"Nome\", nome apelido, p.id + 1, 'x' FROM p");
    const auto& columns = cursor->columns();
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].name, "ID");
    EXPECT_EQ(columns[1].name, "Nome");
    EXPECT_EQ(columns[2].name, "APELIDO");
    EXPECT_EQ(columns[0].type, engine::SqlType::Number);
    EXPECT_EQ(columns[1].type, engine::SqlType::Text);
    // sameValue lets the literal 1 match whatever numeric storage the driver returns.
    EXPECT_TRUE(sameValue(Value(1), one("SELECT 1 FROM DUAL")));
}

TEST_P(DialectTest, ErrorsOfTheServer) {
    const struct {
        const char* sql;
        int code;
        const char* named;
    } cases[] = {
        {"SELECT * FROM NAO_EXISTE", engine::kTableNotFound, "NAO_EXISTE"},
        {"SELECT COLUNA_X FROM P", engine::kInvalidIdentifier, "COLUNA_X"},
        {"SELEC ID FROM P", 0, "line 1, column 1"},
        {"SELECT ID FROM P WHERE", 0, ""},
    };
    // A missing table and a missing identifier have fixed codes, and their messages name the
    // object. Syntax errors only need a code from 900 to 999, and the first one must name its
    // position.
    for (const auto& c : cases) {
        std::string message;
        // The query and its first fetch both run inside the check, so an error from either counts.
        const int code = errorCodeOf([&] { db->query(c.sql)->next(); }, &message);
        if (c.code != 0) {
            EXPECT_EQ(code, c.code) << c.sql << ": " << message;
        } else {
            EXPECT_TRUE(code >= 900 && code < 1000) << c.sql << ": " << message;
        }
        // The last case's named text is empty, and find of an empty string returns 0, so that case
        // checks only the code.
        EXPECT_NE(message.find(c.named), std::string::npos) << c.sql << ": " << message;
    }
    db->execute("CREATE TABLE U (ID NUMBER PRIMARY KEY, NOME VARCHAR2(10) NOT NULL)");
    db->execute("INSERT INTO U (ID, NOME) VALUES (1, 'a')");
    EXPECT_EQ(errorCodeOf([&] { db->execute("INSERT INTO U (ID, NOME) VALUES (1, 'b')"); }),
              engine::kUniqueConstraint);
    // '' is null, so it breaks NOT NULL just as an explicit NULL does.
    EXPECT_EQ(errorCodeOf([&] { db->execute("INSERT INTO U (ID, NOME) VALUES (2, '')"); }),
              engine::kNullConstraint);
    EXPECT_EQ(errorCodeOf([&] { db->execute("UPDATE U SET NOME = NULL"); }), engine::kNullConstraint);
}

// Each test runs once per driver, named after the parameter, as in the query tests.
INSTANTIATE_TEST_SUITE_P(Drivers, DialectTest, ::testing::Values("embedded", "server"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace korva::dialect::testing
