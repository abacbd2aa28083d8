// The embedded engine against hand-written SQLite on a plant-scale data set.
//
//   bench_engine [--boxes N] [--iterations N] [--translations N] [--only box|translation|rows]
//
// Measures, side by side in one process:
//  1. the box query (two UNION ALL branches with a dozen outer joins each, looked up by an
//     indexed box number) through the engine (translation cached) and the same statement
//     written by hand in SQLite's dialect: medians, percentiles, ratio;
//  2. the first translation of the longest statement (an 18-branch history-like UNION ALL),
//     after [1] on the same connection when everything runs, as the very first statement of the
//     process with --only translation; then translations after clearing the caches, with the
//     page faults they take (on a virtual machine the first touch of a page is costly);
//  3. opening a query over every box and reading its first 100 rows, with the resident memory
//     it takes, compared with reading all rows.
// The data set is generated once into the build folder and reused.
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "korva/engine/connection.h"
#include "korva/engine/value.h"

namespace {

using korva::engine::Connection;
using korva::engine::Params;
using korva::engine::Value;
using Clock = std::chrono::steady_clock;

// Reads the whole file in binary mode into one string and throws if it cannot be opened. The
// schema and both SQL statements come in through here.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Wall time from `from` until now, in microseconds as a double, on the steady clock so that clock
// adjustments do not skew a sample.
double elapsedUs(Clock::time_point from) {
    return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
}

// Summary of one sample set, in whatever unit the samples were taken.
struct Stats {
    double median = 0, p90 = 0, p99 = 0, min = 0, max = 0;
};

// Sorts its own copy and takes the nearest lower rank, floor(q·(n−1)): with 2000 samples p90 is
// index 1799, and with 10 samples p99 is index 8, the second largest. Needs at least one sample,
// which every caller guarantees through its minimum counts.
Stats statsOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
    return {at(0.5), at(0.9), at(0.99), samples.front(), samples.back()};
}

// One aligned line per sample set, so the rows for the different sides line up under each other.
void printStats(const char* what, const Stats& s, const char* unit) {
    std::printf("  %-34s median %9.1f  p90 %9.1f  p99 %9.1f  min %9.1f  max %9.1f %s\n", what, s.median,
                s.p90, s.p99, s.min, s.max, unit);
}

// Processor time of this thread: what a translation costs when the machine is shared.
double threadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Seconds and nanoseconds folded into microseconds: 1 s and 250 ns give 1,000,000.25 us.
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// The second field of /proc/self/statm counts resident pages, and it is multiplied by the page
// size in KiB: 2500 pages of 4096 bytes give 10000 KiB. If the file cannot be read, both fields
// stay 0 and the result is 0.
long currentRssKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Minor faults of the whole process, not just this thread, so work on other threads during a
// translation is counted too.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Maximum resident size so far, in kilobytes on Linux. It is a high-water mark that never falls,
// so later readings only show growth past the highest point already reached.
long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// --- data set ---

class RawDb {
public:
    // Bare SQLite handle, used only to build the data set. It throws when the file cannot be
    // opened.
    explicit RawDb(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + path);
        }
    }
    // sqlite3_close_v2 puts off the real close until every statement on the handle is finalized,
    // so destruction order with an Inserter does not matter.
    ~RawDb() { sqlite3_close_v2(db_); }
    sqlite3* get() const { return db_; }
    // Runs one or more statements separated by semicolons. The error text is copied before
    // sqlite3_free releases it, and "?" stands in when SQLite gives no message.
    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
    }

private:
    // Owned: opened in the constructor, closed in the destructor.
    sqlite3* db_ = nullptr;
};

// Inserts rows through one prepared statement; a value is a number, text or null.
class Inserter {
public:
    // With 3 columns this builds INSERT INTO "T" VALUES (?,?,?). The whole name is quoted as a
    // single identifier, so a dotted name such as KORVA_VEN.PRODUTO names one table rather than a
    // schema and a table.
    Inserter(sqlite3* db, const std::string& table, int columns) : db_(db) {
        std::string sql = "INSERT INTO \"" + table + "\" VALUES (";
        for (int i = 0; i < columns; ++i) {
            sql += i ? ",?" : "?";
        }
        sql += ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    ~Inserter() { sqlite3_finalize(stmt_); }
    // Each binder advances index_ before binding, so the first value goes to parameter 1. A row
    // must bind exactly as many values as the table has columns, in column order, before row().
    Inserter& num(double v) {
        sqlite3_bind_double(stmt_, ++index_, v);
        return *this;
    }
    Inserter& integer(int64_t v) {
        sqlite3_bind_int64(stmt_, ++index_, v);
        return *this;
    }
    Inserter& text(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as "P" + to_string(i)
        // may go away right after the call.
        sqlite3_bind_text(stmt_, ++index_, v.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    Inserter& null() {
        sqlite3_bind_null(stmt_, ++index_);
        return *this;
    }
    // Both arguments are evaluated before the call, so the random value is drawn even when NULL is
    // bound instead.
    Inserter& maybe(bool present, int64_t v) { return present ? integer(v) : null(); }
    // Any result other than DONE, such as a constraint failure, throws with the handle's message.
    // After a reset the same statement takes the next row, starting again at parameter 1.
    void row() {
        if (sqlite3_step(stmt_) != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        sqlite3_reset(stmt_);
        index_ = 0;
    }

private:
    // Used only to fetch error messages. The handle is not owned.
    sqlite3* db_;
    // Prepared once in the constructor and finalized in the destructor.
    sqlite3_stmt* stmt_ = nullptr;
    // Number of parameters bound so far in the current row.
    int index_ = 0;
};

// The digit 7 followed by the id padded to nine digits: id 42 gives "7000000042". Box ids from 1
// give distinct ten-character numbers.
std::string boxNumber(int64_t id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "7%09lld", static_cast<long long>(id));
    return buf;
}

// Builds everything in path + ".partial" and renames it to path only after commit and ANALYZE. A
// run that stops midway leaves no file at path, so main generates it again next time.
void generate(const std::string& path, int boxes) {
    const std::string partial = path + ".partial";
    // Clears a leftover partial file from an interrupted run before opening it afresh.
    std::filesystem::remove(partial);
    {
        RawDb raw(partial);
        // No journal and no syncing, for speed. A crash can damage only the partial file, which is
        // never renamed.
        raw.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
        // The table layouts come from schema.sql. The column counts given to each Inserter below
        // must match them.
        raw.exec(readFile(std::string(KORVA_BENCH_SOURCE_DIR) + "/schema.sql"));
        // One transaction around every insert, closed by the COMMIT at the end.
        raw.exec("BEGIN");
        // A fixed seed, so runs of the same build with the same box count draw the same values.
        std::mt19937_64 rng(42);
        // Inclusive at both ends: uniform(1, 8) yields 1 through 8.
        const auto uniform = [&](int64_t lo, int64_t hi) {
            return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
        };
        const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
        const double firstDay = korva::engine::daysFromCivil(2023, 1, 1);
        // Day number plus a fraction of a day: 0 to 900 whole days after the first day, plus
        // seconds over 86400, so 43200 seconds add 0.5.
        const auto someDate = [&] {
            return firstDay + static_cast<double>(uniform(0, 900)) +
                   static_cast<double>(uniform(0, 86399)) / 86400.0;
        };
        // Fills a table with ids 1..rows, letting `fill` bind the remaining columns of row i.
        // Values drawn elsewhere from 1..N, with N equal to a table's row count, therefore always
        // match an existing id there.
        const auto lookup = [&](const char* table, int rows, int columns,
                                const std::function<void(Inserter&, int)>& fill) {
            Inserter ins(raw.get(), table, columns);
            for (int i = 1; i <= rows; ++i) {
                fill(ins, i);
                ins.row();
            }
        };
        lookup("KORVA_VEN.PRODUTO", 2000, 4, [&](Inserter& r, int i) {
            r.integer(i)
                .text("P" + std::to_string(i))
                .text("Produto congelado " + std::to_string(i))
                .integer(uniform(1, 300));
        });
        lookup("KORVA_MAT.MATERIAL", 300, 3, [&](Inserter& r, int i) {
            r.integer(i).integer(uniform(1, 12)).text("Material " + std::to_string(i));
        });
        lookup("KORVA_PCP.PARAMETRO_LOTE", 1000, 3,
               [&](Inserter& r, int i) { r.integer(i).integer(1000 + i).text("Lote " + std::to_string(i)); });
        // Each pallet gets one of the three letters, picked uniformly by index 0..2.
        lookup("KORVA_PCP.PALLET", 100000, 2,
               [&](Inserter& r, int i) { r.integer(i).text(std::string(1, "IEC"[uniform(0, 2)])); });
        lookup("KORVA_PCP.ITEM_TABELA_PCP", 5000, 2,
               [&](Inserter& r, int i) { r.integer(i).num(someDate()); });
        lookup("KORVA_MAT.ENDERECO_ALMOXARIFADO", 3000, 2, [&](Inserter& r, int i) {
            r.integer(i).text("Rua " + std::to_string(i % 40) + " Nível " + std::to_string(i % 7));
        });
        lookup("KORVA_MAT.CAMARA", 30, 2,
               [&](Inserter& r, int i) { r.integer(i).text("Câmara " + std::to_string(i)); });
        lookup("KORVA_VEN.ITEM_RECEPCAO_PRODUTO", 20000, 2,
               [&](Inserter& r, int i) { r.integer(i).integer(uniform(1, 4000)); });
        lookup("KORVA_VEN.RECEPCAO_PRODUTO", 4000, 6, [&](Inserter& r, int i) {
            r.integer(i).num(someDate()).integer(uniform(1, 99999)).text("1").integer(uniform(1, 800)).null();
        });
        lookup("KORVA_VEN.ENTIDADE", 800, 3, [&](Inserter& r, int i) {
            r.integer(i).integer(5000 + i).text("Fazenda " + std::to_string(i));
        });
        lookup("KORVA_VEN.ITEM_LOTE_DEVOLUCAO", 5000, 2,
               [&](Inserter& r, int i) { r.integer(i).integer(uniform(1, 5000)); });
        lookup("KORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM", 5000, 2,
               [&](Inserter& r, int i) { r.integer(i).integer(uniform(1, 2000)); });
        lookup("KORVA_VEN.BOLETIM_OCORRENCIA_DEV", 2000, 4, [&](Inserter& r, int i) {
            r.integer(i).num(someDate()).integer(uniform(1, 3000)).integer(uniform(1, 500));
        });
        lookup("KORVA_MAT.NOTA_ENTRADA", 3000, 7, [&](Inserter& r, int i) {
            r.integer(i)
                .integer(uniform(1, 99999))
                .text("1")
                .text("NFE")
                .integer(uniform(1, 400))
                .integer(uniform(1, 500))
                .integer(uniform(1, 20));
        });
        lookup("KORVA_VEN.REQUISICAO_PRODUTO_ITEM", 10000, 3, [&](Inserter& r, int i) {
            r.integer(i).integer(uniform(1, 2000)).text("USUARIO" + std::to_string(i % 50));
        });
        lookup("KORVA_VEN.REQUISICAO_PRODUTO", 2000, 2,
               [&](Inserter& r, int i) { r.integer(i).num(someDate()); });
        lookup("KORVA_MAT.ALMOXARIFADO", 12, 2,
               [&](Inserter& r, int i) { r.integer(i).text("Almoxarifado " + std::to_string(i)); });
        lookup("KORVA_PCP.MOTIVO_ESTORNO_PRODUCAO", 15, 2,
               [&](Inserter& r, int i) { r.integer(i).text("Motivo " + std::to_string(i)); });
        lookup("KORVA_PEC.DESTINO_ABATE", 8, 2,
               [&](Inserter& r, int i) { r.integer(i).text("D" + std::to_string(i)); });
        // Two optional columns in 1..8, present in about 70% and 30% of the rows.
        lookup("KORVA_PEC.REGISTRO_ABATE", 50000, 4, [&](Inserter& r, int i) {
            r.integer(i)
                .integer(uniform(1, 500))
                .maybe(chance(0.7), uniform(1, 8))
                .maybe(chance(0.3), uniform(1, 8));
        });
        lookup("KORVA_PEC.LOTE_ABATE", 500, 2,
               [&](Inserter& r, int i) { r.integer(i).integer(uniform(1, 8)); });

        // Both statements stay prepared for the whole loop. quarterId numbers the quarter rows in
        // the order they are written.
        Inserter box(raw.get(), "KORVA_PCP.LOTE_ENTRADA", 28);
        Inserter quarter(raw.get(), "KORVA_PCP.QUARTEIO", 5);
        int64_t quarterId = 0;
        // Box ids run 1..boxes and each gets boxNumber(id), so box numbers are unique.
        for (int64_t id = 1; id <= boxes; ++id) {
            const double produced = someDate();
            // Decides whether the optional column near the end of the row is bound, and only boxes
            // where it is NULL may get quarter rows.
            const bool ownOrigin = chance(0.5);
            box.integer(id)
                .text(boxNumber(id))
                .num(produced)
                .maybe(chance(0.3), static_cast<int64_t>(produced))
                .num(produced + 0.01)
                .num(produced + 120)
                .integer(uniform(1, 40))
                .num(uniform(500, 2500) / 1000.0)
                .num(uniform(5000, 35000) / 1000.0)
                .integer(chance(0.05) ? 1 : 0)
                .integer(uniform(1, 2000))
                .maybe(chance(0.9), uniform(1, 1000))
                .maybe(chance(0.7), uniform(1, 100000))
                .maybe(chance(0.95), uniform(1, 5000))
                .maybe(chance(0.8), uniform(1, 3000))
                .maybe(chance(0.9), uniform(1, 30))
                .maybe(chance(0.2), uniform(1, 20000))
                .maybe(chance(0.05), uniform(1, 5000))
                .maybe(chance(0.1), uniform(1, 10000))
                .integer(uniform(1, 12))
                .null()
                .null()
                .text("SIF" + std::to_string(uniform(100, 999)))
                .maybe(ownOrigin, uniform(1, 8))
                .integer(chance(0.02) ? 1 : 0)
                .null()
                .null()
                .null();
            box.row();
            // About half the boxes lack ownOrigin and a tenth of those qualify, so about 5% of
            // boxes get two rows, band 1 and band 2. With 1,000,000 boxes that is about 100,000
            // quarter rows. chance is not called at all for boxes with ownOrigin.
            if (!ownOrigin && chance(0.1)) {
                for (int band = 1; band <= 2; ++band) {
                    quarter.integer(++quarterId).integer(id).integer(uniform(1, 50000)).integer(band).null();
                    quarter.row();
                }
            }
        }
        Inserter reversed(raw.get(), "KORVA_PCP.LOTE_ENTRADA_ESTORNO", 27);
        // One reversed box per 50 boxes, at least one: 1,000,000 boxes give 20,000.
        const int reversedBoxes = std::max(1, boxes / 50);
        for (int64_t i = 1; i <= reversedBoxes; ++i) {
            const double produced = someDate();
            // Half of them carry the number of a current box (the box was labelled again).
            const std::string number =
                i % 2 == 0 ? boxNumber(uniform(1, boxes)) : "8" + boxNumber(i).substr(1);
            // Ids continue after the last box id, so they never collide with a box's id.
            reversed.integer(boxes + i)
                .text(number)
                .num(produced)
                .null()
                .num(produced + 0.02)
                .num(produced + 120)
                .integer(uniform(1, 40))
                .num(1.2)
                .num(uniform(5000, 35000) / 1000.0)
                .integer(0)
                .integer(uniform(1, 2000))
                .maybe(chance(0.9), uniform(1, 1000))
                .maybe(chance(0.7), uniform(1, 100000))
                .maybe(chance(0.95), uniform(1, 5000))
                .maybe(chance(0.8), uniform(1, 3000))
                .maybe(chance(0.9), uniform(1, 30))
                .maybe(chance(0.2), uniform(1, 20000))
                .maybe(chance(0.1), uniform(1, 10000))
                .integer(uniform(1, 12))
                .null()
                .null()
                .text("SIF" + std::to_string(uniform(100, 999)))
                .num(produced + 1.5)
                .text("ESTORNADOR")
                .integer(uniform(1, 15))
                .null()
                .null();
            reversed.row();
        }
        raw.exec("COMMIT");
        // ANALYZE stores table statistics in the file, so the engine and the hand-written
        // statement are planned from the same statistics.
        raw.exec("ANALYZE");
    }
    // The inner block has already destroyed the Inserters and closed the handle, so the file is
    // complete when it takes its final name.
    std::filesystem::rename(partial, path);
}

// --- measurements ---

// Both sides read every column of every row into a Value, as a client of the engine does.
std::string comparable(const Value& v) {
    // The hand-written side never builds a date Value. A date from the engine is therefore reduced
    // to its day number as text, so it can be compared with the plain number SQLite returns.
    return v.isDate() ? korva::engine::formatNumber(v.date().days) : v.toText();
}

// Steps until the statement stops returning rows and turns each column into a Value, the work an
// engine client does. NULL and blob columns leave a default Value. Only the first row's columns go
// into firstRow when it is given. The reset at the end lets the caller bind the next box without
// preparing again.
std::size_t drainRaw(sqlite3_stmt* stmt, std::vector<std::string>* firstRow) {
    std::size_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int n = sqlite3_column_count(stmt);
        for (int i = 0; i < n; ++i) {
            Value v;
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    v = Value(static_cast<int64_t>(sqlite3_column_int64(stmt, i)));
                    break;
                case SQLITE_FLOAT:
                    v = Value(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_TEXT:
                    v = Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                          static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
                    break;
                default:
                    break;
            }
            if (firstRow != nullptr && rows == 0) {
                firstRow->push_back(comparable(v));
            }
        }
        ++rows;
    }
    sqlite3_reset(stmt);
    return rows;
}

// Same work on the engine's cursor: every column of every row is read, so both sides pay for the
// conversion. The cursor is consumed and cannot be read again.
std::size_t drainEngine(korva::engine::Cursor& cursor, std::vector<std::string>* firstRow) {
    std::size_t rows = 0;
    while (cursor.next()) {
        for (std::size_t i = 0; i < cursor.columns().size(); ++i) {
            const Value v = cursor.value(i);
            if (firstRow != nullptr && rows == 0) {
                firstRow->push_back(comparable(v));
            }
        }
        ++rows;
    }
    return rows;
}

// Three sides are timed: the engine with its cached translation, the hand-written statement on a
// separate handle, and the engine's own SQLite text prepared on the engine's handle. All three
// take the box number as their only parameter.
void benchBoxQuery(Connection& db, sqlite3* raw, int iterations, int boxes) {
    // The screen's own statement, from the file the library embeds.
    const std::string engineSql = readFile(std::string(KORVA_LABELS_SQL_DIR) + "/lote_entrada.sql");
    const std::string rawSql = readFile(std::string(KORVA_BENCH_SOURCE_DIR) + "/box_query_sqlite.sql");
    sqlite3_stmt* stmt = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused many times. It is
    // prepared once and rebound for each box.
    if (sqlite3_prepare_v3(raw, rawSql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("hand-written statement: ") + sqlite3_errmsg(raw));
    }
    // A thousand box numbers drawn from a fixed seed, repeats allowed. The timed loop cycles
    // through them, so with 2000 iterations each number is looked up twice.
    std::mt19937 rng(7);
    std::vector<std::string> numbers;
    for (int i = 0; i < 1000; ++i) {
        numbers.push_back(boxNumber(std::uniform_int_distribution<int>(1, boxes)(rng)));
    }
    // Same rows from both sides (a check of the translation, not a timing).
    int mismatches = 0;
    // Compares the row count and the first row's columns as text for the first 50 numbers. Column
    // details are printed for the first mismatch only.
    for (int i = 0; i < 50; ++i) {
        std::vector<std::string> a, b;
        auto cursor = db.query(engineSql, Params{{"numero_caixa", Value(numbers[i])}});
        const std::size_t engineRows = drainEngine(*cursor, &a);
        sqlite3_bind_text(stmt, 1, numbers[i].c_str(), -1, SQLITE_TRANSIENT);
        const std::size_t rawRows = drainRaw(stmt, &b);
        if (engineRows != rawRows || a != b) {
            if (mismatches++ == 0) {
                std::printf("  ! box %s: engine %zu rows, hand-written %zu rows\n", numbers[i].c_str(),
                            engineRows, rawRows);
                // Only columns present on both sides are compared, so a difference in column count
                // shows only in the summary line.
                for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
                    if (a[k] != b[k]) {
                        std::printf("    column %zu: engine '%s' hand-written '%s'\n", k, a[k].c_str(),
                                    b[k].c_str());
                    }
                }
            }
        }
    }
    std::printf("  results compared on 50 boxes: %s\n", mismatches == 0 ? "identical" : "DIFFERENT");

    // The engine's own SQLite text prepared by hand on its handle: tells the cost of the
    // translated statement from the cost of the engine around it.
    const std::string translated = db.translate(engineSql);
    sqlite3_stmt* translatedStmt = nullptr;
    if (sqlite3_prepare_v3(db.raw(), translated.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &translatedStmt,
                           nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("translated statement: ") + sqlite3_errmsg(db.raw()));
    }
    // Per box: each side three times, in turns so that no side always goes first, after an
    // untimed warm-up run (the first reader of a box pays for bringing its pages into the cache).
    // A side's time for the box is its fastest run, which filters out preemption on a busy machine.
    constexpr int kRuns = 3;
    std::vector<double> engineUs, rawUs, translatedUs;
    const auto timeEngine = [&](const std::string& number) {
        const auto t0 = Clock::now();
        auto cursor = db.query(engineSql, Params{{"numero_caixa", Value(number)}});
        drainEngine(*cursor, nullptr);
        return elapsedUs(t0);
    };
    const auto timeRaw = [&](sqlite3_stmt* s, const std::string& number) {
        const auto t0 = Clock::now();
        sqlite3_bind_text(s, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        drainRaw(s, nullptr);
        return elapsedUs(t0);
    };
    for (int i = 0; i < iterations; ++i) {
        const std::string& number = numbers[static_cast<std::size_t>(i) % numbers.size()];
        // Untimed warm-up on the hand-written statement brings the box's pages into the cache
        // before any side is timed.
        timeRaw(stmt, number);
        // Starts far above any real time, so each side's first run replaces it.
        double best[3] = {1e30, 1e30, 1e30};
        // side = (i + k) % 3 for k = 0..8 runs each side three times in turn. For i = 1 the order
        // starts with the hand-written side, then the translated text, then the engine, so which
        // side leads rotates from box to box.
        for (int k = 0; k < 3 * kRuns; ++k) {
            const int side = (i + k) % 3;
            const double us =
                side == 0 ? timeEngine(number) : timeRaw(side == 1 ? stmt : translatedStmt, number);
            best[side] = std::min(best[side], us);
        }
        engineUs.push_back(best[0]);
        rawUs.push_back(best[1]);
        translatedUs.push_back(best[2]);
    }
    sqlite3_finalize(stmt);
    sqlite3_finalize(translatedStmt);
    const Stats e = statsOf(engineUs);
    const Stats r = statsOf(rawUs);
    printStats("engine (translation cached)", e, "us");
    printStats("hand-written SQLite", r, "us");
    printStats("engine's SQLite text, by hand", statsOf(translatedUs), "us");
    // Ratio of the medians of each box's fastest runs. A value above 1 means the engine is slower.
    std::printf("  ratio of medians engine / hand-written: %.3f (target <= 1.10)\n", e.median / r.median);
}

// The first translation is timed once after clearing the caches, and page faults are counted
// around it. When everything runs it follows the box query on the same connection. Then
// `repetitions` translations after clearing give wall time, thread CPU time and the average faults
// per translation.
void benchFirstTranslation(Connection& db, int repetitions) {
    const std::string sql = readFile(std::string(KORVA_LABELS_SQL_DIR) + "/operacoes.sql");
    db.clearCaches();
    const long faults0 = minorFaults();
    auto t0 = Clock::now();
    const std::string translated = db.translate(sql);
    const double firstUs = elapsedUs(t0);
    const long firstFaults = minorFaults() - faults0;
    std::vector<double> samples, cpuSamples;
    const long faults1 = minorFaults();
    for (int i = 0; i < repetitions; ++i) {
        db.clearCaches();  // forgets the translation and the catalog read with it
        t0 = Clock::now();
        const double cpu0 = threadCpuUs();
        db.translate(sql);
        cpuSamples.push_back(threadCpuUs() - cpu0);
        samples.push_back(elapsedUs(t0));
    }
    // The fault count also covers each clearCaches call, spread over all repetitions.
    const double faultsPerTranslation = static_cast<double>(minorFaults() - faults1) / repetitions;
    // The catalog's part: reading every table and column of the schema, with a statement that
    // is almost nothing to translate.
    std::vector<double> catalogSamples;
    for (int i = 0; i < repetitions; ++i) {
        db.clearCaches();
        t0 = Clock::now();
        // A one-table SELECT after clearing the caches costs little besides reading the catalog
        // again, so these samples separate that cost from the translation.
        db.translate("SELECT * FROM KORVA_MAT.CAMARA");
        catalogSamples.push_back(elapsedUs(t0));
    }
    std::printf("  statement: %zu characters in, %zu characters of SQLite out\n", sql.size(),
                translated.size());
    std::printf("  first translation in this process: %.1f us (target < 1000 us), %ld page faults\n", firstUs,
                firstFaults);
    printStats("after clearing the caches", statsOf(samples), "us");
    std::printf("  page faults per translation after clearing the caches: %.1f\n", faultsPerTranslation);
    printStats("the same, processor time of the thread", statsOf(cpuSamples), "us");
    printStats("of which reading the catalog", statsOf(catalogSamples), "us");
    // The statement must also run: one lookup through it.
    auto cursor = db.query(sql, Params{{"NUMERO_CAIXA", Value(boxNumber(1))}});
    std::size_t rows = 0;
    while (cursor->next()) {
        ++rows;
    }
    std::printf("  the history statement runs: %zu rows for box %s\n", rows, boxNumber(1).c_str());
}

// Joins every box with its product, so the full result has one row per box with a product match.
// The caches are cleared before each of the `repetitions` openings, and each cursor is released at
// the end of its iteration.
void benchFirstRows(Connection& db, int repetitions, int boxes) {
    const std::string sql =
        "SELECT L.NUMERO_CAIXA, L.PESO, L.DATA_ETIQUETA, P.DESCRICAO FROM KORVA_PCP.LOTE_ENTRADA L, "
        "KORVA_VEN.PRODUTO P WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO";
    // Taken before any opening. The rises printed later are peaks measured against peakBefore, so
    // they read 0 if earlier measurements had already pushed the peak higher.
    const long rssBefore = currentRssKb();
    const long peakBefore = peakRssKb();
    std::vector<double> samples;
    for (int i = 0; i < repetitions; ++i) {
        db.clearCaches();  // each opening pays for translation and prepare too
        const auto t0 = Clock::now();
        auto cursor = db.query(sql);
        // Stops at 100 rows or at the end of the result, whichever comes first, and reads every
        // column so the rows are fully materialized.
        for (int row = 0; row < 100 && cursor->next(); ++row) {
            for (std::size_t c = 0; c < cursor->columns().size(); ++c) {
                (void)cursor->value(c);
            }
        }
        // Microseconds to milliseconds, to match the unit printed.
        samples.push_back(elapsedUs(t0) / 1000.0);
    }
    const long peakAfterFirstRows = peakRssKb();
    printStats("open + first 100 rows", statsOf(samples), "ms (target < 10 ms)");
    const auto t0 = Clock::now();
    // A full pass with the caches as the last repetition left them, touching only column 0, to
    // compare its time and peak memory with the first-rows case.
    auto cursor = db.query(sql);
    std::size_t rows = 0;
    while (cursor->next()) {
        (void)cursor->value(0);
        ++rows;
    }
    const double allMs = elapsedUs(t0) / 1000.0;
    const long peakAfterAll = peakRssKb();
    std::printf(
        "  resident memory before: %ld KiB; peak rise after first 100 rows: %ld KiB; after all %zu rows "
        "(of %d boxes): %ld KiB; reading all rows took %.0f ms\n",
        rssBefore, peakAfterFirstRows - peakBefore, rows, boxes, peakAfterAll - peakBefore, allMs);
}

}  // namespace

// Parses options in three passes: help anywhere wins, then every option must be a known name
// followed by a value (exit 2 otherwise), then values are applied. The data set is generated if
// missing, and the measurements run in an order chosen by --only.
int main(int argc, char** argv) {
    int boxes = 1000000;
    int iterations = 2000;
    int translations = 50;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "usage: bench_engine [--boxes N] [--iterations N] [--translations N] [--only "
                "box|translation|rows]\n"
                "  --boxes N         size of the generated data set (default 1000000, at least 1000)\n"
                "  --iterations N    boxes looked up by the box query measurement (default 2000)\n"
                "  --translations N  translations after clearing the caches (default 50)\n"
                "  --only WHAT       run one measurement: box, translation or rows\n");
            return 0;
        }
    }
    // Options are read in name and value pairs: a trailing "--boxes" with no value, or any unknown
    // word at a name position, stops with code 2.
    for (int i = 1; i < argc; i += 2) {
        const bool known = std::strcmp(argv[i], "--boxes") == 0 ||
                           std::strcmp(argv[i], "--iterations") == 0 ||
                           std::strcmp(argv[i], "--translations") == 0 || std::strcmp(argv[i], "--only") == 0;
        if (!known || i + 1 >= argc) {
            std::fprintf(stderr, "bench_engine: %s '%s' (bench_engine --help shows the options)\n",
                         known ? "a value is missing after" : "unknown argument", argv[i]);
            return 2;
        }
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--boxes") == 0) {
            // atoi returns 0 for text that is not a number, so such a value ends up at the
            // minimum: 1000 boxes, or 10 iterations or translations.
            boxes = std::max(1000, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--iterations") == 0) {
            iterations = std::max(10, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--translations") == 0) {
            translations = std::max(10, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--only") == 0) {
            // A value other than box, translation or rows is accepted, but then no measurement
            // runs.
            only = argv[i + 1];
        }
    }
    try {
        const std::string path =
            std::string(KORVA_BENCH_DATA_DIR) + "/bench_engine_" + std::to_string(boxes) + ".db";
        if (!std::filesystem::exists(path)) {
            std::printf("generating %d boxes into %s ...\n", boxes, path.c_str());
            const auto t0 = Clock::now();
            generate(path, boxes);
            std::printf("  done in %.1f s\n", elapsedUs(t0) / 1e6);
        }
        auto db = Connection::open(path, korva::engine::OpenOptions{false, 5000});
        sqlite3* raw = nullptr;
        // Same terms as the engine: a handle used by one thread at a time.
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);

        // An empty --only selects every measurement.
        const auto wanted = [&](const char* what) { return only.empty() || only == what; };
        // The first translation comes first when it runs alone: nothing has warmed the process.
        if (only == "translation") {
            std::printf("\n[2] first translation of the 18-branch history statement\n");
            benchFirstTranslation(*db, translations);
        }
        if (wanted("box")) {
            std::printf("\n[1] box query, %d random boxes among %d (per box: fastest of 3 runs per side)\n",
                        iterations, boxes);
            benchBoxQuery(*db, raw, iterations, boxes);
        }
        if (only.empty()) {
            std::printf("\n[2] first translation of the 18-branch history statement\n");
            benchFirstTranslation(*db, translations);
        }
        if (wanted("rows")) {
            std::printf("\n[3] opening a query over every box and reading its first 100 rows\n");
            // Always 30 openings, whatever the options.
            benchFirstRows(*db, 30, boxes);
        }

        // The hand-written handle is closed first, then the engine's connection.
        sqlite3_close_v2(raw);
        db->close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_engine: %s\n", e.what());
        return 1;
    }
    return 0;
}
