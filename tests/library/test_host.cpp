// korva-host as an operator or a script runs it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "library_test_support.h"

namespace korva::library::testing {
namespace {

struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

HostRun runHost(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment) {
    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(program, arguments);
    HostRun run;
    if (!host.waitForFinished(60000)) {
        host.kill();
        host.waitForFinished();
        ADD_FAILURE() << "korva-host did not finish";
    }
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.out = host.readAllStandardOutput().toStdString();
    run.err = host.readAllStandardError().toStdString();
    return run;
}

class Host : public ::testing::Test {
protected:
    // The environment of an operator's session on the offscreen platform.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KORVA_USER_NAME"), QString::fromLatin1(kUser));
        environment.insert(QStringLiteral("KORVA_DB_PASSWORD"), QString::fromLatin1(kPassword));
        environment.insert(QStringLiteral("KORVA_ROLE_PASSWORD"), QString::fromLatin1(kRolePassword));
        environment.insert(QStringLiteral("KORVA_KEYRING"), QStringLiteral("off"));
        environment.remove(QStringLiteral("KORVA_SERVER_NAME"));
        environment.remove(QStringLiteral("KORVA_DATABASE"));
        return environment;
    }
    QStringList smoke(QStringList more = {}) const {
        return QStringList{QStringLiteral("--smoke"), QStringLiteral("--database"),
                           QString::fromStdString(plant_.file())} +
               more;
    }

    PlantDatabase plant_;
    const QString host_ = QString::fromUtf8(KORVA_HOST_FILE);
};

TEST_F(Host, SmokeLoadsHandsOverAndTearsDown) {
    const QStringList variants[] = {
        {},
        {QStringLiteral("--company"), QStringLiteral("2"), QStringLiteral("--language"), QStringLiteral("3")},
        {QStringLiteral("--company=5"), QStringLiteral("--language=2"), QStringLiteral("--modeless")},
    };
    for (const QStringList& more : variants) {
        SCOPED_TRACE(more.join(' ').toStdString());
        const HostRun run = runHost(host_, smoke(more), environment());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("session handed over"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("message shown"), std::string::npos) << run.err;
    }
}

TEST_F(Host, FailuresAreNamedAndEndNonZero) {
    struct Case {
        const char* title;
        QStringList arguments;
        std::map<QString, std::optional<QString>> environment;
        int exitCode;
        std::vector<std::string> mentions;
    };
    const QString missing = QString::fromStdString((plant_.folder() / "missing.db").string());
    const Case cases[] = {
        {"wrong password",
         {},
         {{"KORVA_DB_PASSWORD", QStringLiteral("wrong")}},
         1,
         {"cannot log in", "ORA-01017", "KORVA_DB_PASSWORD"}},
        {"no password", {}, {{"KORVA_DB_PASSWORD", std::nullopt}}, 1, {"KORVA_DB_PASSWORD", "keyring"}},
        {"unknown user",
         {},
         {{"KORVA_USER_NAME", QStringLiteral("NINGUEM")}},
         1,
         {"as NINGUEM", "ORA-01017"}},
        {"wrong role password",
         {},
         {{"KORVA_ROLE_PASSWORD", QStringLiteral("WRONG")}},
         1,
         {"role KORVA_USER", "KORVA_ROLE_PASSWORD"}},
        {"no database file",
         {QStringLiteral("--database"), missing},
         {},
         1,
         {"does not exist", "korva-demo-db"}},
        {"an unknown option", {QStringLiteral("--bogus")}, {}, 2, {"unknown argument \"--bogus\"", "Usage:"}},
        {"a company that is no number",
         {QStringLiteral("--company"), QStringLiteral("abc")},
         {},
         2,
         {"--company takes a whole number"}},
        {"no display",
         {},
         {{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
         3,
         {"no display", "xvfb-run"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        QProcessEnvironment environment = this->environment();
        for (const auto& [name, value] : test.environment) {
            if (value) {
                environment.insert(name, *value);
            } else {
                environment.remove(name);
            }
        }
        const HostRun run = runHost(host_, smoke(test.arguments), environment);
        EXPECT_EQ(run.exitCode, test.exitCode) << run.err;
        for (const std::string& mention : test.mentions) {
            EXPECT_NE(run.err.find(mention), std::string::npos) << run.err;
        }
        // No secret reaches the output.
        EXPECT_EQ(run.err.find(kPassword), std::string::npos);
        EXPECT_EQ(run.err.find(kRolePassword), std::string::npos);
    }
}

TEST_F(Host, APlugInMissingFromTheHostsFolderIsNamed) {
    QTemporaryDir folder;
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("korva-host"));
    ASSERT_TRUE(QFile::copy(host_, copy));
    QFile::setPermissions(copy, QFile::permissions(host_));
    const HostRun run = runHost(copy, smoke(), environment());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot load the plug-in korva_etiqueta"), std::string::npos) << run.err;
}

TEST_F(Host, HelpNeedsNoDisplay) {
    QProcessEnvironment environment = this->environment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    const HostRun run = runHost(host_, {QStringLiteral("--help")}, environment);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("korva-host [--database FILE] [--company N] [--language N] [--modeless]"),
              std::string::npos);
}

}  // namespace
}  // namespace korva::library::testing
