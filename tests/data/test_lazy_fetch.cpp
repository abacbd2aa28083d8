/*
 * Checks that an open query fetches rows only as it moves, against a table of a million numbers. A
 * registered routine in the select list counts the rows the engine really produces. Rows already
 * fetched are cached, so First, Next and GotoBookmark within them ask nothing of the server again.
 * Moving past the cache fetches only up to the row reached.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "korva/engine/routines.h"
#include "temp_database.h"

namespace korva::data {
namespace {

// Counts the rows the server really produces: the select list calls this routine once a row.
int64_t gRowsProduced = 0;

// The routine returns its single argument unchanged and adds one to gRowsProduced each time it is
// called. It is registered again in each test's SetUp.
void registerRowCounter() {
    engine::Routine routine;
    routine.name = "KORVA_TESTE.CONTA_LINHA";
    routine.isFunction = true;
    routine.returns = engine::SqlType::Number;
    routine.minArgs = 1;
    routine.maxArgs = 1;
    routine.body = [](engine::Connection&, const std::vector<engine::Value>& args) {
        ++gRowsProduced;
        return args.at(0);
    };
    engine::RoutineRegistry::instance().add(routine);
}

class LazyFetchTest : public testing::TempDatabase {
protected:
    static constexpr int64_t kRows = 1000000;

    // The base SetUp must run first, to create the file the table goes into. The counter is reset
    // last, so each test starts from zero.
    void SetUp() override {
        TempDatabase::SetUp();
        registerRowCounter();
        auto builder = engine::Connection::open(file_);
        builder->execute("create table MUITAS (N NUMBER)");
        fillWithNumbers(*builder, "MUITAS");
        builder->close();
        database_ = makeDatabase();
        gRowsProduced = 0;
    }

    // A million rows are written straight through SQLite: far quicker than a million inserts.
    static void fillWithNumbers(engine::Connection& connection, const std::string& table) {
        // Looks up the table's name as SQLite stores it, matching any name whose upper-case form
        // ends with the given table name.
        sqlite3_stmt* find = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(connection.raw(),
                               "select name from sqlite_master where type = 'table' and upper(name) like ?",
                               -1, &find, nullptr),
            SQLITE_OK);
        const std::string pattern = "%" + table;
        sqlite3_bind_text(find, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(find), SQLITE_ROW);
        const std::string sqliteName = reinterpret_cast<const char*>(sqlite3_column_text(find, 0));
        sqlite3_finalize(find);
        // The recursive CTE yields 1 through kRows, so row i holds the number i.
        const std::string fill = "with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                                 std::to_string(kRows) + ") insert into \"" + sqliteName +
                                 "\" select x from c";
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(connection.raw(), fill.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
    }

    std::unique_ptr<TDatabase> database_;
};

TEST_F(LazyFetchTest, OpeningAMillionRowsReadsOnlyWhatIsAskedFor) {
    TQuery query("Data_Base");
    query.SQL().Add("select KORVA_TESTE.CONTA_LINHA(N) N from MUITAS");
    query.Open();
    // Open fetches one row. The engine may have produced one more, hence at most 2.
    EXPECT_EQ(query.FetchedCount(), 1);
    EXPECT_LE(gRowsProduced, 2);
    EXPECT_FALSE(query.Eof());

    // Nine moves land on the tenth row, with N = 10 and at most one extra row produced.
    for (int i = 0; i < 9; ++i) {
        query.Next();
    }
    EXPECT_EQ(query.FieldByName("N").AsInteger(), 10);
    EXPECT_EQ(query.FetchedCount(), 10);
    EXPECT_LE(gRowsProduced, 11);
}

TEST_F(LazyFetchTest, FirstAndBookmarksReadFromTheCache) {
    TQuery query("Data_Base");
    query.SQL().Add("select KORVA_TESTE.CONTA_LINHA(N) N from MUITAS");
    query.Open();
    for (int i = 0; i < 4; ++i) {
        query.Next();
    }
    const TBookmark fifth = query.GetBookmark();
    const int64_t produced = gRowsProduced;

    query.First();
    EXPECT_EQ(query.FieldByName("N").AsInteger(), 1);
    query.Next();
    EXPECT_EQ(query.FieldByName("N").AsInteger(), 2);
    query.GotoBookmark(fifth);
    EXPECT_EQ(query.FieldByName("N").AsInteger(), 5);
    EXPECT_EQ(gRowsProduced, produced);  // nothing asked of the server again
    // Returning to the fifth row fetches nothing new, so the fetched count stays at 5 until Next
    // passes the cache.
    EXPECT_EQ(query.FetchedCount(), 5);

    query.Next();
    EXPECT_EQ(query.FieldByName("N").AsInteger(), 6);
    EXPECT_EQ(query.FetchedCount(), 6);
}

TEST_F(LazyFetchTest, ABookmarkAheadOfTheCacheFetchesUpToIt) {
    TQuery query("Data_Base");
    query.SQL().Add("select N from MUITAS");
    query.Open();
    // The bookmark is a zero-based row index: 999 is the thousandth row, whose N is 1000. The
    // query fetches up to it and no further.
    query.GotoBookmark(TBookmark{999});
    EXPECT_EQ(query.FieldByName("N").AsInteger(), 1000);
    EXPECT_EQ(query.FetchedCount(), 1000);
    // FetchMore adds 24 rows beyond the 1000 cached. ValueAt reads index 1023 as 1024 without
    // moving the current record, so RecNo stays at 1000.
    EXPECT_EQ(query.FetchMore(24), 24);
    EXPECT_EQ(query.ValueAt(1023, 0), engine::Value(int64_t{1024}));
    EXPECT_EQ(query.RecNo(), 1000);  // fetching ahead does not move
}

}  // namespace
}  // namespace korva::data
