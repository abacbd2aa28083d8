// Long statements through the engine, and the cost of declared sizes on writes.
//
//   bench_long_statements [--repeat N] [--rows N]
//
// 1. For 1,000, 10,000 and 100,000 terms of a || chain, of an AND condition, and for 100, 1,000
//    and 10,000 UNION ALL members: the median time to translate the statement (caches cleared
//    before each run) and to run it, and the translation time per term, which stays flat when the
//    translation grows linearly with the statement.
// 2. Inserting rows one statement at a time into a table whose columns have declared sizes
//    (VARCHAR2(n), NUMBER(p,s): each value is fitted) and into the same table without sizes.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "korva/engine/connection.h"
#include "korva/engine/value.h"

namespace {

using korva::engine::Connection;
using korva::engine::Params;
using korva::engine::Value;
using Clock = std::chrono::steady_clock;

// Returns the upper median of the wall times, index size/2: 5 runs give the third of five, 4 runs
// the third of four. repeat must be at least 1, which main enforces.
double medianMs(int repeat, const std::function<void()>& f) {
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Puts separator only between terms, e.g. count 3 with "'a'" and " || " gives "'a' || 'a' || 'a'";
// count 0 gives an empty string.
std::string joined(std::size_t count, const std::function<std::string(std::size_t)>& term,
                   const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += separator;
        out += term(i);
    }
    return out;
}

void longStatements(Connection& db, int repeat) {
    // Each shape pairs its term counts with a builder that turns one count into one SQL statement.
    struct Shape {
        const char* name;
        std::vector<std::size_t> sizes;
        std::function<std::string(std::size_t)> statement;
    };
    const Shape shapes[] = {
        {"|| chain",
         {1000, 10000, 100000},
         [](std::size_t n) {
             // n string literals joined into one expression; the query returns a single row.
             return "SELECT " +
                    joined(
                        n, [](std::size_t) { return std::string("'a'"); }, " || ") +
                    " FROM DUAL";
         }},
        {"AND terms",
         {1000, 10000, 100000},
         [](std::size_t n) {
             // n comparisons that all hold, so the condition has n terms and the query still
             // returns one row.
             return "SELECT 1 FROM DUAL WHERE " +
                    joined(
                        n, [](std::size_t i) { return std::to_string(i) + " >= 0"; }, " AND ");
         }},
        {"UNION ALL members",
         {100, 1000, 10000},
         [](std::size_t n) {
             // n one-row selects, each with its own constant, so the result has n rows.
             return joined(
                 n, [](std::size_t i) { return "SELECT " + std::to_string(i) + " AS V FROM DUAL"; },
                 " UNION ALL ");
         }},
    };
    std::printf("%-18s %9s %10s %14s %12s\n", "statement", "terms", "translate", "per term", "run");
    for (const Shape& shape : shapes) {
        for (std::size_t n : shape.sizes) {
            const std::string sql = shape.statement(n);
            const double translate = medianMs(repeat, [&] {
                // Clearing inside the timed lambda means no translation is reused from the
                // previous repeat; the clearing itself is part of each sample.
                db.clearCaches();
                (void)db.translate(sql);
            });
            const double run = medianMs(repeat, [&] {
                // With caches cleared, each run includes a fresh translation as well as reading
                // every row to the end.
                db.clearCaches();
                auto cursor = db.query(sql);
                while (cursor->next()) {
                }
            });
            // Per term converts ms to µs per term, e.g. 50 ms over 10,000 terms prints 5.000 us.
            std::printf("%-18s %9zu %8.2f ms %11.3f us %9.2f ms\n", shape.name, n, translate,
                        translate * 1000.0 / static_cast<double>(n), run);
        }
    }
}

void fittedInserts(Connection& db, int rows) {
    // Two tables with the same column names, one with declared lengths and precisions and one
    // without, on the same file.
    db.executeScript(R"(
CREATE TABLE SIZED (ID NUMBER(10), NUMERO_CAIXA VARCHAR2(44), NOME VARCHAR2(80), PESO NUMBER(12,3));
CREATE TABLE UNSIZED (ID NUMBER, NUMERO_CAIXA CLOB, NOME CLOB, PESO NUMBER);
)");
    std::printf("\n%-28s %8s %12s %14s\n", "insert, one row a statement", "rows", "total", "per row");
    // UNSIZED is filled first; each table starts empty, so neither insert loop meets the other's
    // rows.
    for (const char* table : {"UNSIZED", "SIZED"}) {
        const std::string sql = std::string("INSERT INTO ") + table +
                                " (ID, NUMERO_CAIXA, NOME, PESO) VALUES (:id, :numero, :nome, :peso)";
        const auto start = Clock::now();
        for (int i = 0; i < rows; ++i) {
            // NUMERO is 22 digits plus a 10-digit number, 32 characters within VARCHAR2(44); PESO
            // carries four decimals, e.g. 20.0005 at i = 5, one more than NUMBER(12,3) holds.
            db.execute(sql, {{"ID", Value(static_cast<int64_t>(i))},
                             {"NUMERO", Value("2002011503240184520337" + std::to_string(1000000000 + i))},
                             {"NOME", Value(std::string("Picanha bovina resfriada"))},
                             {"PESO", Value(20.0 + i * 0.0001)}});
        }
        // One COMMIT after all rows, inside the timed span, so the total includes it.
        db.execute("COMMIT");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Per row is in µs, e.g. 4000 ms over 20,000 rows prints 200.00 us.
        std::printf("%-28s %8d %9.1f ms %11.2f us\n", table, rows, ms, ms * 1000.0 / rows);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 5;
    int rows = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--repeat" || arg == "--rows") && i + 1 < argc) {
            (arg == "--repeat" ? repeat : rows) = std::max(1, std::atoi(argv[++i]));
        } else {
            const bool help = arg == "--help" || arg == "-h";
            if (!help) {
                std::fprintf(stderr, "bench_long_statements: unknown option %s\n", arg.c_str());
            }
            // --help prints usage to stdout and exits 0; anything else, including an option
            // missing its value, goes to stderr and exits 2.
            std::fprintf(help ? stdout : stderr, "usage: bench_long_statements [--repeat N] [--rows N]\n");
            return help ? 0 : 2;
        }
    }
    // The process id in the name keeps runs going at the same time apart; the file is removed on
    // both the error and the success path.
    const auto file = std::filesystem::temp_directory_path() /
                      ("bench_long_statements_" + std::to_string(getpid()) + ".db");
    try {
        auto db = Connection::open(file.string());
        longStatements(*db, repeat);
        fittedInserts(*db, rows);
        db->close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_long_statements: %s\n", e.what());
        std::filesystem::remove(file);
        return 1;
    }
    std::filesystem::remove(file);
    return 0;
}
