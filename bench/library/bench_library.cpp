// Loading the plug-in (its start-up runs inside the load) and DBSync on the embedded database.
//
//   bench_library [--loads N] [--processes N] [--syncs N]
//
// "first load" is measured in fresh processes (the plug-in's libraries are read from the page
// cache, Qt is already up, as in the host); "reload" is a load after LibExit and unload in the
// same process; "DBSync" hands over four parameter rows each time.
#include <QApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "korva/engine/connection.h"
#include "korva/etiqueta/exports.h"
#include "korva/korvadb/korvadb.h"

namespace {

namespace engine = korva::engine;

// Login for the throwaway database dbSyncs creates; the role password is the one its SET ROLE
// statement presents.
const char* const kUser = "BENCH";
const char* const kPassword = "bench-login-password";
const char* const kRolePassword = "BENCHROLEPASSWORD0123456789AB";

struct Figures {
    double median;
    double p99;
    double max;
};

// Sorts a copy and picks the value at fraction·(n−1) rounded half up: over 200 samples the median
// is index 100 (99.5 rounded) and p99 is index 197 (197.51). max is the last sorted value. It
// needs at least one sample.
Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double fraction) {
        const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
        return samples[std::min(index, samples.size() - 1)];
    };
    return {at(0.5), at(0.99), samples.back()};
}

void report(const char* what, const std::vector<double>& samples) {
    const Figures f = figures(samples);
    std::printf("%-28s n=%-5zu median %8.3f ms   p99 %8.3f ms   max %8.3f ms\n", what, samples.size(),
                f.median, f.p99, f.max);
}

double milliseconds(const QElapsedTimer& timer) {
    // nsecsElapsed keeps the sub-millisecond part that QElapsedTimer::elapsed would drop.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Loads, tears down and unloads once; returns the load's time.
double timedLoad() {
    QLibrary plugin(QString::fromUtf8(KORVA_PLUGIN_FILE));
    QElapsedTimer timer;
    // Only plugin.load() is inside the timed span, and per the file header it includes the
    // plug-in's start-up; LibExit and unload come after the figure is taken.
    timer.start();
    if (!plugin.load()) {
        std::fprintf(stderr, "bench_library: %s\n", plugin.errorString().toUtf8().constData());
        // A failed load ends the whole bench with status 1 rather than recording a time.
        std::exit(1);
    }
    const double elapsed = milliseconds(timer);
    // LibExit runs before unload, so the next timedLoad finds the plug-in fully torn down.
    reinterpret_cast<KorvaLibExit>(plugin.resolve("LibExit"))();
    plugin.unload();
    return elapsed;
}

std::vector<double> firstLoads(int processes, const QString& self) {
    std::vector<double> samples;
    for (int i = 0; i < processes; ++i) {
        QProcess child;
        child.start(self, {QStringLiteral("--one-load")});
        child.waitForFinished(60000);
        samples.push_back(child.readAllStandardOutput().trimmed().toDouble());
    }
    return samples;
}

// Each handover row goes into korva.korva_session named "*BDE*" plus the given name, with its
// value in c_value and its order in n_value.
void insertRow(engine::Connection& host, const char* name, const std::string& value, int position) {
    host.execute("insert into korva.korva_session (name, c_value, n_value) values (:name, :value, :position)",
                 engine::Params{{"name", engine::Value(std::string("*BDE*") + name)},
                                {"value", engine::Value(value)},
                                {"position", engine::Value(position)}});
}

int rowsLeft(engine::Connection& host) {
    auto cursor = host.query("select count(*) from korva.korva_session");
    // -1 when the count query yields no row, which the caller treats as rows left over.
    return cursor->next() ? static_cast<int>(cursor->value(0).toDouble()) : -1;
}

// Builds a fresh database in a temporary folder, removed when folder goes out of scope, and logs
// in with role and NLS set. It then loads the plug-in once and times count DBSync calls on it.
std::vector<double> dbSyncs(int count) {
    QTemporaryDir folder;
    const std::string file = folder.filePath(QStringLiteral("plant.db")).toStdString();
    // The connection create returns is closed at once; the timed calls go through the separate
    // login below.
    korva::korvadb::create(file, {kUser, kPassword, kRolePassword, 1})->close();
    auto host = korva::korvadb::login(file, kUser, kPassword);
    host->execute(std::string("SET ROLE KORVA_USER IDENTIFIED BY \"") + kRolePassword + "\"");
    host->execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");

    QLibrary plugin(QString::fromUtf8(KORVA_PLUGIN_FILE));
    if (!plugin.load()) {
        std::fprintf(stderr, "bench_library: %s\n", plugin.errorString().toUtf8().constData());
        std::exit(1);
    }
    auto dbSync = reinterpret_cast<KorvaDBSync>(plugin.resolve("DBSync"));
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        insertRow(*host, "SERVER NAME", file, 1);
        insertRow(*host, "USER NAME", kUser, 2);
        insertRow(*host, "DEFAULT COMPANY", "1", 3);
        // LANGUAGE cycles through 1, 2 and 3 with i, e.g. i = 4 gives 2, so consecutive calls do
        // not hand over identical rows.
        insertRow(*host, "LANGUAGE", std::to_string(1 + i % 3), 4);
        QElapsedTimer timer;
        timer.start();
        // Only this call is timed; inserting the four rows before it and counting what is left
        // after it are outside the figure.
        dbSync(0, static_cast<int32_t>(host->handle()), 0);
        samples.push_back(milliseconds(timer));
        // Each call must take all four rows away. Rows left behind would pile up and change what
        // later calls see, so the bench stops with status 1.
        if (rowsLeft(*host) != 0) {
            std::fprintf(stderr, "bench_library: DBSync left its handover rows\n");
            std::exit(1);
        }
    }
    reinterpret_cast<KorvaLibExit>(plugin.resolve("LibExit"))();
    plugin.unload();
    host->close();
    return samples;
}

int option(const QStringList& arguments, const QString& name, int fallback) {
    const qsizetype at = arguments.indexOf(name);
    // Reads the value after the first occurrence of name, or uses fallback when the option is
    // absent or last; a non-number gives 0 through toInt.
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform, so no display is needed; the --one-load
    // children inherit this environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Set for this process and, through the environment, for every --one-load child.
    qputenv("KORVA_KEYRING", "off");
    // Arguments are checked before QApplication exists: value options skip their value, --one-load
    // is let through as the child's flag, and anything else exits 2. The values are read later by
    // option.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: bench_library [--processes N] [--loads N] [--syncs N]\n"
                "  --processes N  first loads, each in a process of its own (default 30)\n"
                "  --loads N      reloads in this process (default 200)\n"
                "  --syncs N      DBSync calls (default 1000)\n");
            return 0;
        }
        const bool takesValue = arg == "--processes" || arg == "--loads" || arg == "--syncs";
        // An option with no value after it falls through to the unknown-argument branch.
        if (takesValue && i + 1 < argc) {
            ++i;
        } else if (arg != "--one-load") {
            std::fprintf(stderr,
                         "bench_library: unknown argument '%s' (bench_library --help shows the options)\n",
                         arg.c_str());
            return 2;
        }
    }
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // Child mode prints one load time for firstLoads to parse and returns without running the
    // rest.
    if (arguments.contains(QStringLiteral("--one-load"))) {
        std::printf("%.6f\n", timedLoad());
        return 0;
    }
    report("first load + start-up", firstLoads(option(arguments, QStringLiteral("--processes"), 30),
                                               QApplication::applicationFilePath()));
    std::vector<double> reloads;
    // These run in the parent after all children have finished; the parent has not loaded the
    // plug-in before this loop.
    for (int i = 0, n = option(arguments, QStringLiteral("--loads"), 200); i < n; ++i) {
        reloads.push_back(timedLoad());
    }
    report("reload + start-up", reloads);
    report("DBSync (4 rows)", dbSyncs(option(arguments, QStringLiteral("--syncs"), 1000)));
    return 0;
}
