/*
 * Runs the TQuery contract against two drivers. With the parameter "embedded" it uses the
 * temporary database file; with "server" it uses a scratch database on the test server, loaded
 * from the caixas.sql fixture. SetUp builds a TDatabase and, for the server, points its connect
 * function at the scratch database, so queries named Data_Base reach that driver. The tests then
 * walk the dataset cycle: SQL text and parameters, Open or ExecSQL, and navigation with First,
 * Next, Prior, RecNo and bookmarks. They also cover edits with Edit, Post and Cancel that stay in
 * the local row cache, and the AfterOpen, AfterScroll, AfterClose and OnDataChange events.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "korva/data/error.h"
#include "server_test_support.h"
#include "temp_database.h"

namespace korva::data {
namespace {

// The client contract holds whatever the driver: each test runs on the embedded file and on a
// database of the private test server built from the same fixture.
class QueryTest : public testing::TempDatabase, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        TempDatabase::SetUp();
        // The database is made for both drivers; the server branch below only replaces its connect
        // function.
        database_ = makeDatabase();
        // Embedded runs stop here and keep the database on the temporary file.
        if (GetParam() != "server") {
            return;
        }
        server_ = std::make_unique<server::testing::ScratchDatabase>();
        if (!server_->available()) {
            // GTEST_SKIP returns from SetUp and marks the test skipped, so no server-only step
            // below runs without a server.
            GTEST_SKIP() << "no test server (ctest starts one)";
        }
        // A separate connection loads the fixture before any query runs, and is closed once the
        // fixture is in.
        auto builder = connect({server_->uri(), "", ""});
        const std::string fixture = testing::readFixture("caixas.sql");
        // Splits the fixture at each ";\n". A statement ends before the semicolon and the next one
        // starts two characters later. When no terminator remains, find returns npos and min
        // clamps end to the size, so the last piece runs to the end.
        for (std::size_t from = 0; from < fixture.size();) {
            const std::size_t end = std::min(fixture.find(";\n", from), fixture.size());
            // Pieces made only of spaces and newlines are not sent.
            if (fixture.find_first_not_of(" \n", from) < end) {
                builder->execute(fixture.substr(from, end - from));
            }
            from = end + 2;
        }
        builder->close();
        const std::string uri = server_->uri();
        // The lambda captures the uri by value rather than reading server_, and connections of
        // Data_Base then open on the scratch database.
        database_->SetConnectFunction([uri](const TDatabase&) { return connect({uri, "", ""}); });
    }

    // Opens "select ... from CAIXA order by ID" on Data_Base.
    void openCaixas(TQuery& query, const std::string& where = "") {
        // The where argument goes between the table and ORDER BY, so callers pass a whole "where
        // ..." clause or nothing, and rows always come in ID order.
        query.SQL().SetText("select ID, NUMERO_CAIXA, PESO, DATA_PRODUCAO, OBS from CAIXA " + where +
                            " order by ID");
        query.Open();
    }

    // Set only for the server driver; it stays null on embedded runs.
    std::unique_ptr<server::testing::ScratchDatabase> server_;
    std::unique_ptr<TDatabase> database_;  // freed first: its connection ends before the scratch database
};

// The fraction 0.4375 of a day is 0.4375 × 24 = 10.5 hours, the 10:30 of the comment.
const double kMarch15At1030 = 45366.4375;  // 2024-03-15 10:30:00

TEST_P(QueryTest, FieldsReadInTheClientsTypes) {
    TQuery query("Data_Base");
    openCaixas(query);
    ASSERT_EQ(query.FieldCount(), 5);
    EXPECT_EQ(query.FieldNames(),
              (std::vector<std::string>{"ID", "NUMERO_CAIXA", "PESO", "DATA_PRODUCAO", "OBS"}));

    // Field names match in any case. The text "0001" reads as the integer 1, and the float 12.5
    // reads as the text "12.5".
    EXPECT_EQ(query.FieldByName("id").AsInteger(), 1);
    EXPECT_EQ(query.FieldByName("NUMERO_CAIXA").AsString(), "0001");
    EXPECT_EQ(query.FieldByName("numero_caixa").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(query.FieldByName("PESO").AsFloat(), 12.5);
    EXPECT_EQ(query.FieldByName("PESO").AsString(), "12.5");
    EXPECT_EQ(query.FieldByName("PESO").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(query.FieldByName("OBS").DataType(), TFieldType::ftString);
    EXPECT_EQ(query.FieldByName("DATA_PRODUCAO").DataType(), TFieldType::ftDateTime);
    // EXPECT_NEAR leaves room for the floating-point form of a date-time.
    EXPECT_NEAR(query.FieldByName("DATA_PRODUCAO").AsDateTime(), kMarch15At1030, 1e-6);
    // A date with a time of day prints as DD/MM/YYYY HH:MM:SS; row 2 below shows that a midnight
    // value prints the date alone.
    EXPECT_EQ(query.FieldByName("DATA_PRODUCAO").AsString(), "15/03/2024 10:30:00");
    EXPECT_EQ(query.FieldByName("DATA_PRODUCAO").AsVariant(), engine::Value(engine::Date{kMarch15At1030}));
    // Fields(2) is the third column, PESO; access by index and by name give the same TField.
    EXPECT_EQ(&query.Fields(2), &query.FieldByName("Peso"));

    query.Next();  // row 2: midnight date, null OBS
    EXPECT_EQ(query.FieldByName("DATA_PRODUCAO").AsString(), "16/03/2024");
    EXPECT_TRUE(query.FieldByName("OBS").IsNull());
    // A null field reads as empty text rather than failing.
    EXPECT_EQ(query.FieldByName("OBS").AsString(), "");
}

TEST_P(QueryTest, NullsReadAsEmptyTextAndZero) {
    TQuery query("Data_Base");
    // Row 3 of the fixture has a null PESO and a null DATA_PRODUCAO.
    openCaixas(query, "where ID = 3");
    const TField& peso = query.FieldByName("PESO");
    const TField& data = query.FieldByName("DATA_PRODUCAO");
    EXPECT_TRUE(peso.IsNull());
    EXPECT_EQ(peso.AsString(), "");
    EXPECT_EQ(peso.AsFloat(), 0.0);
    EXPECT_EQ(peso.AsInteger(), 0);
    // A null date reads as 0.0, the same as a null number.
    EXPECT_EQ(data.AsDateTime(), 0.0);
    EXPECT_TRUE(peso.AsVariant().isNull());
}

TEST_P(QueryTest, WholeNumbersRoundHalvesToTheEvenNeighbour) {
    struct Case {
        const char* literal;
        int32_t expected;
    } cases[] = {
        {"0.5", 0},   {"1.5", 2},    {"2.5", 2},    {"3.5", 4},      {"-0.5", 0}, {"-1.5", -2},
        {"-2.5", -2}, {"2.4999", 2}, {"2.5001", 3}, {"-2.5001", -3}, {"7", 7},    {"'4.5'", 4},
    };
    // Each literal is selected as V and read through AsInteger. Halves go to the even neighbour
    // (2.5 → 2, 3.5 → 4, -1.5 → -2), other fractions go to the nearest whole number (2.5001 → 3),
    // and the quoted '4.5' is parsed and then rounded to 4.
    TQuery query("Data_Base");
    for (const auto& c : cases) {
        // The same query is reused for each case; setting new text closes it before the next Open.
        query.SQL().SetText(std::string("select ") + c.literal + " V from DUAL");
        query.Open();
        EXPECT_EQ(query.FieldByName("V").AsInteger(), c.expected) << c.literal;
    }
}

TEST_P(QueryTest, ReadingsThatDoNotFitAreRefused) {
    TQuery query("Data_Base");
    // 3000000000 is larger than the greatest int32_t, 2147483647, so AsInteger refuses it while
    // AsLargeInt returns it.
    query.SQL().SetText("select 'abc' T, 3000000000 BIG from DUAL");
    query.Open();
    testing::expectFailureMentioning([&] { query.FieldByName("T").AsFloat(); }, "abc");
    testing::expectFailureMentioning([&] { query.FieldByName("T").AsInteger(); }, "abc");
    testing::expectFailureMentioning([&] { query.FieldByName("T").AsDateTime(); }, "abc");
    testing::expectFailureMentioning([&] { query.FieldByName("BIG").AsInteger(); }, "3000000000");
    EXPECT_EQ(query.FieldByName("BIG").AsLargeInt(), 3000000000LL);
}

TEST_P(QueryTest, AnEmptyResultIsAtEndOfDataAndReadsEmptyValues) {
    TQuery query("Data_Base");
    openCaixas(query, "where ID = -1");
    EXPECT_TRUE(query.Active());
    EXPECT_TRUE(query.Eof());
    EXPECT_TRUE(query.IsEmpty());
    // RecNo is 0 on an empty result, and the Next and First below leave the query at end of data.
    EXPECT_EQ(query.RecNo(), 0);
    EXPECT_EQ(query.FieldByName("NUMERO_CAIXA").AsString(), "");
    EXPECT_EQ(query.FieldByName("PESO").AsFloat(), 0.0);
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 0);
    EXPECT_TRUE(query.FieldByName("OBS").IsNull());
    query.Next();
    query.First();
    EXPECT_TRUE(query.Eof());
    // The bookmark of an empty result is null, and Edit is refused because there is no row to
    // edit.
    EXPECT_TRUE(query.GetBookmark().IsNull());
    EXPECT_THROW(query.Edit(), ClientError);
}

TEST_P(QueryTest, UnknownFieldNamesAreRefusedNamingThem) {
    TQuery query("Data_Base");
    query.Name = "Q_Operacoes";
    openCaixas(query);
    // The message names both the missing field and the query's Name.
    testing::expectFailureMentioning([&] { query.FieldByName("SIGLA"); }, "SIGLA");
    testing::expectFailureMentioning([&] { query.FieldByName("SIGLA"); }, "Q_Operacoes");
    EXPECT_EQ(query.FindField("SIGLA"), nullptr);
    // Five fields are open, so index 5 is one past the last.
    EXPECT_THROW(query.Fields(5), ClientError);

    query.Close();
    // After Close no field is reachable by name, although the field objects themselves are kept,
    // as a later test shows.
    EXPECT_THROW(query.FieldByName("ID"), ClientError);
}

TEST_P(QueryTest, NavigationWalksTheRowsInOrder) {
    TQuery query("Data_Base");
    openCaixas(query);
    std::vector<int> ids;
    // Next on the last row sets Eof without moving, which is why the query ends on ID 5.
    for (query.First(); !query.Eof(); query.Next()) {
        ids.push_back(query.FieldByName("ID").AsInteger());
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 5);  // stays on the last row
    query.Prior();
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 4);
    EXPECT_FALSE(query.Eof());
    // RecNo counts from 1: SetRecNo(2) lands on NUMERO_CAIXA 0002, and 6 is past the five rows, so
    // it throws.
    query.SetRecNo(2);
    EXPECT_EQ(query.FieldByName("NUMERO_CAIXA").AsString(), "0002");
    EXPECT_THROW(query.SetRecNo(6), ClientError);
    EXPECT_EQ(query.RecordCount(), 5);
}

TEST_P(QueryTest, ParametersBindOneValuePerNameInAnyCase) {
    TQuery query("Data_Base");
    // :lim and :LIM are one parameter, so the single binding of 3 fills both and selects IDs 3 and
    // 4.
    query.SQL().Add("select ID from CAIXA where ID >= :lim and ID <= :LIM + 1 order by ID");
    query.ParamByName("Lim").SetAsInteger(3);
    query.Open();
    std::vector<int> ids;
    for (; !query.Eof(); query.Next()) {
        ids.push_back(query.FieldByName("ID").AsInteger());
    }
    EXPECT_EQ(ids, (std::vector<int>{3, 4}));
}

TEST_P(QueryTest, ParameterKindsReachTheServer) {
    TQuery query("Data_Base");
    query.SQL().Add("select ID from CAIXA where PESO = :peso and DATA_PRODUCAO = :data and ID = :id");
    query.ParamByName("peso").SetAsFloat(12.5);
    query.ParamByName("data").SetAsDateTime(kMarch15At1030);
    // id is declared integer and given the text "1", which is converted before sending and matches
    // ID 1.
    query.ParamByName("id").SetDataType(TFieldType::ftInteger);
    query.ParamByName("id").SetAsVariant(engine::Value("1"));
    query.Open();
    ASSERT_FALSE(query.IsEmpty());
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 1);
}

TEST_P(QueryTest, AnUnboundParameterFailsAndLeavesTheQueryClosed) {
    TQuery query("Data_Base");
    query.SQL().Add("select ID from CAIXA where ID = :id");
    // An unbound parameter fails with the engine's error type, not ClientError, and the query is
    // not left active.
    EXPECT_THROW(query.Open(), engine::Error);
    EXPECT_FALSE(query.Active());
}

TEST_P(QueryTest, ServerFailuresCarryTheServersTextAndLeaveTheQueryClosed) {
    TQuery query("Data_Base");
    query.SQL().Add("select * from NAO_EXISTE");
    // The failure text carries the server's own error code, and the query stays closed.
    testing::expectFailureMentioning([&] { query.Open(); }, "ORA-00942");
    EXPECT_FALSE(query.Active());
}

TEST_P(QueryTest, ReplacingTheTextOfAnOpenQueryClosesIt) {
    TQuery query("Data_Base");
    int closes = 0;
    // The handler already sees the query as inactive when AfterClose runs.
    query.AfterClose.add([&](TQuery& q) {
        ++closes;
        EXPECT_FALSE(q.Active());
    });
    openCaixas(query);
    // Setting text on an open query closes it and fires AfterClose once.
    query.SQL().SetText("select ID from CAIXA where ID = :id");
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(closes, 1);
    query.ParamByName("id").SetAsInteger(5);
    query.Open();
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 5);
    // Adding a line closes it too; the list is rebuilt, and id keeps its bound 5.
    query.SQL().Add("and 1 = 1");
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(query.ParamByName("id").AsInteger(), 5);
}

TEST_P(QueryTest, BookmarksReturnToTheirRow) {
    TQuery query("Data_Base");
    openCaixas(query);
    query.Next();
    query.Next();
    // A bookmark on the third row, ID 3, taken after two moves from the first.
    const TBookmark third = query.GetBookmark();
    query.Next();
    query.Next();
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 5);
    EXPECT_TRUE(query.BookmarkValid(third));
    query.GotoBookmark(third);
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 3);
    EXPECT_FALSE(query.Eof());

    // A default bookmark and one past the five rows are both refused, and the refused moves leave
    // the current row where it was.
    EXPECT_THROW(query.GotoBookmark(TBookmark{}), ClientError);
    EXPECT_FALSE(query.BookmarkValid(TBookmark{99}));
    EXPECT_THROW(query.GotoBookmark(TBookmark{99}), ClientError);
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 3);  // a refused bookmark does not move
}

TEST_P(QueryTest, EditAndPostChangeOnlyTheLocalCopy) {
    TQuery query("Data_Base");
    openCaixas(query);
    std::vector<const TField*> changed;
    query.OnDataChange.add([&](TQuery&, TField* field) { changed.push_back(field); });

    // Writing a field outside Edit throws.
    EXPECT_THROW(query.FieldByName("OBS").SetAsString("x"), ClientError);  // not editing
    query.Next();
    // Drops any notifications from the opening and the move, so only those of the edit are
    // compared.
    changed.clear();
    query.Edit();
    query.FieldByName("OBS").SetAsString("marcada");
    // The text "7.25" is converted into the float field PESO.
    query.FieldByName("PESO").SetAsString("7.25");
    EXPECT_EQ(query.FieldByName("OBS").AsString(), "marcada");  // the edit buffer reads back
    query.Post();
    // OnDataChange fires once for each field set, with that field, and then once with nullptr by
    // the time Post returns.
    EXPECT_EQ(changed,
              (std::vector<const TField*>{&query.FieldByName("OBS"), &query.FieldByName("PESO"), nullptr}));
    EXPECT_EQ(query.State(), TDataSetState::dsBrowse);

    // The posted row is what the cache gives back after moving away and returning.
    query.Next();
    query.First();
    query.Next();
    EXPECT_EQ(query.FieldByName("OBS").AsString(), "marcada");
    EXPECT_DOUBLE_EQ(query.FieldByName("PESO").AsFloat(), 7.25);

    // Nothing reached the database.
    TQuery check("Data_Base");
    check.SQL().Add("select OBS, PESO from CAIXA where ID = 2");
    check.Open();
    EXPECT_TRUE(check.FieldByName("OBS").IsNull());
    EXPECT_DOUBLE_EQ(check.FieldByName("PESO").AsFloat(), 2.5);
}

TEST_P(QueryTest, CancelDiscardsAndMovingPostsTheEdit) {
    TQuery query("Data_Base");
    openCaixas(query);
    query.Edit();
    query.FieldByName("NUMERO_CAIXA").SetAsString("X");
    // Cancel restores the row as it was before Edit.
    query.Cancel();
    EXPECT_EQ(query.FieldByName("NUMERO_CAIXA").AsString(), "0001");

    query.Edit();
    query.FieldByName("ID").SetAsInteger(1);
    query.FieldByName("OBS").Clear();
    // Moving while an edit is pending posts it, and the state returns to browse.
    query.Next();  // posts
    EXPECT_EQ(query.State(), TDataSetState::dsBrowse);
    query.First();
    EXPECT_TRUE(query.FieldByName("OBS").IsNull());

    query.Edit();
    // "pesado" is not a number, so setting it on the float field throws and the edit buffer keeps
    // 12.5.
    EXPECT_THROW(query.FieldByName("PESO").SetAsString("pesado"), ClientError);
    EXPECT_DOUBLE_EQ(query.FieldByName("PESO").AsFloat(), 12.5);  // a refused value changes nothing
    query.Close();                                                // discards
    query.Open();
    // Reopening reloads from the database, so row 1 shows "primeira" again: posted edits live only
    // in the open result.
    EXPECT_EQ(query.FieldByName("OBS").AsString(), "primeira");
}

TEST_P(QueryTest, EventsFollowOpeningScrollingAndClosing) {
    TQuery query("Data_Base");
    std::vector<std::string> events;
    query.AfterOpen.add([&](TQuery& q) { events.push_back("open " + q.FieldByName("ID").AsString()); });
    query.AfterScroll.add([&](TQuery& q) { events.push_back("scroll " + q.FieldByName("ID").AsString()); });
    // add returns a handle that remove takes; it is used here to stop recording closes before the
    // second open.
    const int closeHandler = query.AfterClose.add([&](TQuery&) { events.push_back("close"); });
    openCaixas(query, "where ID <= 2");
    query.Next();
    query.Next();  // at the end: no move
    query.First();
    query.Close();
    query.AfterClose.remove(closeHandler);
    openCaixas(query, "where ID = -1");  // empty: no scroll
    query.Close();
    // The empty open still fires AfterOpen and reads an empty ID. First from row 2 scrolls back to
    // 1. The last Close is not recorded because its handler was removed.
    EXPECT_EQ(events,
              (std::vector<std::string>{"open 1", "scroll 1", "scroll 2", "scroll 1", "close", "open "}));
}

TEST_P(QueryTest, FieldObjectsSurviveReopeningWithTheirDisplayFormat) {
    TQuery query("Data_Base");
    openCaixas(query);
    TField& peso = query.FieldByName("PESO");
    // A property of the field object, kept by the object itself across Close and Open.
    peso.DisplayFormat = "##,###,##0.000";
    query.Close();
    EXPECT_THROW(peso.AsFloat(), ClientError);  // closed
    openCaixas(query, "where ID = 4");
    // Reopening with the same columns gives back the same TField object.
    EXPECT_EQ(&query.FieldByName("PESO"), &peso);
    EXPECT_EQ(peso.DisplayFormat, "##,###,##0.000");
    EXPECT_DOUBLE_EQ(peso.AsFloat(), -1.5);

    query.SQL().SetText("select ID from CAIXA");
    query.Open();
    // The new text has no PESO, so the old reference is left detached, and using it fails with a
    // message naming PESO.
    testing::expectFailureMentioning([&] { peso.AsFloat(); }, "PESO");
}

TEST_P(QueryTest, ExecSqlRunsStatementsThatReturnNoRows) {
    TQuery command("Data_Base");
    command.SQL().Add("delete CAIXA where ID > :id");
    command.ParamByName("id").SetAsInteger(3);
    command.ExecSQL();
    // With IDs 1 to 5 in the fixture, deleting ID > 3 affects 2 rows, and the command is not left
    // active.
    EXPECT_EQ(command.RowsAffected(), 2);
    EXPECT_FALSE(command.Active());

    // A block with a bind variable runs through ExecSQL the same way.
    command.SQL().SetText("BEGIN UPDATE CAIXA SET OBS = :obs WHERE ID = 1; END;");
    command.ParamByName("obs").SetAsString("do bloco");
    command.ExecSQL();

    TQuery check("Data_Base");
    // One row must remain among ID 1 and IDs above 3, and it carries the OBS written by the block.
    check.SQL().Add("select count(*) N, max(OBS) OBS from CAIXA where ID = 1 or ID > 3");
    check.Open();
    EXPECT_EQ(check.FieldByName("N").AsInteger(), 1);
    EXPECT_EQ(check.FieldByName("OBS").AsString(), "do bloco");
}

TEST_P(QueryTest, QueriesNeedANamedDatabaseAndAText) {
    TQuery noName;
    noName.SQL().Add("select 1 from dual");
    // A query with no database name cannot open.
    EXPECT_THROW(noName.Open(), ClientError);

    TQuery unknown("Outra_Base");
    unknown.SQL().Add("select 1 from dual");
    // An unknown database name is refused, and the message names it.
    testing::expectFailureMentioning([&] { unknown.Open(); }, "Outra_Base");

    TQuery empty("Data_Base");
    EXPECT_THROW(empty.Open(), ClientError);
    // With no SQL text, both Open and ExecSQL are refused.
    EXPECT_THROW(empty.ExecSQL(), ClientError);

    TQuery open("Data_Base");
    openCaixas(open);
    // The database of an open query cannot be changed.
    EXPECT_THROW(open.SetDatabaseName("Outra_Base"), ClientError);
}

// Each test runs once per driver, and the parameter itself becomes the name suffix, so results
// read as .../embedded and .../server.
INSTANTIATE_TEST_SUITE_P(Drivers, QueryTest, ::testing::Values("embedded", "server"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace korva::data
