// The plug-in's boundary: what it exports, what its start-up makes, and its teardown.
#include <QCoreApplication>
#include <QDate>
#include <QLibrary>
#include <QLocale>
#include <QProcess>
#include <algorithm>
#include <filesystem>

#include "korva/data/database.h"
#include "korva/data/query.h"
#include "korva/etiqueta/exports.h"
#include "korva/library/data_module.h"
#include "korva/library/format_settings.h"
#include "korva/library/lifecycle.h"
#include "korva/library/localizer.h"
#include "korva/library/session_utilities.h"
#include "korva/platform/application.h"
#include "korva/platform/formats.h"
#include "library_test_support.h"

namespace korva::library::testing {
namespace {

// No failure crosses the boundary: to a C++ caller the entry points cannot throw.
static_assert(noexcept(::DBSync(0, 0, 0)));
// The arguments are arbitrary: the noexcept operator never evaluates its operand and checks only
// the declared exception specification.
static_assert(noexcept(::Ex_F_ConsultaEtiqueta(0, 1)));
static_assert(noexcept(::LibExit()));

// Checks both directions: every defined dynamic symbol must be one of the three entry points, and
// each of the three must be present. An extra export fails this test, and so does a lost one.
TEST(PluginExports, OnlyTheEntryPointsAreExported) {
    std::vector<std::string> symbols = definedDynamicSymbols(KORVA_PLUGIN_FILE);
    // Sorted so that the binary searches below can find the required names; entryPoints is written
    // in sorted order for the same reason.
    std::sort(symbols.begin(), symbols.end());
    const std::vector<std::string> entryPoints{"DBSync", "Ex_F_ConsultaEtiqueta", "LibExit"};
    for (const std::string& symbol : symbols) {
        // The offending name goes into the failure message, so every extra export is listed by
        // name.
        EXPECT_TRUE(std::binary_search(entryPoints.begin(), entryPoints.end(), symbol))
            << "exported: " << symbol;
    }
    EXPECT_TRUE(std::binary_search(symbols.begin(), symbols.end(), "DBSync"));
    EXPECT_TRUE(std::binary_search(symbols.begin(), symbols.end(), "LibExit"));
    EXPECT_TRUE(std::binary_search(symbols.begin(), symbols.end(), "Ex_F_ConsultaEtiqueta"));
}

// Loading alone must build the data module and its named database with fixed parameters, and take
// the server and user from the environment. The password must stay out of the parameter list, and
// the database must remain closed. No main form or exception handler may be installed.
TEST(PluginStartUp, CreatesTheDataModuleWithDefaultsAndTouchesNoDatabase) {
    // The settings name a database that does not exist: start-up must not try to open it.
    const std::filesystem::path missing =
        std::filesystem::temp_directory_path() / "korva-no-such-folder" / "plant.db";
    // Server and user come from these variables; the password variable is set only to show below
    // that its value never reaches the parameter text.
    ScopedEnvironment environment{{"KORVA_SERVER_NAME", missing.string()},
                                  {"KORVA_USER_NAME", std::string("CONFERENTE")},
                                  {"KORVA_DB_PASSWORD", std::string("nao-vai-para-a-lista")}};
    // Declared before the plug-in, so it already exists when start-up runs; the last check expects
    // it to have recorded no text.
    MessageLog messages;
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();

    EXPECT_EQ(libraryState(), LibraryState::Loaded);
    ASSERT_NE(DataModule_Library, nullptr);
    data::TDatabase& database = DataModule_Library->Database1();
    // The lookup by name must return this same object, so the database is registered under
    // data_base.
    EXPECT_EQ(data::FindDatabase("data_base"), &database);
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(database.DriverName, "ORACLE");
    EXPECT_FALSE(database.LoginPrompt);

    // Collects the names in list order, because the comparison below checks order as well as
    // content.
    std::vector<std::string> names;
    for (int i = 0; i < database.Params().Count(); ++i) {
        names.push_back(database.Params().Names(i));
    }
    const std::vector<std::string> expectedNames{
        "SERVER NAME",    "NET PROTOCOL",    "OPEN MODE",           "SCHEMA CACHE SIZE",
        "LANGDRIVER",     "SQLQRYMODE",      "SQLPASSTHRU MODE",    "SCHEMA CACHE TIME",
        "MAX ROWS",       "BATCH COUNT",     "ENABLE SCHEMA CACHE", "SCHEMA CACHE DIR",
        "ENABLE BCD",     "ENABLE INTEGERS", "LIST SYNONYMS",       "ROWSET SIZE",
        "BLOBS TO CACHE", "BLOB SIZE",       "USER NAME",           "DEFAULT COMPANY"};
    // Twenty names in this exact order; a changed, added or reordered default fails here.
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(database.Params().Values("SERVER NAME"), missing.string());
    EXPECT_EQ(database.Params().Values("USER NAME"), "CONFERENTE");
    EXPECT_EQ(database.Params().Values("SQLPASSTHRU MODE"), "SHARED AUTOCOMMIT");
    EXPECT_EQ(database.Params().Values("DEFAULT COMPANY"), "1");
    // Searches the whole parameter text, so the password cannot appear under any name.
    EXPECT_EQ(database.Params().Text().find("nao-vai-para-a-lista"), std::string::npos);

    // Start-up leaves language 1 active, the same value the handover tests reset to before each
    // case.
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 1);
    EXPECT_FALSE(DataModule_Library->cxLocalizer->Active());
    EXPECT_TRUE(toolkit::initialized());
    EXPECT_EQ(platform::Application::instance().mainForm(), nullptr);
    EXPECT_FALSE(platform::Application::instance().hasExceptionHandler());
    // The parent folder of the named file is still absent, so nothing tried to create the database
    // on disk.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    // An empty log means start-up showed no message at all.
    EXPECT_EQ(messages.texts(), "");
}

// With the three variables given no value, the defaults apply: a fixed user name and a file
// korva/korva.db under XDG_DATA_HOME, as this process sees it.
TEST(PluginStartUp, WithoutSettingsTheDefaultsNameTheUsersDataFolder) {
    ScopedEnvironment environment{{"KORVA_SERVER_NAME", std::nullopt},
                                  {"KORVA_DATABASE", std::nullopt},
                                  {"KORVA_USER_NAME", std::nullopt}};
    LoadedPlugin plugin;
    ASSERT_NE(DataModule_Library, nullptr);
    const data::TStrings& params = DataModule_Library->Database1().Params();
    EXPECT_EQ(params.Values("USER NAME"), "korva$admin");
    const std::string server = params.Values("SERVER NAME");
    EXPECT_EQ(server, qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/korva/korva.db");
}

TEST(PluginStartUp, AFailingInstanceIsShownAndStartUpGoesOn) {
    // Another database already holds the name the data module needs.
    data::TDatabase squatter("DATA_BASE");
    MessageLog messages;
    {
        LoadedPlugin plugin;
        ASSERT_TRUE(plugin.loaded());
        // No module was made, but the state is still Loaded: a failing instance does not stop
        // start-up.
        EXPECT_EQ(DataModule_Library, nullptr);
        EXPECT_EQ(libraryState(), LibraryState::Loaded);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_NE(messages.messages()[0].text.indexOf(QStringLiteral("Duplicate database name")), -1);

        // The export then says what is wrong instead of failing somewhere deeper, in the error box
        // that DBSync installed before it failed.
        plugin.DBSync(0, 1, 0);
        // Still one plain message: the DBSync failure goes to the error box, not to the default
        // display.
        EXPECT_EQ(messages.messages().size(), 1u);
        ASSERT_EQ(messages.errorBoxes().size(), 1u) << messages.texts();
        EXPECT_NE(messages.errorBoxes()[0].technical.indexOf(QStringLiteral("data module was not created")),
                  -1);
    }
    // Checked after the LoadedPlugin has been destroyed at the end of the block: unloading tore
    // the library down even though the module was never made.
    EXPECT_EQ(libraryState(), LibraryState::TornDown);
}

// Start-up sets the library's own short date format, dd/mm/yyyy, whatever the locale is. The
// host's QLocale and its short format stay as they were.
TEST(PluginDates, ShortDateFormatIsTheLibrarysWhateverTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Sets the baseline that the US locale gives: month first and a two-digit year.
    FormatSettings().ShortDateFormat = workstationShortDateFormat();  // as before any start-up
    // Whole days for the date; the fraction added below is the time of day.
    const double march7 = platform::daysFromDate(QDate(2024, 3, 7));
    ASSERT_EQ(DateToStr(march7), QStringLiteral("3/7/24"));

    PlantDatabase plant;
    LoadedPlugin plugin;
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(DateToStr(march7), QStringLiteral("07/03/2024"));
    // 0.75 of a day is 18 hours, so the time part reads 18:00:00.
    EXPECT_EQ(DateTimeToStr(march7 + 0.75), QStringLiteral("07/03/2024 18:00:00"));
    // A date read through the shared database shows the same way.
    auto host = plant.login(true);
    // Hands the host's session over, so the query below runs on the shared connection.
    plugin.DBSync(0, host->handle(), 0);
    data::TQuery query(kDatabaseName);
    query.SQL().Add("select to_date('07/03/2024', 'DD/MM/YYYY') D from dual");
    query.Open();
    // The field text follows the library format too: day before month, four-digit year.
    EXPECT_EQ(query.FieldByName("D").AsString(), "07/03/2024");
    // The host's own format is not touched.
    EXPECT_EQ(QLocale().dateFormat(QLocale::ShortFormat), QStringLiteral("M/d/yy"));
    // Restores the previous default locale for later tests in this process.
    QLocale::setDefault(previous);
}

// QLibrary is used directly, so LibExit is never called. Unloading alone must free the module,
// drop the named database and reach TornDown.
TEST(PluginUnload, UnloadingWithoutLibExitStillTearsDown) {
    QLibrary plugin(QString::fromUtf8(KORVA_PLUGIN_FILE));
    ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
    ASSERT_NE(DataModule_Library, nullptr);
    // QLibrary::unload returns true only when the library was actually unloaded.
    ASSERT_TRUE(plugin.unload());
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(data::FindDatabase(kDatabaseName), nullptr);
    EXPECT_EQ(libraryState(), LibraryState::TornDown);
}

// Runs this test binary again as a child with a flag, because this case needs a process without an
// application object. The child must exit normally with code 0 and print that the exports
// returned. Both messages must appear on its standard error.
TEST(PluginWithoutApplication, StartUpAndExportsSayWhatIsWrongAndReturn) {
    QProcess run;
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load-plugin-without-application")});
    // Waits at most 30 seconds; a child that hangs fails here.
    ASSERT_TRUE(run.waitForFinished(30000));
    const std::string out = run.readAllStandardOutput().toStdString();
    const std::string err = run.readAllStandardError().toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    // The child's standard error is streamed in, so a failure shows what it said.
    EXPECT_EQ(run.exitCode(), 0) << err;
    EXPECT_NE(out.find("returned"), std::string::npos);
    EXPECT_NE(err.find("must create its QApplication before loading the plug-in"), std::string::npos) << err;
    EXPECT_NE(err.find("DBSync was called but the library is not started"), std::string::npos) << err;
}

// Members are built in declaration order and destroyed in reverse order. When a test ends, the
// plug-in goes first, then the log, and the plant database last.
class Teardown : public ::testing::Test {
protected:
    PlantDatabase plant_;
    MessageLog messages_;
    LoadedPlugin plugin_;
};

// LibExit after a handover must free the library's objects and handler but leave the host's
// connection open, with its company still 2.
TEST_F(Teardown, LibExitFreesTheInstancesAndLeavesTheHostSessionOpen) {
    // The 2 is the company that the check after LibExit reads back through the host's own query.
    auto host = plant_.login(true, 2);
    plugin_.DBSync(0, host->handle(), 0);
    ASSERT_TRUE(DataModule_Library->Database1().IsAdopted());
    int handled = 0;
    // Counts calls, to show below that no exception reached this handler after the teardown.
    platform::Application::instance().setExceptionHandler([&handled](const std::exception&) { ++handled; });

    plugin_.LibExit();
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(data::FindDatabase(kDatabaseName), nullptr);
    EXPECT_EQ(libraryState(), LibraryState::TornDown);
    EXPECT_FALSE(toolkit::initialized());
    EXPECT_FALSE(platform::Application::instance().hasExceptionHandler());
    // The adopted connection was released, not closed: the host goes on with it.
    EXPECT_TRUE(engine::ConnectionRegistry::isOpen(host->handle()));
    // The host's own query still runs and sees its company, so its session state survived the
    // teardown.
    auto company = host->query("select KORVA.PKG_KORVA.Get_Empresa from dual");
    ASSERT_TRUE(company->next());
    EXPECT_EQ(company->value(0).toDouble(), 2);

    // A second LibExit and a DBSync after the teardown do nothing at all.
    plugin_.LibExit();
    // A fresh row: a working DBSync would read and delete it, so the row still being there shows
    // the late call did nothing.
    insertHandoverRow(*host, "*BDE*LANGUAGE", "2", 1);
    plugin_.DBSync(0, host->handle(), 0);
    EXPECT_EQ(sessionRowNames(*host), std::vector<std::string>{"*BDE*LANGUAGE"});
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(handled, 0);
    // No message either: the calls after the teardown are silent.
    EXPECT_EQ(messages_.texts(), "");
}

// After a handover to language 3 and an unload, a new load starts from the defaults: language 1
// and a closed database.
TEST_F(Teardown, LoadingAgainStartsAFreshLibrary) {
    auto host = plant_.login(true);
    insertHandoverRow(*host, "*BDE*LANGUAGE", "3", 1);
    plugin_.DBSync(0, host->handle(), 0);
    // Unloads without LibExit, the same path that PluginUnload checks.
    plugin_.unload();

    LoadedPlugin again;
    ASSERT_TRUE(again.loaded());
    EXPECT_EQ(libraryState(), LibraryState::Loaded);
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 1);
    EXPECT_FALSE(DataModule_Library->Database1().Connected());
    // Ends this second instance explicitly; the fixture's plug-in has already been unloaded.
    again.LibExit();
}

}  // namespace
}  // namespace korva::library::testing
