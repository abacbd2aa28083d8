// The library's own connection to a server holding the plant: the login from the settings, the
// after-connect set-up (role by its password, NLS, company) and the session utilities, as on a
// database file.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <random>

#include "korva/data/database.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/server_plant.h"
#include "korva/library/data_module.h"
#include "korva/library/session_utilities.h"
#include "korva/platform/formats.h"
#include "library_test_support.h"
#include "server_test_support.h"

namespace korva::library::testing {
namespace {

// A login of its own for each test: logins belong to the whole server, which other tests share.
std::string serverLogin() {
    // Runs the library against a scratch server database instead of a plant file.
    // ServerOwnConnection creates a fresh login, the schema and a company row, points the KORVA_
    // variables at the server, and then loads the plug-in. ServerHost starts korva-host as a child
    // process twice, on the server and on a PlantDatabase file with the same demo data and script
    // of codes. It then compares the summaries the two runs write.
    std::random_device random;
    // The suffix is 0 to 999999, giving names like kUser followed by _123456.
    return std::string(kUser) + "_" + std::to_string(random() % 1000000);
}

class ServerOwnConnection : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder already given in the environment is kept; otherwise the build's server folder
        // is set before the scratch database starts.
        if (std::getenv("KORVA_TEST_SERVER_DIR") == nullptr)
            setenv("KORVA_TEST_SERVER_DIR", KORVA_TEST_SERVER_FOLDER, 0);
        database_ = std::make_unique<server::testing::ScratchDatabase>();
        ASSERT_TRUE(database_->available());
        // The owner connects with empty credentials and creates the login with its password, role
        // password and default company, plus a company 42 row with accented letters.
        auto owner = data::connect({database_->uri(), "", ""});
        korvadb::create(*owner, {user_, kPassword, kRolePassword, kUserDefaultCompany});
        owner->execute("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (42, :nome)",
                       {{"nome", "Frigorífico São João ltda"}});
        owner->close();
        // The plug-in reads its login from these variables, so they are set before it loads; with
        // the keyring off only the environment is read.
        environment_.set("KORVA_SERVER_NAME", database_->uri());
        environment_.set("KORVA_USER_NAME", user_);
        environment_.set("KORVA_DB_PASSWORD", std::string(kPassword));
        environment_.set("KORVA_ROLE_PASSWORD", std::string(kRolePassword));
        environment_.set("KORVA_KEYRING", std::string("off"));
        plugin_ = std::make_unique<LoadedPlugin>();
        ASSERT_NE(DataModule_Library, nullptr);
    }
    void TearDown() override {
        // The plug-in goes first, closing its connection before the scratch database is destroyed.
        plugin_.reset();
        database_.reset();
    }

    data::TDatabase& database1() { return DataModule_Library->Database1(); }
    // A value read on Database1's session past the library.
    engine::Value sessionValue(const std::string& sql) {
        // Runs on the library's own session, so values set by the after-connect steps are visible;
        // an empty result gives a null Value.
        auto cursor = database1().Connection()->query(sql);
        return cursor->next() ? cursor->value(0) : engine::Value();
    }

    const std::string user_ = serverLogin();
    std::unique_ptr<server::testing::ScratchDatabase> database_;
    ScopedEnvironment environment_;
    MessageLog messages_;
    std::unique_ptr<LoadedPlugin> plugin_;
};

TEST_F(ServerOwnConnection, AQueryBeforeDBSyncLogsInToTheServerAndSetsTheSessionUp) {
    EXPECT_EQ(EmpresaAtual(), engine::Value(1));  // the list's DEFAULT COMPANY, not the login's 3
    ASSERT_TRUE(database1().Connected());
    // The same library code, now on the server's driver.
    EXPECT_EQ(database1().Connection()->driverName(), "postgresql");
    EXPECT_EQ(sessionValue("SELECT current_setting('korva.date_format') FROM DUAL"),
              engine::Value("DD/MM/YYYY HH24:MI:SS"));
    // The role opens the plant: accented letters keep their case.
    EXPECT_EQ(NomeEmpresa(42), QStringLiteral("FRIGORíFICO SãO JOãO LTDA"));
    // A company absent from the table gives an empty name, not an error.
    EXPECT_EQ(NomeEmpresa(7), QString());
    const double before = platform::daysFromDateTime(QDateTime::currentDateTime());
    const double server = DataHoraServidor();
    const double after = platform::daysFromDateTime(QDateTime::currentDateTime());
    // The server clock must fall within 1.5 seconds, expressed in days, of the local times read
    // before and after.
    EXPECT_GE(server, before - 1.5 / platform::kSecondsPerDay);
    EXPECT_LE(server, after + 1.5 / platform::kSecondsPerDay);
    DataModule_Library->SetEmpresa(2);
    EXPECT_EQ(EmpresaAtual(), engine::Value(2));
    EXPECT_EQ(messages_.texts(), "");
}

TEST_F(ServerOwnConnection, AWrongRolePasswordStopsTheSetUpAndKeepsTheConnection) {
    ScopedEnvironment environment{{"KORVA_ROLE_PASSWORD", std::string("WRONGPASSWORD")}};
    try {
        EmpresaAtual();
        ADD_FAILURE() << "the set-up did not fail";
    } catch (const engine::Error& error) {
        // The engine's own error code comes through unchanged.
        EXPECT_EQ(error.code(), engine::kRoleNotGranted) << error.what();
        EXPECT_EQ(std::string(error.what()).find("WRONGPASSWORD"), std::string::npos) << error.what();
    }
    ASSERT_TRUE(database1().Connected());
    // Neither the NLS nor the company step ran, and the plant stays closed.
    EXPECT_EQ(sessionValue("SELECT KORVA.PKG_KORVA.Get_Empresa FROM DUAL").toDouble(), kUserDefaultCompany);
    // The date still shows in the format from before the NLS step, so that step did not run.
    EXPECT_EQ(sessionValue("SELECT 'Em ' || TO_DATE('05/01/2024 08:30', 'DD/MM/YYYY HH24:MI') FROM DUAL"),
              engine::Value("Em 05-JAN-24"));
    // Without the role the plant table cannot be read, so the query throws.
    EXPECT_THROW(NomeEmpresa(42), engine::Error);
}

}  // namespace
}  // namespace korva::library::testing

namespace korva::library::testing {
namespace {

// Exit code, -1 after a crash or kill, and the captured output of one korva-host run.
struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// korva-host on a server holding the demo plant, against the same host on a file: the label
// screen reads the same boxes the same way.
class ServerHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("KORVA_TEST_SERVER_DIR") == nullptr)
            setenv("KORVA_TEST_SERVER_DIR", KORVA_TEST_SERVER_FOLDER, 0);
        database_ = std::make_unique<server::testing::ScratchDatabase>();
        ASSERT_TRUE(database_->available());
        auto owner = data::connect({database_->uri(), "", ""});
        korvadb::create(*owner, {user_, kPassword, kRolePassword, kUserDefaultCompany});
        korvadb::loadDemoData(*owner);
        owner->close();
        // Both databases get the same demo data, so the two runs can be compared line for line.
        korvadb::loadDemoData(plant_.owner());
        ASSERT_TRUE(output_.isValid());
    }

    // Writes the codes one per line into codes.txt and starts korva-host on the given database
    // with company 1, that script and a screenshots folder. It waits up to 60 seconds.
    HostRun run(const QString& database, const QString& user, const QStringList& codes, const QString& folder,
                const QString& rolePassword = QString::fromLatin1(kRolePassword)) {
        QDir().mkpath(folder);
        const QString script = QDir(folder).filePath(QStringLiteral("codes.txt"));
        QFile out(script);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((codes.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        out.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KORVA_USER_NAME"), user);
        environment.insert(QStringLiteral("KORVA_DB_PASSWORD"), QString::fromLatin1(kPassword));
        environment.insert(QStringLiteral("KORVA_ROLE_PASSWORD"), rolePassword);
        environment.insert(QStringLiteral("KORVA_KEYRING"), QStringLiteral("off"));
        // A fixed ClientName gives both runs the same terminal name.
        environment.insert(QStringLiteral("ClientName"), QStringLiteral("TERMINAL02"));
        // Removing these leaves --database as the only choice of connection.
        environment.remove(QStringLiteral("KORVA_SERVER_NAME"));
        environment.remove(QStringLiteral("KORVA_DATABASE"));
        QProcess host;
        host.setProcessEnvironment(environment);
        host.start(QString::fromUtf8(KORVA_HOST_FILE),
                   {QStringLiteral("--database"), database, QStringLiteral("--company"), QStringLiteral("1"),
                    QStringLiteral("--demo-script"), script, QStringLiteral("--screenshots"),
                    QDir(folder).filePath(QStringLiteral("shots"))});
        HostRun result;
        // A run past 60 seconds is killed and counts as a failure; the output it wrote is still
        // collected below.
        if (!host.waitForFinished(60000)) {
            host.kill();
            host.waitForFinished();
            ADD_FAILURE() << "korva-host did not finish";
        }
        // A crash or kill gives -1, so only a normal exit can give 0.
        result.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        result.out = host.readAllStandardOutput().toStdString();
        result.err = host.readAllStandardError().toStdString();
        return result;
    }

    // One non-empty line per code scanned; a missing file gives an empty list, which the size
    // check reports.
    static QStringList summary(const QString& folder) {
        QFile file(QDir(folder).filePath(QStringLiteral("shots/summary.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    const std::string user_ = serverLogin();
    std::unique_ptr<server::testing::ScratchDatabase> database_;
    PlantDatabase plant_;
    QTemporaryDir output_;
};

TEST_F(ServerHost, TheLabelScreenReadsTheSameBoxesFromTheServerAsFromAFile) {
    const QStringList codes = {QStringLiteral("1000000001"),
                               QStringLiteral("20020115032401845203371000000001000114052437"),
                               QStringLiteral("1000000006"), QStringLiteral("1000000015"),
                               QStringLiteral("1000000019"), QStringLiteral("1000000021"),
                               QStringLiteral("1000000099"), QStringLiteral("12345678901")};
    const QString onServer = QDir(output_.path()).filePath(QStringLiteral("server"));
    const QString onFile = QDir(output_.path()).filePath(QStringLiteral("file"));
    const HostRun server = run(QString::fromStdString(database_->uri()), QString::fromStdString(user_), codes, onServer);
    ASSERT_EQ(server.exitCode, 0) << server.err;
    // The file run uses kUser, the login PlantDatabase holds, while the server run uses this
    // test's own login.
    const HostRun file = run(QString::fromStdString(plant_.file()), QString::fromLatin1(kUser), codes, onFile);
    ASSERT_EQ(file.exitCode, 0) << file.err;
    const QStringList expected = summary(onFile);
    ASSERT_EQ(expected.size(), codes.size()) << file.err;
    // The file run's summary is the expected result; its first line must name a product, so an
    // empty screen cannot match by chance.
    EXPECT_TRUE(expected[0].contains(QStringLiteral("Produto: "))) << expected[0].toStdString();
    EXPECT_EQ(summary(onServer), expected);
}

// A refused role fails the host with an error naming the role and the engine's code, but never the
// password given.
TEST_F(ServerHost, AWrongRolePasswordIsNamedWithoutShowingIt) {
    const QString folder = QDir(output_.path()).filePath(QStringLiteral("refused"));
    const HostRun refused = run(QString::fromStdString(database_->uri()), QString::fromStdString(user_),
                                {QStringLiteral("1000000001")}, folder,
                                QStringLiteral("WRONGROLEPASSWORD"));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("cannot enable the role KORVA_USER"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("ORA-01924"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("WRONGROLEPASSWORD"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace korva::library::testing
