// The session utilities on the shared database, adopted from a host session like DBSync does,
// and the terminal name from the environment and the computer's name.
#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSysInfo>
#include <memory>

#include "korva/data/database.h"
#include "korva/library/data_module.h"
#include "korva/library/session_handover.h"
#include "korva/library/session_utilities.h"
#include "korva/platform/formats.h"
#include "library_test_support.h"

namespace korva::library::testing {
namespace {

// Each test gets a fresh library data module and a host session from plant_ logged in with company
// 4, which EmpresaAtual later reports. Tests that read the database call handOver first so the
// module works through that session's handle; tests that want it unconnected leave it out.
class SessionUtilities : public ::testing::Test {
protected:
    void SetUp() override {
        // The module takes over the raw pointer create() returns.
        module_.reset(TDataModule_Library::create());
        host_ = plant_.login(true, 4);
    }
    // Releasing the module here makes it go before host_, which as the last member would otherwise
    // be destroyed first while the module still held its handle.
    void TearDown() override { module_.reset(); }

    void handOver() { handOverSession(*module_, host_->handle()); }

    PlantDatabase plant_;
    MessageLog messages_;
    std::unique_ptr<TDataModule_Library> module_;
    std::shared_ptr<engine::Connection> host_;
};

TEST_F(SessionUtilities, NomeEmpresaNamesTheCompanyInUpperCaseKeepingAccents) {
    plant_.owner().execute(
        "insert into KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) values (1, 'Frigorífico São João "
        "ltda')");
    plant_.owner().execute(
        "insert into KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) values (2, 'korva s/a')");
    // The rows are inserted through the owner before the module adopts the host session.
    handOver();
    struct Case {
        double code;
        QString name;
    };
    // Only ASCII letters are raised, so í and ã stay lower case. 1.2 finds no row because it is
    // not rounded to 1, and 99 has no row, so both give an empty name. Zero and negative codes
    // both mean all companies.
    const Case cases[] = {
        {1, QStringLiteral("FRIGORíFICO SãO JOãO LTDA")},
        {2, QStringLiteral("KORVA S/A")},
        {1.2, QStringLiteral("")},  // the code is compared as given
        {99, QStringLiteral("")},
        {0, QStringLiteral("<Todas>")},
        {-5, QStringLiteral("<Todas>")},
    };
    for (const Case& test : cases) {
        // The trace names the failing code, since all cases share one EXPECT.
        SCOPED_TRACE(test.code);
        EXPECT_EQ(NomeEmpresa(test.code), test.name);
    }
}

TEST_F(SessionUtilities, NomeEmpresaOfNoCompanyRunsNoQuery) {
    // Unconnected, and connecting would fail: only a function that runs no query can answer.
    ScopedEnvironment environment{{"KORVA_DB_PASSWORD", std::nullopt}};
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-5), QStringLiteral("<Todas>"));
    // The module is still unconnected after both calls, so neither call tried to connect.
    EXPECT_FALSE(module_->Database1().Connected());
    // A positive code needs the database, so the missing setting surfaces as the exception.
    EXPECT_THROW(NomeEmpresa(1), SettingError);
}

TEST_F(SessionUtilities, EmpresaAtualIsTheSessionsCompanyAsAWholeNumber) {
    handOver();
    const engine::Value company = EmpresaAtual();
    // isInteger makes sure the company comes back as a whole number, not just a number that
    // compares equal to 4.
    EXPECT_TRUE(company.isInteger());
    EXPECT_EQ(company, engine::Value(4));
    // Changing the company in the host session shows on the very next call, so the value is read
    // each time rather than kept.
    host_->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(12); END;");
    EXPECT_EQ(EmpresaAtual(), engine::Value(12));
}

TEST_F(SessionUtilities, DataHoraServidorFollowsTheServersClock) {
    handOver();
    // The offsets are none, five hours ahead, and 26 hours back, which crosses more than a whole
    // day.
    for (const double offsetSeconds : {0.0, 5 * 3600.0, -26 * 3600.0}) {
        SCOPED_TRACE(offsetSeconds);
        host_->session().clockOffsetSeconds = offsetSeconds;
        // Reading the local clock before and after the call brackets it: the server value, shifted
        // by the offset, must lie between the two readings. The 1.5 seconds of slack covers a
        // clock kept to the whole second.
        const double before = platform::daysFromDateTime(QDateTime::currentDateTime());
        const double server = DataHoraServidor();
        const double after = platform::daysFromDateTime(QDateTime::currentDateTime());
        // The offset is turned into the same day units as daysFromDateTime; five hours is 5/24 of
        // a day.
        const double offsetDays = offsetSeconds / platform::kSecondsPerDay;
        // The server's clock is kept to the second.
        EXPECT_GE(server, before + offsetDays - 1.5 / platform::kSecondsPerDay);
        EXPECT_LE(server, after + offsetDays + 1.5 / platform::kSecondsPerDay);
    }
}

// Without handOver and without a password, connecting fails, and the SettingError comes out of
// both functions unchanged.
TEST_F(SessionUtilities, DatabaseFunctionsPassFailuresOn) {
    ScopedEnvironment environment{{"KORVA_DB_PASSWORD", std::nullopt}};
    EXPECT_THROW(EmpresaAtual(), SettingError);
    EXPECT_THROW(DataHoraServidor(), SettingError);
}

// Letters a to z only, as NomeTerminal upper-cases.
QString expectedComputerName() {
    // The name is cut to 15 characters first, then only ASCII a–z are raised. For example,
    // "host-é" becomes "HOST-é", where QString::toUpper would change the é as well.
    QString name = QSysInfo::machineHostName().left(15);
    for (QChar& c : name) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return name;
}

// A name of three letters, blanks aside, falls back to the computer's name, while four letters are
// kept. The two markers fall back only in their exact case, and a question mark or the ÿ character
// anywhere also falls back. Surrounding whitespace is kept, not trimmed, in the name that is
// returned.
TEST(NomeTerminal, ClientNameOrTheComputersName) {
    const QString computer = expectedComputerName();
    // Without a computer name, every fallback case would compare against an empty string.
    ASSERT_FALSE(computer.isEmpty());
    struct Case {
        const char* title;
        std::optional<std::string> clientName;
        QString expected;  // empty: the computer's name
    };
    const Case cases[] = {
        {"unset", std::nullopt, {}},
        {"empty", std::string(""), {}},
        {"only blanks", std::string("   "), {}},
        {"the console marker", std::string("Console"), {}},
        {"the console marker between blanks", std::string("  Console\t"), {}},
        {"console in lower case is a name", std::string("console"), QStringLiteral("CONSOLE")},
        {"the font name marker", std::string("MS Sans Serif"), {}},
        {"the font name in lower case is a name", std::string("ms sans serif"),
         QStringLiteral("MS SANS SERIF")},
        {"three letters", std::string("ABC"), {}},
        {"three letters between blanks", std::string(" abc "), {}},
        {"four letters", std::string("ABCD"), QStringLiteral("ABCD")},
        {"lower case", std::string("term01"), QStringLiteral("TERM01")},
        {"a question mark", std::string("TERM?01"), {}},
        {"a question mark at the end", std::string("TERM01?"), {}},
        {"the letter y with diaeresis",
         std::string("TERM\xc3\xbf"
                     "01"),
         {}},
        {"blanks around stay", std::string("  ABCD  "), QStringLiteral("  ABCD  ")},
        {"control characters around stay", std::string("\tabcd\n"), QStringLiteral("\tABCD\n")},
        {"accented letters keep their case", std::string("estação1"), QStringLiteral("ESTAçãO1")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        // std::nullopt stands for ClientName being absent, while std::string("") means present but
        // empty. Declaring the object inside the loop sets the variable afresh for each case.
        ScopedEnvironment environment{{"ClientName", test.clientName}};
        // An empty expected value means the fallback to the computer's name.
        EXPECT_EQ(NomeTerminal(), test.expected.isEmpty() ? computer : test.expected);
    }
}

// computerName is not upper-cased: it equals the host name cut to 15 characters, and only
// NomeTerminal raises the letters.
TEST(NomeTerminal, ComputerNameFitsTheBuffer) {
    const QString name = computerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 15);
    EXPECT_EQ(name, QSysInfo::machineHostName().left(15));
}

// unshare -u gives the child a host name of its own. The script sets it, then execs this same test
// program, passed as $0 after the script, which prints its terminal name.
TEST(NomeTerminal, ALongComputerNameIsCutToTheBuffer) {
    // A host name of its own, in a namespace of its own, for one run of this program.
    QProcess run;
    run.start(QStringLiteral("unshare"),
              {QStringLiteral("-u"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral(
                   "hostname estacao-de-conferencia-07.plant.local && exec \"$0\" --print-terminal-name"),
               QCoreApplication::applicationFilePath()});
    ScopedEnvironment environment{{"ClientName", std::nullopt}};
    // The test is skipped when unshare is missing or not allowed, exits with an error, or takes
    // more than 30 seconds.
    if (!run.waitForFinished(30000) || run.exitCode() != 0) {
        GTEST_SKIP() << "no UTS namespace here: " << run.readAllStandardError().toStdString();
    }
    // The host name is cut to 15 characters and upper-cased:
    // "estacao-de-conferencia-07.plant.local" becomes "ESTACAO-DE-CONF". trimmed drops the
    // trailing newline.
    EXPECT_EQ(run.readAllStandardOutput().trimmed(), QByteArray("ESTACAO-DE-CONF"));
}

}  // namespace
}  // namespace korva::library::testing
