// The session handover through the plug-in's DBSync, on a real plant database: the host writes
// rows into korva.korva_session in its own session and hands its connection's handle over.
#include <climits>

#include "korva/data/database.h"
#include "korva/library/data_module.h"
#include "korva/library/lifecycle.h"
#include "korva/library/session_utilities.h"
#include "library_test_support.h"

namespace korva::library::testing {
namespace {

// One row the host writes into the session table: its name, its value, and the position that
// orders the rows.
struct Row {
    std::string name;
    std::string value;
    double position;
};

// The rows written before one DBSync, the parameter lines and active language expected after it,
// and the names of the rows DBSync must leave in the table.
struct HandoverCase {
    const char* title;
    std::vector<Row> rows;
    std::vector<std::string> expectedLines;
    int expectedLanguage;
    std::vector<std::string> rowsLeft;
};

// Together the cases state the rules. Only names that start with the upper-case marker are taken,
// and every marker is stripped from the name. Lines follow the position order, and a line break in
// a value splits it into two lines. The LANGUAGE row with the smallest position sets the language,
// in any letter case, when it names an existing language; otherwise language 1 stays.
const HandoverCase kHandoverCases[] = {
    {"rows in position order, language named",
     {{"*BDE*LANGUAGE", "2", 2}, {"*BDE*SERVER NAME", "X", 1}},
     {"SERVER NAME=X", "LANGUAGE=2"},
     2,
     {}},
    {"name in lower case is still LANGUAGE", {{"*BDE*language", "3", 1}}, {"language=3"}, 3, {}},
    {"language that is not a number", {{"*BDE*LANGUAGE", "abc", 1}}, {"LANGUAGE=abc"}, 1, {}},
    {"two LANGUAGE rows: the smaller position counts",
     {{"*BDE*LANGUAGE", "3", 5}, {"*BDE*LANGUAGE", "2", 2}},
     {"LANGUAGE=2", "LANGUAGE=3"},
     2,
     {}},
    {"prefix not at the start: neither read nor deleted",
     {{"X*BDE*Y", "v", 1}, {"*BDE*USER NAME", "U", 2}},
     {"USER NAME=U"},
     1,
     {"X*BDE*Y"}},
    {"prefix in lower case is another name", {{"*bde*LANGUAGE", "2", 1}}, {}, 1, {"*bde*LANGUAGE"}},
    {"a value with a line break gives two lines",
     {{"*BDE*SERVER NAME", "A\r\nB", 1}, {"*BDE*LANGUAGE", "3", 2}},
     {"SERVER NAME=A", "B", "LANGUAGE=3"},
     3,
     {}},
    {"every marker in the name goes", {{"*BDE*A*BDE*B", "v", 1}}, {"AB=v"}, 1, {}},
    {"a language number no language has", {{"*BDE*LANGUAGE", "7", 1}}, {"LANGUAGE=7"}, 1, {}},
    {"no rows", {}, {}, 1, {}},
};

// The first and third arguments of DBSync may hold anything.
const std::pair<int32_t, int32_t> kIgnoredArguments[] = {{0, 0}, {-1, INT32_MAX}, {INT32_MIN, 42}, {7, -7}};

// SetUp stops the test unless the plug-in loaded and made its module, so the helpers below can use
// DataModule_Library without checks.
class Handover : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.loaded()) << plugin_.errorString().toStdString();
        ASSERT_NE(DataModule_Library, nullptr);
    }

    data::TDatabase& database1() { return DataModule_Library->Database1(); }
    int language() { return DataModule_Library->siLangDispatcher_Main->ActiveLanguage(); }

    PlantDatabase plant_;
    MessageLog messages_;
    LoadedPlugin plugin_;
};

// Runs every case on one host session. The library's list must equal the expected lines, and the
// matched rows must be gone from the table. The connection in use must be the host's handle.
TEST_F(Handover, RowsBecomeTheParameterListAndAreDeleted) {
    auto host = plant_.login(true);
    int caseIndex = 0;
    for (const HandoverCase& handover : kHandoverCases) {
        SCOPED_TRACE(handover.title);
        for (const Row& row : handover.rows) {
            insertHandoverRow(*host, row.name, row.value, row.position);
        }
        // Each case starts from language 1 and leaves its unread rows for the next to ignore.
        DataModule_Library->siLangDispatcher_Main->SetActiveLanguage(1);
        // Cycles through the four pairs of ignored arguments: for example, the sixth case has
        // index 5, and 5 % 4 = 1 picks the pair -1 and INT32_MAX.
        const auto& [first, third] = kIgnoredArguments[caseIndex++ % std::size(kIgnoredArguments)];
        plugin_.DBSync(first, host->handle(), third);

        EXPECT_EQ(database1().Params().Lines(), handover.expectedLines);
        EXPECT_EQ(language(), handover.expectedLanguage);
        EXPECT_EQ(sessionRowNames(*host), handover.rowsLeft);
        EXPECT_TRUE(database1().IsAdopted());
        EXPECT_EQ(database1().Handle(), host->handle());
        EXPECT_EQ(messages_.texts(), "");
        // Empties the table after the checks, so each case's rowsLeft counts only its own rows.
        host->execute("delete from korva.korva_session");
    }
    // The state after at least one successful handover.
    EXPECT_EQ(libraryState(), LibraryState::SessionHandedOver);
}

// A second DBSync with no rows gives an empty list and language 1: each call replaces the list
// rather than adding to it.
TEST_F(Handover, SecondDBSyncWithoutRowsEmptiesTheListAndResetsTheLanguage) {
    auto host = plant_.login(true);
    insertHandoverRow(*host, "*BDE*SERVER NAME", plant_.file(), 1);
    insertHandoverRow(*host, "*BDE*LANGUAGE", "2", 2);
    plugin_.DBSync(0, host->handle(), 0);
    ASSERT_EQ(language(), 2);

    plugin_.DBSync(0, host->handle(), 0);
    EXPECT_EQ(database1().Params().Count(), 0);
    EXPECT_EQ(database1().Params().Text(), "");
    EXPECT_EQ(language(), 1);
    EXPECT_TRUE(database1().IsAdopted());
}

// A number with no language behind it keeps the active one, 3 from the first call, while the list
// still shows the 9.
TEST_F(Handover, LanguageWithoutANumberedLanguageKeepsTheActiveOne) {
    auto host = plant_.login(true);
    insertHandoverRow(*host, "*BDE*LANGUAGE", "3", 1);
    plugin_.DBSync(0, host->handle(), 0);
    insertHandoverRow(*host, "*BDE*LANGUAGE", "9", 1);
    plugin_.DBSync(0, host->handle(), 0);
    EXPECT_EQ(language(), 3);
    EXPECT_EQ(database1().Params().Lines(), std::vector<std::string>{"LANGUAGE=9"});
}

// A handle of a closed connection, or 0, makes DBSync stop at the adoption, and the error box
// shows ORA-03113. The library keeps its old list and language and leaves its database
// unconnected. The host's rows stay untouched.
TEST_F(Handover, AHandleThatNamesNoConnectionIsRefusedAndShown) {
    auto host = plant_.login(true);
    insertHandoverRow(*host, "*BDE*LANGUAGE", "2", 1);
    plugin_.DBSync(0, host->handle(), 0);
    ASSERT_EQ(language(), 2);

    auto closed = plant_.login(false);
    // Read before closing, so the handle names a connection that no longer exists.
    const uint32_t closedHandle = closed->handle();
    closed->close();
    for (const uint32_t handle : {closedHandle, 0u}) {
        SCOPED_TRACE(handle);
        insertHandoverRow(*host, "*BDE*LANGUAGE", "3", 1);
        // Counted before the call, because each handle in the loop adds one box.
        const std::size_t shownBefore = messages_.errorBoxes().size();
        plugin_.DBSync(0, handle, 0);  // returns: nothing crosses the boundary

        // Shown by the exception translator, which DBSync installed before the adoption.
        ASSERT_EQ(messages_.errorBoxes().size(), shownBefore + 1) << messages_.texts();
        const ErrorBoxShown& shown = messages_.errorBoxes().back();
        EXPECT_NE(shown.technical.indexOf(QStringLiteral("ORA-03113")), -1) << shown.technical.toStdString();
        EXPECT_TRUE(messages_.messages().empty()) << messages_.texts();
        // Ended at the adoption: closed, old list, old language, rows untouched.
        EXPECT_FALSE(database1().Connected());
        EXPECT_EQ(database1().Params().Lines(), std::vector<std::string>{"LANGUAGE=2"});
        EXPECT_EQ(language(), 2);
        EXPECT_EQ(sessionRowNames(*host), std::vector<std::string>{"*BDE*LANGUAGE"});
        host->execute("delete from korva.korva_session");
    }
    // The refused handovers leave the host's own session open.
    EXPECT_TRUE(host->isOpen());
}

TEST_F(Handover, QueriesAfterwardsRunOnTheHostSessionWithoutSetUp) {
    // The host's session has no role and no NLS set-up; its company is 5 while the handed-over
    // list says 2. None of the library's own set-up may reach it.
    auto host = plant_.login(false);
    host->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(5); END;");
    // Saved to show that the handover leaves the session's date format as it was.
    const std::string hostDateFormat = host->session().dateFormat;
    insertHandoverRow(*host, "*BDE*DEFAULT COMPANY", "2", 1);
    plugin_.DBSync(0, host->handle(), 0);

    // The company read after the handover is the host's 5, not the 2 from the rows.
    EXPECT_EQ(EmpresaAtual(), engine::Value(5));
    EXPECT_EQ(database1().Handle(), host->handle());
    EXPECT_TRUE(host->session().enabledRoles.empty());
    EXPECT_EQ(host->session().dateFormat, hostDateFormat);
    EXPECT_EQ(messages_.texts(), "");
}

// Before any handover, a query makes the library connect on its own with company 1. DBSync then
// closes that connection and uses the host's, whose company is 4.
TEST_F(Handover, DBSyncReplacesTheLibrarysOwnConnection) {
    const engine::Value ownCompany = EmpresaAtual();  // connects by itself
    ASSERT_TRUE(database1().Connected());
    // Kept so that its state can be checked after DBSync has replaced it.
    const auto own = database1().Connection();
    ASSERT_FALSE(database1().IsAdopted());

    auto host = plant_.login(true, 4);
    plugin_.DBSync(0, host->handle(), 0);
    EXPECT_FALSE(own->isOpen());
    EXPECT_EQ(EmpresaAtual(), engine::Value(4));
    EXPECT_EQ(ownCompany, engine::Value(1));
}

}  // namespace
}  // namespace korva::library::testing
