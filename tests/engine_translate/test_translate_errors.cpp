// Failures: server-style codes and texts naming the position or the object, and the limits
// that keep hostile text from exhausting the stack.
#include <gtest/gtest.h>

#include "translate_fixture.h"

namespace korva::engine::testing {
namespace {

class ErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both tables have ID and NOME, so an unqualified id over both is ambiguous (the 918
        // case), while DEPTO exists only in S.EMP.
        catalog_.addTables(R"(
S.EMP: ID N, NOME T, DEPTO N
S.DEPTO: ID N, NOME T
)");
    }

    // gtest builds a new fixture for every test, so no test can leak catalog changes into another.
    FixtureCatalog catalog_;
};

struct ErrorCase {
    std::string sql;
    int code;
    std::string detail;  // the whole text after "ORA-nnnnn: "
};

TEST_F(ErrorTest, CodesAndPositions) {
    // Columns count characters from 1 and restart on each line, and they point at the token that
    // broke the rule or just past the end. "SELECT * FROM s.emp WHERE" is 25 characters long, so
    // the missing expression is at 26. In "extra junk", extra is taken as an alias and junk, at
    // 28, is the error. The second ';' of ';;' is at 35, so one trailing semicolon is allowed. The
    // quoted 'ação' spans columns 8 to 13, so nada sits at 16 only if each accented letter counts
    // once.
    const ErrorCase cases[] = {
        {"SELECT * FROM s.emp WHERE", 936, "missing expression (line 1, column 26)"},
        {"SELECT id FROM s.emp extra junk", 933, "SQL command not properly ended (line 1, column 28)"},
        {"SELECT id\nFROM s.emp\nWHERE id = = 1", 936, "missing expression (line 3, column 12)"},
        {"SELECT 'ação', nada FROM dual", 904, "\"NADA\": invalid identifier (line 1, column 16)"},
        {"SELECT id FROM s.nada", 942, "table or view does not exist: S.NADA"},
        {"SELECT nada FROM s.emp", 904, "\"NADA\": invalid identifier (line 1, column 8)"},
        {"SELECT e.nada FROM s.emp e", 904, "\"E\".\"NADA\": invalid identifier (line 1, column 8)"},
        {"SELECT emp.id FROM s.emp e", 904, "\"EMP\".\"ID\": invalid identifier (line 1, column 8)"},
        {"SELECT foo(1) FROM dual", 904, "\"FOO\": invalid identifier (line 1, column 8)"},
        {"SELECT pkg.foo(1) FROM dual", 6550, "PLS-00201: identifier 'PKG.FOO' must be declared (line 1, column 8)"},
        {"SELECT id FROM s.emp, s.depto", 918, "column ambiguously defined (line 1, column 8)"},
        {"SELECT 'abc FROM dual", 1756, "quoted string not properly terminated (line 1, column 8)"},
        {"SELECT (1 FROM dual", 907, "missing right parenthesis (line 1, column 11)"},
        {"SELECT id FROM s.emp WHERE max(id) = 1", 934, "group function is not allowed here (line 1, column 28)"},
        {"SELECT # FROM dual", 911, "invalid character (line 1, column 8)"},
        {"", 900, "invalid SQL statement (line 1, column 1)"},
        {"  -- nothing\n", 900, "invalid SQL statement (line 2, column 1)"},
        {"ALTER TABLE s.emp ADD x NUMBER", 900, "invalid SQL statement (line 1, column 1)"},
        {"SELECT *, id FROM s.emp", 923, "FROM keyword not found where expected (line 1, column 8)"},
        {"SELECT id s.emp", 923, "FROM keyword not found where expected (line 1, column 12)"},
        {"SELECT id FROM", 903, "invalid table name (line 1, column 15)"},
        {"SELECT nvl(id) FROM s.emp", 909, "invalid number of arguments (line 1, column 8)"},
        {"SELECT id FROM s.emp ORDER BY 3", 1785,
         "ORDER BY item must be the number of a SELECT-list expression (line 1, column 31)"},
        {"SELECT 1 FROM dual /* open", 1742, "comment not terminated properly (line 1, column 20)"},
        {"SELECT \"\" FROM dual", 1741, "illegal zero-length identifier (line 1, column 8)"},
        {"SELECT x.* FROM s.emp e", 904, "\"X\": invalid identifier (line 1, column 8)"},
        {"SELECT (SELECT id, nome FROM s.emp) FROM dual", 913, "too many values (line 1, column 8)"},
        {"SELECT 1 FROM dual WHERE 1 NOT 2", 920, "invalid relational operator (line 1, column 28)"},
        {"SELECT count(*) FROM s.emp GROUP", 933, "SQL command not properly ended (line 1, column 28)"},
        {"SELECT id FROM s.emp WHERE id = 1;;", 933, "SQL command not properly ended (line 1, column 35)"},
        {"SELECT CASE id END FROM s.emp", 905, "missing keyword (line 1, column 16)"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            // A statement that translates counts as a failure, and the SQLite text it produced is
            // printed to show what was accepted.
            Translation t = translateStatement(c.sql, catalog_);
            ADD_FAILURE() << "accepted: " << t.sqlite;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            // The detail is compared in full, so any change to wording or to the position format
            // breaks these cases.
            EXPECT_EQ(e.detail(), c.detail);
        }
    }
}

// Joins times copies of text; zero or a negative count gives an empty string.
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST_F(ErrorTest, NestingIsBoundedAndReportedNotFatal) {
    // Deep but reasonable nesting still translates.
    EXPECT_NO_THROW(translateStatement("SELECT " + repeat("(", 150) + "1" + repeat(")", 150) + " FROM dual", catalog_));
    // A chain of binary operators counts toward the depth limit (the 100000-long chain below is
    // refused), yet 300 links must stay under it.
    EXPECT_NO_THROW(translateStatement("SELECT 1" + repeat(" + 1", 300) + " FROM dual", catalog_));
    // Each entry goes deep through a different path: parentheses, operator chains, unary minus,
    // NOT, function arguments, CASE, scalar subqueries, inline views and EXISTS. So every
    // recursive path must be bounded. The mixed chain needs only 1000 repetitions because each one
    // adds two operators.
    const std::string tooDeep[] = {
        "SELECT " + repeat("(", 100000) + "1" + repeat(")", 100000) + " FROM dual",
        "SELECT 1" + repeat(" + 1", 100000) + " FROM dual",
        "SELECT 1" + repeat(" || 'a' + 1", 1000) + " FROM dual",
        "SELECT " + repeat("- ", 100000) + "1 FROM dual",
        "SELECT 1 FROM dual WHERE " + repeat("NOT ", 100000) + "1 = 1",
        "SELECT " + repeat("nvl(", 5000) + "1" + repeat(", 2)", 5000) + " FROM dual",
        "SELECT " + repeat("CASE WHEN 1 = 1 THEN ", 5000) + "1" + repeat(" END", 5000) + " FROM dual",
        repeat("SELECT (", 5000) + "1" + repeat(" FROM dual)", 5000) + " FROM dual",
        "SELECT 1 FROM " + repeat("(SELECT 1 FROM ", 5000) + "dual" + repeat(")", 5000),
        "SELECT 1 FROM dual WHERE " + repeat("EXISTS (SELECT 1 FROM dual WHERE ", 5000) + "1 = 1" + repeat(")", 5000),
    };
    for (const std::string& sql : tooDeep) {
        // Only the first 60 characters go into the trace, since the texts run to hundreds of
        // thousands of characters.
        SCOPED_TRACE(sql.substr(0, 60));
        try {
            translateStatement(sql, catalog_);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), kSyntax) << e.what();
            // The code must be kSyntax for every construct, while the detail only has to contain
            // the phrase.
            EXPECT_NE(e.detail().find("nested too deeply"), std::string::npos) << e.detail();
        }
    }
}

TEST_F(ErrorTest, EveryPrefixOfAStatementFailsCleanlyOrTranslates) {
    // Mixes a hint, calls, decode with null, a correlated scalar subquery, (+) marks, LIKE, an IN
    // list with a bind, ROWNUM, a line comment ended by a newline and ORDER BY with NULLS LAST.
    // Its prefixes therefore cut through most kinds of token partway.
    const std::string sql =
        "SELECT /*+ hint */ e.id, nvl(d.nome, 'x') || ' - ' || to_char(e.id, 'FM99') nome, "
        "decode(e.depto, 10, 'a', null, 'b', 'c') d, (SELECT max(id) FROM s.depto x WHERE x.id = e.depto) m "
        "FROM s.emp e, s.depto d WHERE e.depto = d.id(+) AND e.nome LIKE 'A%' AND e.id IN (1, 2, :p) "
        "AND ROWNUM <= 5 -- trailing\nORDER BY 2 DESC NULLS LAST, e.id";
    int translated = 0;
    // n runs up to sql.size() inclusive, so both the empty prefix and the whole statement are
    // tried.
    for (std::size_t n = 0; n <= sql.size(); ++n) {
        try {
            translateStatement(sql.substr(0, n), catalog_);
            ++translated;
        } catch (const Error& e) {
            // rfind from position 0 can only match at the start, so this requires what() to begin
            // with "ORA-".
            EXPECT_NE(std::string(e.what()).rfind("ORA-", 0), std::string::npos) << e.what();
        }
    }
    EXPECT_GT(translated, 0);  // the whole statement and its complete prefixes translate
}

}  // namespace
}  // namespace korva::engine::testing
