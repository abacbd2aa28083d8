// Where the server draws lines: declared sizes of columns, the length of a text literal, the range
// of dates; and statements far longer than usual (long || chains, long AND/OR conditions, many
// UNION ALL members), which must run, not fail on a limit of SQLite.
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace korva::engine::test {
namespace {

// Each test of this fixture starts with T holding one row (ID 1, A 'abc', N 10, M 1.5), and the
// refusal test checks that this row survives every failed statement. T's columns cover a
// three-byte VARCHAR2, a two-byte CHAR, NUMBER(2) for integers up to 99, NUMBER(5,2) for values up
// to 999.99, NUMBER(5,-2) rounded to hundreds, and an unbounded NUMBER. CAIXA adds a
// schema-qualified table.
class ServerLimitsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->executeScript(R"(
CREATE TABLE T (ID NUMBER, A VARCHAR2(3), C CHAR(2), N NUMBER(2), M NUMBER(5,2), H NUMBER(5,-2), F NUMBER);
CREATE TABLE KORVA_PCP.CAIXA (NUMERO_CAIXA VARCHAR2(10), PESO NUMBER(10,3));
INSERT INTO T (ID, A, N, M) VALUES (1, 'abc', 10, 1.5);
)");
    }

    // Returns the first column of the first row, or a null Value when the query returns no row.
    Value one(std::string_view sql, const Params& params = {}) {
        auto cursor = db->query(sql, params);
        return cursor->next() ? cursor->value(0) : Value();
    }

    // Returns the first column of every row, in the order the cursor gives them. It is used where
    // a result has a single column.
    std::vector<Value> column(std::string_view sql) {
        auto cursor = db->query(sql);
        std::vector<Value> out;
        while (cursor->next())
            out.push_back(cursor->value(0));
        return out;
    }

    // COUNT comes back as a number and is converted to an integer through double.
    int64_t rowsOfT() { return static_cast<int64_t>(one("SELECT COUNT(*) FROM T").toDouble()); }
};

TEST_F(ServerLimitsTest, ValuesThatFitTheirColumnAreStoredRoundedToTheScale) {
    // Each case writes a value and reads it back rounded to the column's scale. For example,
    // NUMBER(5,-2) turns 12351 into 12400 and NUMBER(2) turns 12.4 into 12. The literal -2.675 is
    // expected as -2.68, even though the nearest double to 2.675 lies just below it. The text
    // '12.345' is converted to a number and then rounded to 12.35.
    const struct {
        const char* write;
        const char* read;
        Value expected;
    } cases[] = {
        {"INSERT INTO T (ID, A) VALUES (2, 'xyz')", "SELECT A FROM T WHERE ID = 2", Value("xyz")},
        {"INSERT INTO T (ID, C) VALUES (2, 'ab')", "SELECT C FROM T WHERE ID = 2", Value("ab")},
        {"INSERT INTO T (ID, N) VALUES (2, -99)", "SELECT N FROM T WHERE ID = 2", Value(-99)},
        {"INSERT INTO T (ID, N) VALUES (2, 12.4)", "SELECT N FROM T WHERE ID = 2", Value(12)},
        {"INSERT INTO T (ID, M) VALUES (2, 1.239)", "SELECT M FROM T WHERE ID = 2", Value(1.24)},
        {"INSERT INTO T (ID, M) VALUES (2, -2.675)", "SELECT M FROM T WHERE ID = 2", Value(-2.68)},
        {"INSERT INTO T (ID, M) VALUES (2, 999.994)", "SELECT M FROM T WHERE ID = 2", Value(999.99)},
        {"INSERT INTO T (ID, M) VALUES (2, '12.345')", "SELECT M FROM T WHERE ID = 2", Value(12.35)},
        {"INSERT INTO T (ID, H) VALUES (2, 12351)", "SELECT H FROM T WHERE ID = 2", Value(12400)},
        {"INSERT INTO T (ID, F) VALUES (2, 123456789.123)", "SELECT F FROM T WHERE ID = 2",
         Value(123456789.123)},
        {"UPDATE T SET M = M / 3 WHERE ID = 1", "SELECT M FROM T WHERE ID = 1", Value(0.5)},
        {"INSERT INTO T (ID, N, M) SELECT 2, 99, 0.005 FROM DUAL", "SELECT M FROM T WHERE ID = 2",
         Value(0.01)},
        {"INSERT INTO KORVA_PCP.CAIXA (NUMERO_CAIXA, PESO) VALUES ('1000000001', 20.0004)",
         "SELECT PESO FROM KORVA_PCP.CAIXA", Value(20)},
    };
    // After each case the added rows are deleted, so the next case inserts ID 2 afresh. The UPDATE
    // case changes row 1's M to 0.5 for the rest of the loop, and no later case reads that value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        ASSERT_NO_THROW(db->execute(c.write));
        // describe reruns the read to show the stored value when the comparison fails.
        EXPECT_TRUE(sameValue(c.expected, one(c.read))) << describe(one(c.read));
        db->execute("DELETE FROM T WHERE ID = 2");
        db->execute("DELETE FROM KORVA_PCP.CAIXA");
    }
}

TEST_F(ServerLimitsTest, ValuesPastTheDeclaredSizeAreRefusedWithTheServersMessage) {
    // Each case must fail with the code shown and a message that contains the text shown as a
    // substring. Rounding comes before the size check. NUMBER(2) refuses 99.5 because it rounds to
    // 100, and NUMBER(5,2) refuses 999.995 because it becomes 1000.00. NUMBER(5,-2) refuses
    // 9999951 because it becomes 10000000, which is six digits of hundreds.
    const struct {
        const char* write;
        int code;
        const char* message;
    } cases[] = {
        {"INSERT INTO T (ID, A) VALUES (2, 'abcdef')", kValueTooLarge,
         "ORA-12899: value too large for column \"T\".\"A\" (actual: 6, maximum: 3)"},
        // Sizes count bytes: two letters with accents take four.
        {"INSERT INTO T (ID, A) VALUES (2, 'çã')", kValueTooLarge,
         "ORA-12899: value too large for column \"T\".\"A\" (actual: 4, maximum: 3)"},
        {"INSERT INTO T (ID, C) VALUES (2, 'abc')", kValueTooLarge,
         "ORA-12899: value too large for column \"T\".\"C\" (actual: 3, maximum: 2)"},
        // A number written to a text column counts the digits it prints.
        {"INSERT INTO T (ID, A) VALUES (2, 1234)", kValueTooLarge, "(actual: 4, maximum: 3)"},
        {"INSERT INTO KORVA_PCP.CAIXA (NUMERO_CAIXA) VALUES ('10000000012')", kValueTooLarge,
         "\"KORVA_PCP\".\"CAIXA\".\"NUMERO_CAIXA\" (actual: 11, maximum: 10)"},
        {"INSERT INTO T (ID, N) VALUES (2, 12345)", kPrecisionExceeded,
         "ORA-01438: value larger than specified precision allowed for this column"},
        {"INSERT INTO T (ID, N) VALUES (2, 99.5)", kPrecisionExceeded, "ORA-01438"},
        {"INSERT INTO T (ID, M) VALUES (2, 999.995)", kPrecisionExceeded, "ORA-01438"},
        {"INSERT INTO T (ID, H) VALUES (2, 9999951)", kPrecisionExceeded, "ORA-01438"},
        {"INSERT INTO T (ID, N) VALUES (2, 'doze')", kInvalidNumber, "ORA-01722"},
        {"UPDATE T SET A = A || 'd'", kValueTooLarge, "(actual: 4, maximum: 3)"},
        {"UPDATE T SET N = N * 10", kPrecisionExceeded, "ORA-01438"},
        {"INSERT INTO T (ID, A) SELECT 2, NOME FROM (SELECT 'longo' AS NOME FROM DUAL)", kValueTooLarge,
         "(actual: 5, maximum: 3)"},
        {"INSERT INTO T SELECT 2, 'a', 'b', 100, 1, 1, 1 FROM DUAL", kPrecisionExceeded, "ORA-01438"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        std::string message;
        // errorCodeOf returns 0 when nothing is thrown, so a statement that runs without error
        // fails this check.
        EXPECT_EQ(errorCodeOf([&] { db->execute(c.write); }, &message), c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Nothing of a refused statement is kept.
        EXPECT_EQ(rowsOfT(), 1);
        // Row 1's A and N are unchanged, including after the UPDATE cases that touch every row.
        EXPECT_TRUE(sameValue(Value("abc"), one("SELECT A FROM T WHERE ID = 1")));
        EXPECT_TRUE(sameValue(Value(10), one("SELECT N FROM T WHERE ID = 1")));
    }
}

// Bound values are held to the declared sizes just like literals. 'abcd' is four bytes for A, 100
// is three digits for N, and 3.14159 is stored as 3.14. Nulls pass for both columns, so NVL(A, M)
// is null.
TEST_F(ServerLimitsTest, BoundValuesMeetTheSameLimits) {
    EXPECT_EQ(errorCodeOf([&] {
                  db->execute("INSERT INTO T (ID, A) VALUES (2, :a)", {{"A", Value("abcd")}});
              }),
              kValueTooLarge);
    EXPECT_EQ(errorCodeOf([&] {
                  db->execute("UPDATE T SET N = :n", {{"N", Value(100)}});
              }),
              kPrecisionExceeded);
    db->execute("INSERT INTO T (ID, M) VALUES (2, :m)", {{"M", Value(3.14159)}});
    EXPECT_TRUE(sameValue(Value(3.14), one("SELECT M FROM T WHERE ID = 2")));
    db->execute("INSERT INTO T (ID, A, M) VALUES (3, :a, :m)", {{"A", Value()}, {"M", Value()}});
    EXPECT_TRUE(sameValue(Value(), one("SELECT NVL(A, M) FROM T WHERE ID = 3")));
}

TEST_F(ServerLimitsTest, TextLiteralsOverFourThousandBytesAreRefused) {
    // The limit is 4000 bytes of the literal's value, so 4000 x's pass, and so do 3999 x's plus a
    // doubled quote.
    const std::string fits(4000, 'x');
    EXPECT_EQ(one("SELECT LENGTH('" + fits + "') FROM DUAL").toDouble(), 4000);
    // A doubled quote is one byte of the value.
    EXPECT_EQ(one("SELECT LENGTH('" + std::string(3999, 'x') + "''') FROM DUAL").toDouble(), 4000);
    const struct {
        std::string literal;
    } refused[] = {{std::string(4001, 'x')}, {std::string(4000, 'x') + "''"}, {[] {
                       std::string accents;
                       for (int i = 0; i < 2001; ++i)
                           accents += "ç";
                       return accents;
                   }()}};
    for (const auto& c : refused) {
        std::string message;
        EXPECT_EQ(errorCodeOf([&] { one("SELECT '" + c.literal + "' FROM DUAL"); }, &message),
                  kLiteralTooLong);
        EXPECT_NE(message.find("ORA-01704: string literal too long"), std::string::npos) << message;
    }
}

TEST_F(ServerLimitsTest, DatesOutsideTheServersRangeAreRefused) {
    const char* refused[] = {
        "SELECT TO_CHAR(SYSDATE + 1e300, 'YYYY') FROM DUAL",
        "SELECT TO_CHAR(SYSDATE - 1e300, 'DD/MM/YYYY') FROM DUAL",
        "SELECT TRUNC(SYSDATE + 1e20) FROM DUAL",
        "SELECT TO_CHAR(DATE '9999-12-31' + 1, 'YYYY') FROM DUAL",
    };
    // Date arithmetic that lands past year 9999, or far before the range starts, fails with 1841
    // and the server's year-range text. Adding 1 to 9999-12-31 already overflows.
    for (const char* sql : refused) {
        std::string message;
        EXPECT_EQ(errorCodeOf([&] { one(sql); }, &message), 1841) << sql;
        EXPECT_NE(message.find("year must be between -4713 and +9999"), std::string::npos) << message;
    }
    // Half a day still falls on 9999-12-31, at noon, so the year stays 9999.
    EXPECT_TRUE(sameValue(Value("9999"), one("SELECT TO_CHAR(DATE '9999-12-31' + 0.5, 'YYYY') FROM DUAL")));
}

TEST_F(ServerLimitsTest, WithClauseNamesSubqueriesForTheQueryAfterIt) {
    // T now holds IDs 1, 2 and 3 with N values 10, 20 and 30.
    db->executeScript(R"(
INSERT INTO T (ID, A, N) VALUES (2, 'b', 20);
INSERT INTO T (ID, A, N) VALUES (3, 'c', 30);
)");
    // In the second case G renames its columns to K and V, and H keeps the row with V 30 (ID 3),
    // so K * 10 is 30. Other cases place WITH inside IN, and inside a FROM subquery where MAX(N)
    // is 30. One case puts WITH before a UNION ALL that reads G twice, giving 1 and then 2.
    const struct {
        const char* sql;
        std::vector<Value> expected;
    } cases[] = {
        {"WITH G AS (SELECT ID, N FROM T WHERE N >= 20) SELECT ID FROM G ORDER BY ID", {Value(2), Value(3)}},
        // A later subquery reads an earlier one; column names given in the WITH.
        {"WITH G (K, V) AS (SELECT ID, N FROM T), H AS (SELECT K FROM G WHERE V = 30) SELECT K * 10 FROM H",
         {Value(30)}},
        {"WITH G AS (SELECT ID FROM T) SELECT X.ID FROM G X, T WHERE X.ID = T.ID AND T.A = 'b'", {Value(2)}},
        {"SELECT ID FROM T WHERE ID IN (WITH G AS (SELECT 3 AS V FROM DUAL) SELECT V FROM G)", {Value(3)}},
        {"SELECT * FROM (WITH G AS (SELECT MAX(N) AS M FROM T) SELECT M FROM G)", {Value(30)}},
        {"WITH G AS (SELECT 1 AS V FROM DUAL) SELECT V FROM G UNION ALL SELECT V + 1 FROM G",
         {Value(1), Value(2)}},
        // A WITH name hides a table of the same name, as on the server.
        {"WITH T AS (SELECT 7 AS ID FROM DUAL) SELECT ID FROM T", {Value(7)}},
    };
    // Results are compared in order, so each expected list follows the order in which the rows are
    // returned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        std::vector<Value> actual;
        ASSERT_NO_THROW(actual = column(c.sql));
        ASSERT_EQ(actual.size(), c.expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_TRUE(sameValue(c.expected[i], actual[i]));
    }

    // WITH also works as the source of an INSERT: V fills ID and 'w' fills A.
    db->execute("INSERT INTO T (ID, A) WITH G AS (SELECT 9 AS V FROM DUAL) SELECT V, 'w' FROM G");
    EXPECT_TRUE(sameValue(Value("w"), one("SELECT A FROM T WHERE ID = 9")));

    // Malformed or unresolved WITH clauses, each with its expected code. They are: a two-name
    // column list over one selected column, a name defined twice, a subquery reading its own name,
    // a name never defined, and a subquery without parentheses.
    const struct {
        const char* sql;
        int code;
    } refused[] = {
        {"WITH G (A, B) AS (SELECT ID FROM T) SELECT A FROM G", 32038},
        {"WITH G AS (SELECT 1 AS V FROM DUAL), G AS (SELECT 2 AS V FROM DUAL) SELECT V FROM G", 32031},
        {"WITH G AS (SELECT V FROM G) SELECT V FROM G", kTableNotFound},
        {"WITH G AS (SELECT 1 AS V FROM DUAL) SELECT V FROM H", kTableNotFound},
        {"WITH G AS SELECT 1 FROM DUAL SELECT * FROM G", 906},
    };
    for (const auto& c : refused) {
        // column() steps the query, so an error raised at the first step counts as well as one
        // raised at prepare.
        EXPECT_EQ(errorCodeOf([&] { column(c.sql); }), c.code) << c.sql;
    }
}

// Builds count copies of term with separator between them. For example, joined(3, "a", ",") is
// "a,a,a", and a count of 0 gives an empty string.
std::string joined(std::size_t count, const std::string& term, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += separator;
        out += term;
    }
    return out;
}

TEST_F(ServerLimitsTest, LongConcatenationsRunAndKeepTheirValue) {
    // The counts sit on both sides of 128 and go far past it. Each result must be exactly that
    // many a's.
    for (std::size_t terms : {127u, 128u, 250u, 10001u, 100000u}) {
        SCOPED_TRACE(terms);
        const Value v = one("SELECT " + joined(terms, "'a'", " || ") + " FROM DUAL");
        EXPECT_EQ(v.text(), std::string(terms, 'a'));
    }
    // Nulls, numbers and dates keep their meaning past the first hundred operands.
    const std::string chain = "SELECT " + joined(150, "NULL", " || ") + " || 1.5 || " +
                              joined(150, "''", " || ") + " || DATE '2024-01-05' || " +
                              joined(150, "ID", " || ") + " FROM T";
    // In the expected text, the 150 NULLs and the 150 empty strings add nothing, and 1.5 prints as
    // 1.5. With the session format left as it is, the date prints as 05-JAN-24. Each of the 150 ID
    // terms reads T's single row, ID 1.
    const Value v = one(chain);
    EXPECT_EQ(v.text(), "1.505-JAN-24" + std::string(150, '1'));
    // A chain made only of NULLs is null, not an empty string.
    EXPECT_TRUE(sameValue(Value(), one("SELECT " + joined(300, "NULL", " || ") + " FROM DUAL")));
}

TEST_F(ServerLimitsTest, LongConditionsRun) {
    // T now has ID 1 with N 10 and ID 2 with N 20.
    db->execute("INSERT INTO T (ID, N) VALUES (2, 20)");
    // The first case keeps both rows, and the second keeps only ID 2. In the third, 5000 false ORs
    // leave ID = 2 to decide. In the fourth, the 1500 ORs of N = 10 pick ID 1. In the last, AND
    // binds tighter than OR, so each 1200-term group picks one row, giving both.
    const struct {
        std::string where;
        std::vector<Value> ids;
    } cases[] = {
        {joined(5000, "N > 0", " AND "), {Value(1), Value(2)}},
        {joined(5000, "N > 0", " AND ") + " AND ID = 2", {Value(2)}},
        {joined(5000, "N < 0", " OR ") + " OR ID = 2", {Value(2)}},
        {"(" + joined(1500, "N = 10", " OR ") + ") AND (" + joined(1500, "ID > 0", " AND ") + ")",
         {Value(1)}},
        {joined(1200, "ID = 1", " AND ") + " OR " + joined(1200, "ID = 2", " AND "), {Value(1), Value(2)}},
    };
    for (const auto& c : cases) {
        std::vector<Value> actual;
        // On failure the length of the WHERE text is printed, showing how long a condition failed.
        ASSERT_NO_THROW(actual = column("SELECT ID FROM T WHERE " + c.where + " ORDER BY ID"))
            << c.where.size();
        ASSERT_EQ(actual.size(), c.ids.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_TRUE(sameValue(c.ids[i], actual[i]));
    }
    // Conditions on a subquery of the FROM (DUAL is one), which SQLite may move into it.
    EXPECT_EQ(column("SELECT ID FROM (SELECT ID, N FROM T) WHERE " + joined(5000, "N > 0", " AND ")).size(), 2u);
    // 100000 always-true conditions on DUAL keep its one row. In the next check, a single false
    // term among 5000 removes it.
    EXPECT_EQ(column("SELECT 1 FROM DUAL WHERE " + joined(100000, "1 >= 0", " AND ")).size(), 1u);
    EXPECT_EQ(column("SELECT 1 FROM DUAL WHERE " + joined(5000, "1 >= 0", " AND ") + " AND 1 < 0").size(), 0u);
}

TEST_F(ServerLimitsTest, CompoundQueriesOfManyMembersRunInTheirOrder) {
    std::string members;
    // Each of the 1200 members selects its own index, so UNION ALL must return 0 to 1199 in the
    // order written.
    for (int i = 0; i < 1200; ++i) {
        if (i > 0)
            members += " UNION ALL ";
        members += "SELECT " + std::to_string(i) + " AS V FROM DUAL";
    }
    std::vector<Value> rows = column(members);
    ASSERT_EQ(rows.size(), 1200u);
    for (int i = 0; i < 1200; ++i)
        EXPECT_TRUE(sameValue(Value(i), rows[static_cast<std::size_t>(i)]));

    // Ten thousand members nest no deeper than SQLite's parser goes.
    EXPECT_EQ(column(joined(10000, "SELECT 1 AS V FROM DUAL", " UNION ALL ")).size(), 10000u);
    // UNION removes duplicates, so 10000 members that each select 1 give one row.
    EXPECT_EQ(column(joined(10000, "SELECT 1 AS V FROM DUAL", " UNION ")).size(), 1u);

    // ORDER BY applies to the whole compound, so the largest value, 1199, comes first.
    rows = column(members + " ORDER BY V DESC");
    ASSERT_EQ(rows.size(), 1200u);
    EXPECT_TRUE(sameValue(Value(1199), rows.front()));

    // Set operators bind from the left: the MINUS after the 799th member applies to all before it.
    std::string mixed;
    // The 800 members give MOD values 0 to 4, each 160 times. MINUS removes 0 and the duplicates,
    // leaving 1 to 4. UNION ALL then adds 7, and ORDER BY 1 sorts the five rows.
    for (int i = 0; i < 800; ++i)
        mixed += (i > 0 ? " UNION ALL " : "") + std::string("SELECT MOD(") + std::to_string(i) +
                 ", 5) AS V FROM DUAL";
    mixed += " MINUS SELECT 0 FROM DUAL UNION ALL SELECT 7 FROM DUAL ORDER BY 1";
    rows = column(mixed);
    ASSERT_EQ(rows.size(), 5u);
    const int expected[] = {1, 2, 3, 4, 7};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(sameValue(Value(expected[i]), rows[i]));
}

}  // namespace
}  // namespace korva::engine::test
