// korva-host as an operator or a script runs it.
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "library_test_support.h"

namespace korva::library::testing {
namespace {

// The result of one korva-host run; exitCode stays -1 when the process did not exit normally.
struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts the program with the given environment and waits up to 60 seconds. If it has not finished
// by then, it kills the program and records a test failure. Then it collects the exit code and
// both outputs.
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
    // A crashed or killed process gives -1, so it can never match an expected code of 0, 1, 2 or
    // 3.
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.out = host.readAllStandardOutput().toStdString();
    run.err = host.readAllStandardError().toStdString();
    return run;
}

class Host : public ::testing::Test {
protected:
    // The environment of an operator's session on the offscreen platform.
    QProcessEnvironment environment() const {
        // Starts from this process's environment and adds the operator's credentials, the
        // offscreen platform and the keyring set to off. The server and database variables are
        // removed, so only --database picks the file.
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
    // Every smoke run names this test's plant file; any extra options follow it.
    QStringList smoke(QStringList more = {}) const {
        return QStringList{QStringLiteral("--smoke"), QStringLiteral("--database"),
                           QString::fromStdString(plant_.file())} +
               more;
    }

    PlantDatabase plant_;
    const QString host_ = QString::fromUtf8(KORVA_HOST_FILE);
};

// Three option sets, with values given apart and joined by =, must each exit with 0, report the
// handover and show no message.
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

// Each fault has its own exit code and wording on standard error: 1 for login or database faults,
// 2 for bad arguments, 3 for no display. No password may appear in any output.
TEST_F(Host, FailuresAreNamedAndEndNonZero) {
    struct Case {
        const char* title;
        QStringList arguments;
        std::map<QString, std::optional<QString>> environment;
        int exitCode;
        std::vector<std::string> mentions;
    };
    // A path in the plant folder that is never created.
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
        {"a role password that could end its quoted name",
         {},
         {{"KORVA_ROLE_PASSWORD", QStringLiteral("X\" OR \"Y")}},
         1,
         {"may hold only letters, digits, _, $ and #"}},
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
        // A value sets the variable; std::nullopt removes it from the environment.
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

// Only the host binary is copied into an empty folder, so the plug-in it looks for beside itself
// is absent.
TEST_F(Host, APlugInMissingFromTheHostsFolderIsNamed) {
    QTemporaryDir folder;
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("korva-host"));
    ASSERT_TRUE(QFile::copy(host_, copy));
    // The permissions are copied as well, so the copy stays executable.
    QFile::setPermissions(copy, QFile::permissions(host_));
    const HostRun run = runHost(copy, smoke(), environment());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot load the plug-in korva_etiqueta"), std::string::npos) << run.err;
}

// --help must exit with 0 and print the usage line even when no display variable is set.
TEST_F(Host, HelpNeedsNoDisplay) {
    QProcessEnvironment environment = this->environment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    const HostRun run = runHost(host_, {QStringLiteral("--help")}, environment);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("korva-host [--database FILE] [--company N] [--language N] [--modeless]"),
              std::string::npos);
}

// Reads the whole file as raw bytes, used to compare a file before and after a run.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Unattended runs (the headless demo) on the demo data: every fault ends the run with a message on
// standard error and a non-zero status, and nothing waits for a click.
class HostDemo : public Host {
protected:
    // Loads the demo data into the plant before each test and checks that the temporary output
    // folder exists.
    void SetUp() override {
        korvadb::loadDemoData(plant_.owner());
        ASSERT_TRUE(output_.isValid());
    }
    // Writes the codes one per line, ending with a newline, to codes.txt in the output folder,
    // replacing any earlier list, and returns its path.
    QString script(const QStringList& codes) const {
        const QString file = QDir(output_.path()).filePath(QStringLiteral("codes.txt"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((codes.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return file;
    }
    // Options for an unattended demo run: the database, the company (1 by default), the barcode
    // list, and a shots folder inside the output folder.
    QStringList demo(const QString& scriptFile, const QString& database, int company = 1) const {
        return {QStringLiteral("--database"),    database,
                QStringLiteral("--company"),     QString::number(company),
                QStringLiteral("--demo-script"), scriptFile,
                QStringLiteral("--screenshots"), QDir(output_.path()).filePath(QStringLiteral("shots"))};
    }
    QProcessEnvironment demoEnvironment() const {
        QProcessEnvironment environment = this->environment();
        environment.insert(QStringLiteral("ClientName"), QStringLiteral("TERMINAL02"));
        return environment;
    }
    // The non-empty lines of shots/summary.txt; a missing file gives no lines, which the polling
    // loop further down relies on.
    QStringList summaryLines() const {
        QFile file(QDir(output_.path()).filePath(QStringLiteral("shots/summary.txt")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString database() const { return QString::fromStdString(plant_.file()); }

    QTemporaryDir output_;
};

// Each read gives one summary line. A known code shows a product and no alert; an unknown one
// shows the alert text.
TEST_F(HostDemo, TheSummaryRecordsWhatEachReadShowedTheAlertsText) {
    HostRun run = runHost(host_, demo(script({"1000000001", "1000000099"}), database()), demoEnvironment());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    QStringList lines = summaryLines();
    ASSERT_EQ(lines.size(), 2) << run.err;
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Produto: "))) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("alert"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("alert \"Caixa não localizada !\"")))
        << lines[1].toStdString();

    // Company 2 widens the box number by its factory code, past the end of this label.
    run = runHost(host_, demo(script({"RE1000000020"}), database(), 2), demoEnvironment());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    lines = summaryLines();
    ASSERT_EQ(lines.size(), 1) << run.err;
    EXPECT_TRUE(lines[0].contains(QStringLiteral("alert \"Código de barra inválido !\"")))
        << lines[0].toStdString();
}

TEST_F(HostDemo, ATerminalRunReportsEveryReadItsFailuresAndItsPrivateSessionRows) {
    const QString report = QDir(output_.path()).filePath(QStringLiteral("terminal.txt"));
    // A two-second terminal run over the codes; each call writes its report to the same file,
    // replacing the last one.
    auto run = [&](const QStringList& codes) {
        return runHost(host_,
                       {QStringLiteral("--database"), database(), QStringLiteral("--terminal-run"), script(codes),
                        QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--report"), report},
                       demoEnvironment());
    };
    auto reportText = [&] {
        QFile file(report);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    HostRun good = run({QStringLiteral("1000000001"), QStringLiteral("1000000005")});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    QString text = reportText();
    EXPECT_TRUE(text.contains(QStringLiteral("failures 0\n"))) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("session_rows_private yes"))) << text.left(300).toStdString();
    EXPECT_GT(text.count(QStringLiteral("\nms ")), 10) << "a read takes milliseconds: many in two seconds";
    // Each later read also tells how long its handling took before the painting: never longer.
    std::vector<double> total;
    std::vector<double> handled;
    // Pairs the ms and handled_ms lines by their order. mid skips the prefix: 3 characters for "ms
    // " and 11 for "handled_ms ".
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("ms "))) {
            total.push_back(line.mid(3).toDouble());
        } else if (line.startsWith(QStringLiteral("handled_ms "))) {
            handled.push_back(line.mid(11).toDouble());
        }
    }
    // Every ms line must have a handled_ms line, so the indexes below refer to the same read.
    ASSERT_EQ(handled.size(), total.size());
    for (std::size_t i = 0; i < total.size(); ++i) {
        EXPECT_GT(handled[i], 0.0) << i;
        EXPECT_LE(handled[i], total[i]) << i;
    }

    // An unknown code ends the run with 1, and the report names only the failing code.
    HostRun missing = run({QStringLiteral("1000000001"), QStringLiteral("1000000099")});
    EXPECT_EQ(missing.exitCode, 1) << missing.err;
    text = reportText();
    EXPECT_TRUE(text.contains(QStringLiteral("failure 1000000099: Caixa não localizada !"))) << text.left(300).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("failure 1000000001"))) << text.left(300).toStdString();

    // --terminal-run without --report is an argument error, exit code 2.
    HostRun noReport = runHost(host_, {QStringLiteral("--terminal-run"), script({QStringLiteral("1000000001")})},
                               demoEnvironment());
    EXPECT_EQ(noReport.exitCode, 2);
    EXPECT_NE(noReport.err.find("--terminal-run needs --report"), std::string::npos) << noReport.err;
}

// Start-up faults end the demo run with 1 and the cause on standard error, well within 30 seconds,
// so nothing waited for input.
TEST_F(HostDemo, AStartUpFailureEndsTheRunOnStandardError) {
    const QString script = this->script({"1000000001"});
    const QString missingScript = QDir(output_.path()).filePath(QStringLiteral("nenhum.txt"));
    struct Case {
        const char* title;
        QString script;
        std::map<QString, QString> environment;
        const char* says;
    } cases[] = {
        {"wrong password", script, {{"KORVA_DB_PASSWORD", QStringLiteral("errada")}}, "ORA-01017"},
        {"wrong role password",
         script,
         {{"KORVA_ROLE_PASSWORD", QStringLiteral("ERRADA")}},
         "role KORVA_USER"},
        {"missing script", missingScript, {}, "cannot read the barcode list"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        QProcessEnvironment environment = demoEnvironment();
        for (const auto& [name, value] : test.environment) {
            environment.insert(name, value);
        }
        QElapsedTimer clock;
        clock.start();
        const HostRun run = runHost(host_, demo(test.script, database()), environment);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(test.says), std::string::npos) << run.err;
        EXPECT_LT(clock.elapsed(), 30000) << "the run waited for somebody";
    }
}

// Another program holds a write transaction: the host and the screen keep reading (WAL); the
// handover rows live in the session's own table and wait for nobody.
TEST_F(HostDemo, ReadsGoOnWhileAnotherProgramHoldsAWriteTransaction) {
    // Opens the plant file directly and holds a write transaction open for the whole host run.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(plant_.file().c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; CREATE TABLE CADEADO (A);", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer);
    const HostRun run = runHost(host_, demo(script({"1000000001"}), database()), demoEnvironment());
    // Released only after the host has finished, so the whole run happened under the writer's
    // lock.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const QStringList lines = summaryLines();
    ASSERT_EQ(lines.size(), 1) << run.err;
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Produto: "))) << lines[0].toStdString();
}

// A program that locks the file exclusively keeps even readers out: the host waits the busy
// timeout, then says the database is busy (no login hint) and ends.
TEST_F(HostDemo, ALockedDatabaseEndsTheRunSayingItIsBusy) {
    // The checkpoint moves the WAL content into the main file and truncates the WAL, so a copy of
    // the main file alone holds all the data.
    ASSERT_EQ(
        sqlite3_exec(plant_.owner().raw(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    const std::filesystem::path locked = plant_.folder() / "trancado.db";
    std::filesystem::copy_file(plant_.file(), locked);
    sqlite3* locker = nullptr;
    // Exclusive locking mode plus an exclusive transaction keeps other connections from even
    // reading the copy.
    ASSERT_EQ(sqlite3_open(locked.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(locker, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE CADEADO (A);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(locker);
    const HostRun run = runHost(host_, demo(script({"1000000001"}), QString::fromStdString(locked.string())),
                                demoEnvironment());
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("ORA-00054"), std::string::npos) << run.err;
    // No login hint: a busy database is not a login fault.
    EXPECT_EQ(run.err.find("KORVA_USER_NAME"), std::string::npos) << run.err;
}

// The host starts on eight codes. As soon as the first summary line appears, the database file is
// overwritten with garbage while the run goes on. The host must end with 1 and still write one
// line per code. Each failed read must end with no box shown.
TEST_F(HostDemo, ADatabaseGarbledWhileTheScreenReadsEndsTheRunWithTheSummaryWritten) {
    const QStringList codes = {"1000000001", "1000000006", "1000000015", "1000000019",
                               "1000000021", "1000000002", "1000000003", "1000000004"};
    QProcess host;
    host.setProcessEnvironment(demoEnvironment());
    host.start(host_, demo(script(codes), database()));
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms until a line appears, 30 seconds pass, or the host stops.
    while (summaryLines().isEmpty() && clock.elapsed() < 30000 && host.state() != QProcess::NotRunning) {
        QThread::msleep(20);
    }
    ASSERT_EQ(summaryLines().size(), 1) << "the summary is written as the run goes";
    // Emptied in place, then garbage where the tables were.
    const auto size = std::filesystem::file_size(plant_.file());
    std::filesystem::resize_file(plant_.file(), 0);
    // Writes as many bytes as the file had, all one repeated value, into the same file the running
    // host has open.
    std::ofstream(plant_.file(), std::ios::binary | std::ios::in | std::ios::out)
        << std::string(static_cast<std::size_t>(size), '\x5a');
    if (!host.waitForFinished(60000)) {
        host.kill();
        host.waitForFinished();
        FAIL() << "korva-host hung on the garbled database";
    }
    const std::string err = host.readAllStandardError().toStdString();
    EXPECT_EQ(host.exitCode(), 1) << err;
    EXPECT_NE(err.find("failed"), std::string::npos) << err;
    const QStringList lines = summaryLines();
    // One line per code, including the reads that came after the garbling.
    EXPECT_EQ(lines.size(), codes.size()) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("error \""))) << lines.join('\n').toStdString();
    // A failed read leaves nothing of the last good box on the screen.
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("error \""))) {
            EXPECT_TRUE(line.endsWith(QStringLiteral("no box shown"))) << line.toStdString();
        }
    }
}

// korva-host on a file that is no usable plant database: one message each, no login hint where
// the login is not the fault, and the file as it was.
TEST_F(Host, EachFaultOfTheDatabaseFileHasItsOwnMessageAndTheFileIsKept) {
    // Six bad files each get their own message, exit code 1, no login hint and no missing-file
    // message. The regular files are left byte for byte as they were.
    const std::filesystem::path folder = plant_.folder();
    // Copies below take the main file alone: everything in it first.
    ASSERT_EQ(
        sqlite3_exec(plant_.owner().raw(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    const auto write = [](const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    };
    const std::filesystem::path empty = write(folder / "vazio.db", "");
    // 8192 bytes of a single repeated value, with no database structure.
    const std::filesystem::path garbage = write(folder / "lixo.db", std::string(8192, '\x7f'));
    const std::filesystem::path directory = folder / "pasta.db";
    std::filesystem::create_directory(directory);
    const std::filesystem::path other = folder / "outro.db";
    // A valid database that holds only an unrelated table.
    engine::Connection::open(other.string())->executeScript("CREATE TABLE T (A NUMBER)");
    const std::filesystem::path newer = folder / "nova.db";
    std::filesystem::copy_file(plant_.file(), newer);
    {
        auto owner = korvadb::openAsOwner(newer.string());
        // Records schema version 99 in the copy, the version the host's message must name.
        owner->execute("INSERT INTO KORVA.VERSAO_ESQUEMA (VERSAO, DATA_APLICACAO) VALUES (99, SYSDATE)");
        owner->close();
    }
    const std::filesystem::path truncated = folder / "cortado.db";
    {
        const std::string whole = fileBytes(plant_.file());
        // Only the first 8192 bytes of the plant file.
        write(truncated, whole.substr(0, 8192));
    }
    struct Case {
        std::filesystem::path file;
        const char* says;
    } cases[] = {
        {empty, "is empty"},          {garbage, "cannot read the database file"},
        {directory, "is a folder"},   {other, "holds no plant database"},
        {newer, "schema version 99"}, {truncated, "korva-host: "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file.filename().string());
        // A folder has no bytes to compare, so only its messages are checked.
        const bool isFile = std::filesystem::is_regular_file(test.file);
        const std::string before = isFile ? fileBytes(test.file) : std::string();
        const HostRun run = runHost(host_,
                                    {QStringLiteral("--smoke"), QStringLiteral("--database"),
                                     QString::fromStdString(test.file.string())},
                                    environment());
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(test.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("KORVA_USER_NAME"), std::string::npos) << "not a login fault: " << run.err;
        EXPECT_EQ(run.err.find("does not exist"), std::string::npos) << run.err;
        if (isFile) {
            EXPECT_EQ(fileBytes(test.file), before) << "the file was changed";
        }
    }
}

// The session handover lives in the session's own table: a file nobody may write serves the
// host as it is, and stays as it was.
TEST_F(Host, AReadOnlyDatabaseFileServesTheSessionUnchanged) {
    // The checkpoint again, so the copied main file holds all the data.
    ASSERT_EQ(
        sqlite3_exec(plant_.owner().raw(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    const std::filesystem::path readOnly = plant_.folder() / "somente-leitura.db";
    std::filesystem::copy_file(plant_.file(), readOnly);
    // 0444 gives read permission to everyone and write permission to no one.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string before = fileBytes(readOnly);
    const HostRun run = runHost(
        host_,
        {QStringLiteral("--smoke"), QStringLiteral("--database"), QString::fromStdString(readOnly.string())},
        environment());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("session handed over"), std::string::npos) << run.out;
    // Identical bytes show the host wrote nothing to the file while handing the session over.
    EXPECT_EQ(fileBytes(readOnly), before) << "the read-only file was changed";
}

}  // namespace
}  // namespace korva::library::testing
