// The (+) outer-join mark: its conversion to LEFT JOINs checked against known row sets, and the
// shapes the server refuses.
#include <gtest/gtest.h>

#include "translate_fixture.h"

namespace korva::engine::testing {
namespace {

// Checks the conversion of the (+) mark. One suite-wide catalog and SQLite database hold three
// small tables, O.A, O.B and O.C; they are built once in SetUpTestSuite and only read by the
// tests. Accepted statements must produce SQLite text with a LEFT JOIN and no leftover (+), and
// must return known rows. One test pins the exact FROM layout, and the last one checks the server
// codes of refused shapes.
class OuterJoinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The catalog is created first because FixtureDatabase is built from it, and it is deleted
        // last.
        catalog_ = new FixtureCatalog;
        catalog_->addTables(R"(
O.A: ID N, NOME T
O.B: ID N, A_ID N, FLAG N, C_ID N
O.C: ID N, NOME T
)");
        database_ = new FixtureDatabase(*catalog_);
        // Each table name is quoted as one identifier, the schema-qualified name, as the expected
        // text in the layout test also shows.
        database_->exec("INSERT INTO \"O.A\" VALUES (1, 'a1'), (2, 'a2'), (3, 'a3')");
        // A 1 has two B rows: 10 with flag 1, and 11 with flag 0 and no C. A 2 has one, 12, which
        // points to C 101. A 3 has none, so it is the row that outer joins must keep, padded with
        // NULLs.
        database_->exec("INSERT INTO \"O.B\" VALUES (10, 1, 1, 100), (11, 1, 0, NULL), (12, 2, 0, 101)");
        database_->exec("INSERT INTO \"O.C\" VALUES (100, 'c100'), (101, 'c101')");
    }
    static void TearDownTestSuite() {
        // The database goes first, before the catalog it was built from.
        delete database_;
        delete catalog_;
    }

    static FixtureCatalog* catalog_;
    static FixtureDatabase* database_;
};

// Null until SetUpTestSuite runs.
FixtureCatalog* OuterJoinTest::catalog_ = nullptr;
FixtureDatabase* OuterJoinTest::database_ = nullptr;

struct JoinCase {
    const char* sql;
    Rows expected;
};

TEST_F(OuterJoinTest, MarkedTablesBecomeOptional) {
    // Every A row appears; A 3 is padded with the text NULL.
    const Rows allA = {{"1", "10"}, {"1", "11"}, {"2", "12"}, {"3", "NULL"}};
    // Worked rows. With b.flag(+) = 1 inside the join, A 2's only B row has flag 0, so A 2 keeps a
    // NULL partner instead of vanishing. With nvl(b.flag, 1) = 1 applied after the join, 1/11 and
    // 2/12 are dropped while the padded A 3 passes as 1. In the EXISTS case only A 1 has a B row,
    // 11, without a C.
    const JoinCase cases[] = {
        {"SELECT a.id, b.id FROM o.a a, o.b b WHERE a.id = b.a_id(+) ORDER BY 1, 2", allA},
        {"SELECT a.id, b.id FROM o.a a, o.b b WHERE b.a_id (+) = a.id ORDER BY 1, 2", allA},
        // The optional table first in FROM: the driving table still leads the join.
        {"SELECT a.id, b.id FROM o.b b, o.a a WHERE a.id = b.a_id(+) ORDER BY 1, 2", allA},
        // A marked comparison with a constant belongs to the join.
        {"SELECT a.id, b.id FROM o.a a, o.b b WHERE a.id = b.a_id(+) AND b.flag(+) = 1 ORDER BY 1",
         {{"1", "10"}, {"2", "NULL"}, {"3", "NULL"}}},
        // An unmarked condition on the optional table filters after the join.
        {"SELECT a.id, b.id FROM o.a a, o.b b WHERE a.id = b.a_id(+) AND b.flag = 1", {{"1", "10"}}},
        {"SELECT a.id FROM o.a a, o.b b WHERE a.id = b.a_id(+) AND b.id IS NULL", {{"3"}}},
        {"SELECT a.id, b.id FROM o.a a, o.b b WHERE a.id = b.a_id(+) AND nvl(b.flag, 1) = 1 ORDER BY 1",
         {{"1", "10"}, {"3", "NULL"}}},
        // A chain: C hangs off the optional B.
        {"SELECT a.id, b.id, c.nome FROM o.c c, o.b b, o.a a WHERE a.id = b.a_id(+) AND b.c_id = c.id(+) "
         "ORDER BY 1, 2",
         {{"1", "10", "c100"}, {"1", "11", "NULL"}, {"2", "12", "c101"}, {"3", "NULL", "NULL"}}},
        // Marks inside expressions.
        {"SELECT a.id, b.id FROM o.a a, o.b b WHERE a.id + 0 = b.a_id(+) AND nvl(b.flag(+), 0) = 0 ORDER BY 1",
         {{"1", "11"}, {"2", "12"}, {"3", "NULL"}}},
        // Inline views on either side.
        {"SELECT t.id, c.nome FROM (SELECT id, c_id FROM o.b) t, o.c c WHERE c.id(+) = t.c_id ORDER BY 1",
         {{"10", "c100"}, {"11", "NULL"}, {"12", "c101"}}},
        {"SELECT a.id, t.n FROM o.a a, (SELECT a_id, count(*) n FROM o.b GROUP BY a_id) t "
         "WHERE t.a_id(+) = a.id ORDER BY 1",
         {{"1", "2"}, {"2", "1"}, {"3", "NULL"}}},
        // Outer joins of a correlated subquery's own block.
        {"SELECT a.id FROM o.a a WHERE EXISTS (SELECT 1 FROM o.b b, o.c c WHERE b.a_id = a.id "
         "AND b.c_id = c.id(+) AND c.id IS NULL)",
         {{"1"}}},
        {"SELECT a.id, (SELECT count(c.id) FROM o.b b, o.c c WHERE b.c_id = c.id(+) AND b.a_id(+) = a.id) n "
         "FROM o.a a ORDER BY 1",
         {{"1", "1"}, {"2", "1"}, {"3", "0"}}},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.sql);
        Translation t = translateStatement(c.sql, *catalog_);
        EXPECT_NE(t.sqlite.find(" LEFT JOIN "), std::string::npos) << t.sqlite;
        EXPECT_EQ(t.sqlite.find("(+)"), std::string::npos) << t.sqlite;
        // Rows are compared in order, so every case that returns more than one row carries ORDER
        // BY.
        EXPECT_EQ(database_->run(t), c.expected) << t.sqlite;
    }
}

TEST_F(OuterJoinTest, SeveralMarkedConditionsShareOneOnAndInnerTablesStayCommaJoined) {
    // B is listed first but moves behind A, the table it depends on. C and A stay comma-joined,
    // both marked conditions share B's single ON, and the unmarked c.id = 100 stays in WHERE.
    Translation t = translateStatement(
        "SELECT a.id FROM o.b b, o.c c, o.a a WHERE a.id = b.a_id(+) AND b.flag(+) = 0 AND c.id = 100", *catalog_);
    EXPECT_NE(t.sqlite.find("FROM \"O.C\" AS \"C\", \"O.A\" AS \"A\" LEFT JOIN \"O.B\" AS \"B\" ON "
                            "\"A\".\"ID\" = \"B\".\"A_ID\" AND \"B\".\"FLAG\" = 0 WHERE \"C\".\"ID\" = 100"),
              std::string::npos)
        << t.sqlite;
}

TEST_F(OuterJoinTest, ShapesTheServerRefuses) {
    struct Case {
        const char* sql;
        int code;
    };
    // The shapes are: two tables marked against each other, directly or around a three-table
    // cycle; one table made optional to two others, through two conditions or one expression;
    // marks on both sides; a mark under OR or IN; a mark mixed with an ANSI JOIN in the same FROM;
    // a mark outside WHERE; a mark on an outer query's column; and a marked column compared with a
    // subquery.
    const Case cases[] = {
        {"SELECT 1 FROM o.a a, o.b b WHERE a.id = b.a_id(+) AND b.id = a.id(+)", 1416},
        {"SELECT 1 FROM o.a a, o.b b, o.c c WHERE a.id = b.a_id(+) AND b.c_id = c.id(+) AND c.id = a.id(+)", 1416},
        {"SELECT 1 FROM o.a a, o.b b, o.c c WHERE a.id = b.a_id(+) AND c.id = b.c_id(+)", 1417},
        {"SELECT 1 FROM o.a a, o.b b, o.c c WHERE a.id + c.id = b.a_id(+)", 1417},
        {"SELECT 1 FROM o.a a, o.b b WHERE a.id(+) = b.a_id(+)", 1468},
        {"SELECT 1 FROM o.a a, o.b b WHERE (a.id = b.a_id(+) OR b.flag(+) = 1)", 1719},
        {"SELECT 1 FROM o.a a, o.b b WHERE a.id = b.a_id(+) AND b.flag(+) IN (1, 2)", 1719},
        {"SELECT 1 FROM o.a a JOIN o.c c ON 1 = 1, o.b b WHERE a.id = b.a_id(+)", 25156},
        {"SELECT b.id(+) FROM o.b b", 30563},
        {"SELECT 1 FROM o.a a ORDER BY a.id(+)", 30563},
        {"SELECT (SELECT 1 FROM o.b b WHERE b.a_id = a.id(+)) FROM o.a a", 1705},
        {"SELECT 1 FROM o.a a, o.b b WHERE b.a_id(+) = (SELECT max(id) FROM o.a)", 1799},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            Translation t = translateStatement(c.sql, *catalog_);
            ADD_FAILURE() << "accepted: " << t.sqlite;
        } catch (const Error& e) {
            // Only the code is checked here, not the detail text.
            EXPECT_EQ(e.code(), c.code) << e.what();
        }
    }
}

}  // namespace
}  // namespace korva::engine::testing
