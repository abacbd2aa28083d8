/*
 * Gathers the helpers a label benchmark calls in turn. parse turns argv into Options, and
 * openOrGenerate opens that database or first builds it with Options::boxes boxes. companyOneCodes
 * then draws Options::reads box codes. residentKiB, percentile, printLatencies and printMemory
 * turn the measured reads into printed lines. Options is the only state passed between them; no
 * function keeps state across calls, and all are inline so several benchmark sources can include
 * the header.
 */
#pragma once
// What the label screen benchmarks share: the command line, the plant-scale database (generated
// once into the build folder), memory and percentiles.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"

#include <QString>

namespace korva::bench {

using Clock = std::chrono::steady_clock;

// Defaults for options the command line leaves out: boxes matters only when the database has to be
// generated, and reads sets how many codes companyOneCodes returns.
struct Options {
    std::string database = KORVA_BENCH_LABELS_DB;
    int64_t boxes = 1000000;
    int reads = 3000;
};

// Exit status 2 sets a bad command line apart from the 0 that --help exits with; since it never
// returns, callers need no value after it.
[[noreturn]] inline void refuseArguments(const char* program, const std::string& reason) {
    std::fprintf(stderr, "%s: %s (%s --help shows the options)\n", program, reason.c_str(), program);
    std::exit(2);
}

// The text is accepted only if strtoll consumed all of it and the value is above 0: for "12x" end
// stops at 'x', an empty text fails the first test, and "-3" or "0" fail the last.
inline int64_t positiveArgument(const char* program, const std::string& option, const char* text) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value <= 0) {
        refuseArguments(program, option + " needs a whole number above 0, not '" + text + "'");
    }
    return value;
}

// The command line: [DATABASE] [--boxes N] [--reads N]; --help prints the usage and exits, and
// an unknown option is refused (it is never taken for a database to generate).
inline Options parse(int argc, char** argv) {
    // Keeps only the last path part for messages, e.g. "./build/bench_x" becomes "bench_x"; with
    // no argv[0] it is "bench".
    const char* program = argc > 0 ? argv[0] : "bench";
    if (const char* slash = std::strrchr(program, '/')) {
        program = slash + 1;
    }
    Options options;
    bool haveDatabase = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and moves i past it so the loop does not
        // read it again; an option in last place has no value and is refused.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                refuseArguments(program, arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: %s [DATABASE] [--boxes N] [--reads N]\n"
                "  DATABASE   the plant-scale database (default %s), generated once when missing\n"
                "  --boxes N  boxes of the database it generates (default %lld)\n"
                "  --reads N  reads measured\n",
                program, KORVA_BENCH_LABELS_DB, static_cast<long long>(Options{}.boxes));
            std::exit(0);
        } else if (arg == "--boxes") {
            options.boxes = positiveArgument(program, arg, value());
        } else if (arg == "--reads") {
            // Capped so the int64 result fits the int field, e.g. --reads 5000000000 becomes
            // 100000000.
            options.reads =
                static_cast<int>(std::min<int64_t>(positiveArgument(program, arg, value()), 100000000));
        } else if (arg == "--database") {
            const std::string database = value();
            // A value starting with '-' is taken as a misplaced option, as in "--database
            // --boxes", not as a file name.
            if (database.empty() || database[0] == '-') {
                refuseArguments(program, "--database needs a file name, not '" + database + "'");
            }
            options.database = database;
            haveDatabase = true;
        } else if (arg.empty() || arg[0] == '-') {
            refuseArguments(program, "unknown option '" + arg + "'");
        } else if (haveDatabase) {
            refuseArguments(program, "only one database, not also '" + arg + "'");
        } else {
            options.database = arg;
            haveDatabase = true;
        }
    }
    return options;
}

// Resident memory of the process, in KiB.
inline long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    // The second field of statm is resident pages, scaled to KiB by the page size, e.g. 2500 pages
    // of 4096 bytes give 10000 KiB; if the file cannot be read, the result is 0.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Only the file's existence is checked, so an existing database is opened whatever --boxes says,
// and generation happens just once per file.
inline std::shared_ptr<korva::engine::Connection> openOrGenerate(const Options& options) {
    namespace fs = std::filesystem;
    if (fs::exists(options.database)) {
        return korva::korvadb::openAsOwner(options.database);
    }
    std::fprintf(stderr, "generating %s with %lld boxes (once)...\n", options.database.c_str(),
                 static_cast<long long>(options.boxes));
    korva::korvadb::Credentials credentials;
    credentials.user = "OPERADOR";
    credentials.password = "bench-only-password";
    credentials.rolePassword = "BENCH_ONLY_ROLE_PASSWORD";
    const auto start = Clock::now();
    auto owner = korva::korvadb::create(options.database, credentials);
    korva::korvadb::PlantOptions plant;
    plant.boxes = options.boxes;
    korva::korvadb::loadPlantData(*owner, plant);
    std::fprintf(stderr, "generated in %.0f s\n",
                 std::chrono::duration<double>(Clock::now() - start).count());
    return owner;
}

// Sorts a copy, so the caller's order is kept, and picks the value at p·(n−1) rounded half up: p
// 0.99 over 101 values gives index 99, over 11 values 10.4, so index 10. At least one value is
// needed; printLatencies checks this.
inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    // The clamp keeps p of 1.0 or more on the last sorted value.
    return values[std::min(index, values.size() - 1)];
}

// One line of latency figures, with the targets when given.
inline void printLatencies(const char* what, const std::vector<double>& millis, const char* targets = "") {
    // No samples means no line, since percentile needs at least one value.
    if (millis.empty()) {
        return;
    }
    // Each percentile call sorts its own copy, so one line costs four sorts; max is percentile
    // 1.0, the largest value.
    std::printf("%s: median %.3f ms, p90 %.3f ms, p99 %.3f ms, max %.3f ms%s\n", what,
                percentile(millis, 0.5), percentile(millis, 0.9), percentile(millis, 0.99),
                percentile(millis, 1.0), targets);
}

inline void printMemory(long beforeKiB, long afterKiB) {
    std::printf("resident memory: %ld KiB after warm-up, %ld KiB after the reads (%+ld KiB)\n", beforeKiB,
                afterKiB, afterKiB - beforeKiB);
}

// Codes of company 1's boxes (every tenth box is company 2's), spread over the whole set; the
// same every run.
inline std::vector<QString> companyOneCodes(const Options& options) {
    // Seed 7 makes every run draw the same codes, so runs can be compared.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> pick(1, options.boxes);
    std::vector<QString> codes;
    while (static_cast<int>(codes.size()) < options.reads) {
        const int64_t index = pick(random);
        // Multiples of ten are drawn again rather than kept, so about ten draws yield nine codes;
        // repeated boxes are kept.
        if (index % 10 != 0) {
            codes.push_back(QString::fromStdString(korva::korvadb::plantBoxNumber(index)));
        }
    }
    return codes;
}

}  // namespace korva::bench
