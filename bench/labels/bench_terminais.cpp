// Many floor terminals on one database: N korva-host processes, each reading codes picked at
// random into its label query screen (korva-host --terminal-run), and W writer processes
// recording addressing operations at a plant's pace, all for the same seconds. Prints the
// read-to-screen latencies over all terminals, the aggregate reads per second and the writes;
// with --check it also verifies that no read failed, that every session's private rows stayed its
// own and that every committed write is there exactly once, and exits 1 otherwise.
//
//   bench_terminais [DATABASE] [--boxes N] [--terminals N] [--writers N] [--seconds N] [--check]
//
// DATABASE is a plant database file (generated with N boxes when missing; the terminals log in as
// a user this program adds) or a server URI (the terminals log in with KORVA_USER_NAME,
// KORVA_DB_PASSWORD and KORVA_ROLE_PASSWORD; the writers use the URI's own login).
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <map>
#include <thread>
#include <vector>

#include "korva/data/driver.h"
#include "korva/engine/role_password.h"
#include "korva/korvadb/embedded_driver.h"
#include "korva/korvadb/korvadb.h"
#include "korva/server/server_driver.h"
#include "plant_bench.h"

namespace {

using korva::bench::Clock;
using Connection = korva::data::DriverConnection;

// Defaults for a full run. writer stays -1 in the launching process and is 0 or more only in a
// relaunched writer process.
struct TerminalOptions {
    std::string database = KORVA_BENCH_LABELS_DB;
    int64_t boxes = 1000000;
    int terminals = 16;
    int writers = 2;
    int seconds = 60;
    int writeIntervalMs = 50;
    // Passed to each korva-host as --pause-ms. 0 means reads follow each other with no pause.
    int pauseMs = 0;
    bool check = false;
    // Internal: run as writer number `writer` and write what was committed to `report`.
    int writer = -1;
    std::string report;
};

// Addressing records written by writer w take ids from here on, apart from the plant's own.
constexpr int64_t kWriterIdBase = 800000000;
// Each writer owns a range of ten million ids. Writer 0 gets 800000000 to 809999999, writer 1
// starts at 810000000, and writer 98 (the highest --writers allows) ends below 1790000000.
constexpr int64_t kWriterIdSpan = 10000000;

// Exits with code 2, apart from the 1 that --check uses for faults and the 0 of success.
[[noreturn]] void refuse(const std::string& reason) {
    std::fprintf(stderr, "bench_terminais: %s (bench_terminais --help shows the options)\n", reason.c_str());
    std::exit(2);
}

// Rejections come from positiveArgument. Accepted values are capped at 1000000, so "--seconds
// 5000000" runs for 1000000 seconds.
int positive(const std::string& option, const char* text) {
    return static_cast<int>(std::min<int64_t>(korva::bench::positiveArgument("bench_terminais", option, text), 1000000));
}

// Options may come in any order. One argument that does not start with a dash is the database, and
// a second one is refused. --writer and --report are left out of --help because main passes them
// only to the writer processes it launches.
TerminalOptions parse(int argc, char** argv) {
    TerminalOptions options;
    bool haveDatabase = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the following argument as this option's value, advancing i past it, or refuses
        // when the option is last.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                refuse(arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: bench_terminais [DATABASE] [--boxes N] [--terminals N] [--writers N] [--seconds N]\n"
                "                       [--pause-ms N] [--write-interval-ms N] [--check]\n"
                "  DATABASE      a plant database file (default %s, generated with --boxes boxes\n"
                "                when missing) or a server URI (postgresql://...)\n"
                "  --terminals N korva-host processes reading at once (default 16)\n"
                "  --writers N   processes recording addressing operations (default 2)\n"
                "  --seconds N   how long everything runs (default 60)\n"
                "  --pause-ms N  a terminal's pause between reads, the operator's pace (default 0:\n"
                "                reading flat out)\n"
                "  --write-interval-ms N  pause between a writer's operations (default 50)\n"
                "  --check       verify reads, session privacy and writes; exit 1 on any fault\n",
                KORVA_BENCH_LABELS_DB);
            std::exit(0);
        } else if (arg == "--boxes") {
            options.boxes = positive(arg, value());
        } else if (arg == "--terminals") {
            options.terminals = positive(arg, value());
        } else if (arg == "--writers") {
            // strtol reads text that is not a number as 0, which means no writers.
            options.writers = static_cast<int>(std::strtol(value(), nullptr, 10));
            if (options.writers < 0 || options.writers > 99) {
                refuse("--writers takes 0 to 99");
            }
        } else if (arg == "--seconds") {
            options.seconds = positive(arg, value());
        } else if (arg == "--write-interval-ms") {
            options.writeIntervalMs = positive(arg, value());
        } else if (arg == "--pause-ms") {
            options.pauseMs = static_cast<int>(std::strtol(value(), nullptr, 10));
            if (options.pauseMs < 0) {
                refuse("--pause-ms takes 0 or more milliseconds");
            }
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--writer") {
            options.writer = static_cast<int>(std::strtol(value(), nullptr, 10));
        } else if (arg == "--report") {
            options.report = value();
        } else if (arg.empty() || arg[0] == '-') {
            refuse("unknown option '" + arg + "'");
        } else if (haveDatabase) {
            refuse("only one database, not also '" + arg + "'");
        } else {
            options.database = arg;
            haveDatabase = true;
        }
    }
    return options;
}

// The connection writers and the checks use: the file's owner, or the URI's own login.
std::shared_ptr<Connection> ownerConnection(const std::string& database) {
    // The empty user and password leave the login to the URI itself. For a file, the connection
    // opens as its owner.
    if (korva::server::isServerUri(database)) {
        return korva::data::connect({database, "", ""});
    }
    return korva::korvadb::driverConnection(korva::korvadb::openAsOwner(database));
}

std::string randomSecret() {
    // 32 symbols, so device() % 32 picks each one equally. 24 picks give 120 bits per secret.
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device device;
    std::string secret;
    for (int i = 0; i < 24; ++i) {
        secret += kAlphabet[device() % (sizeof kAlphabet - 1)];
    }
    return secret;
}

// The terminals' login: for a file, a user of its own with fresh passwords; for a server, the
// environment's.
void provideTerminalLogin(const TerminalOptions& options) {
    // For a server, nothing is created: the three variables must already be set, because the
    // terminal processes inherit them.
    if (korva::server::isServerUri(options.database)) {
        for (const char* name : {"KORVA_USER_NAME", "KORVA_DB_PASSWORD", "KORVA_ROLE_PASSWORD"}) {
            if (!std::getenv(name)) {
                refuse(std::string("a server's terminals log in with ") + name + ", which is not set");
            }
        }
        return;
    }
    // Generates the plant database with options.boxes boxes if the file is missing, so the user
    // below is added to a set that exists.
    auto owner = korva::bench::openOrGenerate({options.database, options.boxes, 0});
    const std::string password = randomSecret();
    const std::string rolePassword = randomSecret();
    // Fresh passwords on every run. setenv with overwrite 1 replaces any earlier values, and main
    // later copies this environment into every child process.
    korva::korvadb::addUser(*owner, "TERMINAIS", password, 1);
    korva::korvadb::setRolePassword(*owner, rolePassword);
    setenv("KORVA_USER_NAME", "TERMINAIS", 1);
    setenv("KORVA_DB_PASSWORD", password.c_str(), 1);
    setenv("KORVA_ROLE_PASSWORD", rolePassword.c_str(), 1);
}

struct Box {
    std::string number;
    int64_t id;
};

// Company 1's boxes spread over the whole set (a step that is a multiple of ten would pick only
// company 2's in the plant-scale set, where every tenth box is company 2's).
std::vector<Box> sampleBoxes(Connection& connection) {
    auto count = connection.query("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA");
    // COUNT(*) always yields one row, so next() is not checked.
    count->next();
    const int64_t total = static_cast<int64_t>(count->value(0).toDouble());
    const int64_t step = std::max<int64_t>(1, total / 5000);
    auto cursor = connection.query(
        "SELECT NUMERO_CAIXA, ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA "
        "WHERE CODIGO_EMPRESA = 1 AND MOD(ID_LOTE_ENTRADA, :step) = MOD(1, :step)",
        {{"step", korva::engine::Value(step)}});
    std::vector<Box> boxes;
    while (cursor->next()) {
        boxes.push_back({cursor->value(0).toText(), static_cast<int64_t>(cursor->value(1).toDouble())});
    }
    return boxes;
}

// A writer: addressing records at a plant's pace, each committed on its own; the ids committed
// go to the report.
int runWriter(const TerminalOptions& options) {
    auto connection = ownerConnection(options.database);
    const std::vector<Box> boxes = sampleBoxes(*connection);
    // Seeding with the process id makes the writers, which run at the same time, choose different
    // boxes.
    std::mt19937 random(static_cast<unsigned>(getpid()));
    QFile report(QString::fromStdString(options.report));
    // Exits 1 before writing anything when no box was sampled or the report file cannot be
    // created. The launching process then reports that writer as ended badly.
    if (boxes.empty() || !report.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "writer %d: no boxes or no report file\n", options.writer);
        return 1;
    }
    QTextStream out(&report);
    // Ids run first, first + 1, and so on within this writer's range.
    const int64_t first = kWriterIdBase + options.writer * kWriterIdSpan;
    int64_t committed = 0;
    int failures = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(options.seconds);
    while (Clock::now() < end) {
        const Box& box = boxes[random() % boxes.size()];
        try {
            // Each insert is its own transaction. committed rises only after commit returns, so a
            // failed attempt's id is reused by the next one. That keeps the stored ids exactly
            // first to first + committed - 1, which checkWrites expects.
            connection->begin();
            connection->execute(
                "INSERT INTO KORVA_PCP.ENDERECAMENTO_CAIXA (ID_ENDERECAMENTO_CAIXA, ID_LOTE_ENTRADA, DATA, USUARIO) "
                "VALUES (:id, :box, SYSDATE, :usuario)",
                {{"id", korva::engine::Value(first + committed)},
                 {"box", korva::engine::Value(box.id)},
                 {"usuario", korva::engine::Value("GRAVADOR" + std::to_string(options.writer))}});
            connection->commit();
            ++committed;
        } catch (const std::exception& error) {
            ++failures;
            std::fprintf(stderr, "writer %d: %s\n", options.writer, error.what());
            try {
                // An error from rollback is ignored, and the loop goes on with the next insert.
                connection->rollback();
            } catch (const std::exception&) {
            }
        }
        // The pause follows failures too, so each writer makes at most 1000 / writeIntervalMs
        // attempts per second: 20 at the default 50 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(options.writeIntervalMs));
    }
    // The report is written only when the loop ends. The file is truncated when opened, so a
    // writer that dies early leaves it empty and main reads 0 committed.
    out << "committed " << committed << "\nfailures " << failures << "\n";
    // Any failed write makes the exit code 1, which main treats as the process ending badly.
    return failures == 0 ? 0 : 1;
}

// One report file, parsed: the ms, handled_ms and failure lines collect in order, first_ms keeps a
// single value (-1 when absent), and any other key goes into values.
struct Report {
    std::map<std::string, std::string> values;
    std::vector<double> millis;
    std::vector<double> handledMillis;
    double firstMillis = -1;
    std::vector<std::string> failures;
};

// Each line is split at its first space into a key and the rest. A repeated key that is not
// handled below keeps its last value. A missing file gives an empty report, which has no
// session_rows_private and firstMillis -1.
Report readReport(const QString& path) {
    Report report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return report;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString key = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (key == QLatin1String("ms")) {
            report.millis.push_back(rest.toDouble());
        } else if (key == QLatin1String("handled_ms")) {
            report.handledMillis.push_back(rest.toDouble());
        } else if (key == QLatin1String("first_ms")) {
            report.firstMillis = rest.toDouble();
        } else if (key == QLatin1String("failure")) {
            report.failures.push_back(rest.toStdString());
        } else {
            report.values[key.toStdString()] = rest.toStdString();
        }
    }
    return report;
}

// Every committed write of each writer is there exactly once, and nothing else under its ids.
bool checkWrites(Connection& connection, const std::vector<int64_t>& committed) {
    bool sound = true;
    for (std::size_t w = 0; w < committed.size(); ++w) {
        const int64_t first = kWriterIdBase + static_cast<int64_t>(w) * kWriterIdSpan;
        // NVL makes an empty range report first - 1 as its maximum, so a writer that committed 0
        // passes when no row is stored. With 3 committed, the range must hold 3 rows, 3 distinct
        // ids and a maximum of first + 2.
        auto cursor = connection.query(
            "SELECT COUNT(*), COUNT(DISTINCT ID_ENDERECAMENTO_CAIXA), NVL(MAX(ID_ENDERECAMENTO_CAIXA), :first - 1) "
            "FROM KORVA_PCP.ENDERECAMENTO_CAIXA WHERE ID_ENDERECAMENTO_CAIXA >= :first AND ID_ENDERECAMENTO_CAIXA < :last",
            {{"first", korva::engine::Value(first)}, {"last", korva::engine::Value(first + kWriterIdSpan)}});
        cursor->next();
        const auto rows = static_cast<int64_t>(cursor->value(0).toDouble());
        const auto distinct = static_cast<int64_t>(cursor->value(1).toDouble());
        const auto last = static_cast<int64_t>(cursor->value(2).toDouble());
        const bool exact = rows == committed[w] && distinct == rows && last == first + committed[w] - 1;
        std::printf("writer %zu: %lld committed, %lld stored%s\n", w, static_cast<long long>(committed[w]),
                    static_cast<long long>(rows), exact ? "" : " (MISMATCH)");
        sound = sound && exact;
    }
    return sound;
}

// Deletes the id ranges of writers 0 to writers - 1 only. Rows in the ranges of higher-numbered
// writers are kept.
void removeWrites(Connection& connection, int writers) {
    connection.execute(
        "DELETE FROM KORVA_PCP.ENDERECAMENTO_CAIXA WHERE ID_ENDERECAMENTO_CAIXA >= :first "
        "AND ID_ENDERECAMENTO_CAIXA < :last",
        {{"first", korva::engine::Value(kWriterIdBase)},
         {"last", korva::engine::Value(kWriterIdBase + writers * kWriterIdSpan)}});
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TerminalOptions options = parse(argc, argv);
    // Made absolute because every child process runs in the temporary folder, where a relative
    // path would not find the file.
    if (!korva::server::isServerUri(options.database)) {
        // The processes run in a folder of their own.
        options.database = QFileInfo(QString::fromStdString(options.database)).absoluteFilePath().toStdString();
    }
    // The same binary, relaunched by main with --writer, runs only the writer loop and exits.
    if (options.writer >= 0) {
        try {
            return runWriter(options);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "writer %d: %s\n", options.writer, error.what());
            return 1;
        }
    }
    // Must come before launching: the children copy this process's environment, including the
    // variables set there.
    provideTerminalLogin(options);
    auto owner = ownerConnection(options.database);
    removeWrites(*owner, options.writers);  // what a killed earlier run may have left
    const std::vector<Box> boxes = sampleBoxes(*owner);
    if (boxes.empty()) {
        refuse("the database holds no box of company 1");
    }
    // QTemporaryDir removes the folder, with the codes, reports and logs, when main returns.
    QTemporaryDir work;
    QFile codes(work.filePath(QStringLiteral("codes.txt")));
    if (!work.isValid() || !codes.open(QIODevice::WriteOnly | QIODevice::Text)) {
        refuse("cannot write the code list in a temporary folder");
    }
    for (const Box& box : boxes) {
        codes.write((box.number + "\n").c_str());
    }
    codes.close();

    // korva-host is expected in the same folder as this binary.
    const QString binaries = QCoreApplication::applicationDirPath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ClientName"), QStringLiteral("TERMINAL02"));
    std::vector<std::unique_ptr<QProcess>> processes;
    // start() does not wait. Every process is launched before any of them is waited for, so all
    // run for the same seconds.
    auto launch = [&](const QString& program, const QStringList& arguments, const QString& log) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(work.path());
        process->setStandardOutputFile(log);
        // stdout and stderr go to one log; stderr appends so it does not truncate what stdout
        // wrote.
        process->setStandardErrorFile(log, QIODevice::Append);
        process->start(program, arguments);
        processes.push_back(std::move(process));
    };
    const QString database = QString::fromStdString(options.database);
    const QString seconds = QString::number(options.seconds);
    std::printf("%d terminals (pause %d ms) and %d writers for %d s on %s (%zu codes)\n", options.terminals,
                options.pauseMs, options.writers, options.seconds, korva::server::isServerUri(options.database) ? "a server" : options.database.c_str(),
                boxes.size());
    for (int t = 0; t < options.terminals; ++t) {
        launch(binaries + QStringLiteral("/korva-host"),
               {QStringLiteral("--database"), database, QStringLiteral("--company"), QStringLiteral("1"),
                QStringLiteral("--terminal-run"), codes.fileName(), QStringLiteral("--seconds"), seconds,
                QStringLiteral("--pause-ms"), QString::number(options.pauseMs),
                QStringLiteral("--report"), work.filePath(QStringLiteral("terminal%1.txt").arg(t))},
               work.filePath(QStringLiteral("terminal%1.log").arg(t)));
    }
    for (int w = 0; w < options.writers; ++w) {
        launch(QCoreApplication::applicationFilePath(),
               {database, QStringLiteral("--writer"), QString::number(w), QStringLiteral("--seconds"), seconds,
                QStringLiteral("--write-interval-ms"), QString::number(options.writeIntervalMs),
                QStringLiteral("--report"), work.filePath(QStringLiteral("writer%1.txt").arg(w))},
               work.filePath(QStringLiteral("writer%1.log").arg(w)));
    }
    bool sound = true;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        QProcess& process = *processes[i];
        // Waits in launch order, allowing each process options.seconds + 120 seconds from when its
        // own wait begins. A process still running after that is killed below.
        if (!process.waitForFinished((options.seconds + 120) * 1000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            sound = false;
            std::printf("process %zu ended badly (exit %d); its log:\n", i, process.exitCode());
            // Terminals were launched first, so index i below options.terminals is terminal i and
            // the rest are writer i - options.terminals.
            const QString log = i < static_cast<std::size_t>(options.terminals)
                                    ? work.filePath(QStringLiteral("terminal%1.log").arg(i))
                                    : work.filePath(QStringLiteral("writer%1.log").arg(i - options.terminals));
            QFile file(log);
            if (file.open(QIODevice::ReadOnly)) {
                // Only the last 2000 bytes of the log are shown.
                std::printf("%s\n", file.readAll().right(2000).constData());
            }
            process.kill();
        }
    }

    std::vector<double> millis;
    std::vector<double> handledMillis;
    std::vector<double> firstMillis;
    int64_t failures = 0;
    bool privateRows = true;
    // Reads from a missing or empty report simply add nothing. A terminal's first read is kept
    // apart from its later ones.
    for (int t = 0; t < options.terminals; ++t) {
        const Report report = readReport(work.filePath(QStringLiteral("terminal%1.txt").arg(t)));
        millis.insert(millis.end(), report.millis.begin(), report.millis.end());
        handledMillis.insert(handledMillis.end(), report.handledMillis.begin(), report.handledMillis.end());
        if (report.firstMillis >= 0) {
            firstMillis.push_back(report.firstMillis);
        }
        failures += static_cast<int64_t>(report.failures.size());
        for (std::size_t f = 0; f < std::min<std::size_t>(report.failures.size(), 3); ++f) {
            std::printf("terminal %d: failed read %s\n", t, report.failures[f].c_str());
        }
        const auto found = report.values.find("session_rows_private");
        // Privacy holds only if every terminal wrote "session_rows_private yes". A terminal
        // without that line counts as a fault.
        privateRows = privateRows && found != report.values.end() && found->second == "yes";
    }
    std::vector<int64_t> committed;
    for (int w = 0; w < options.writers; ++w) {
        const Report report = readReport(work.filePath(QStringLiteral("writer%1.txt").arg(w)));
        const auto found = report.values.find("committed");
        // A writer whose report lacks "committed" counts as 0 committed.
        committed.push_back(found == report.values.end() ? 0 : std::stoll(found->second));
    }
    // Adds each terminal's first read back to the total.
    const std::size_t reads = millis.size() + firstMillis.size();
    // The rate divides by the requested seconds, not by measured time.
    std::printf("reads: %zu in %d s by %d terminals, %.0f reads per second; failed reads: %lld\n", reads,
                options.seconds, options.terminals, static_cast<double>(reads) / options.seconds,
                static_cast<long long>(failures));
    if (!firstMillis.empty()) {
        korva::bench::printLatencies("first read of each terminal's session", firstMillis, "");
    }
    if (!millis.empty()) {
        korva::bench::printLatencies("read to screen, all terminals, after the first", millis,
                                     " (targets: p99 <= 25)");
    }
    if (!handledMillis.empty()) {
        korva::bench::printLatencies("  of which until the read handling returned (the rest is painting)",
                                     handledMillis, "");
    }
    std::printf("session rows private in every terminal: %s\n", privateRows ? "yes" : "no");
    // Writes are checked before removeWrites deletes them, so a later run starts without them.
    const bool writesSound = checkWrites(*owner, committed);
    removeWrites(*owner, options.writers);
    // A run that recorded no read at all is also unsound.
    sound = sound && failures == 0 && privateRows && writesSound && reads > 0;
    // Without --check, the results are printed and the exit code is 0 even when a fault was found.
    if (options.check) {
        std::printf("%s\n", sound ? "check: sound" : "check: FAULTS (see above)");
        return sound ? 0 : 1;
    }
    return 0;
}
