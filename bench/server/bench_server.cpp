// The server driver against the same statement written by hand for PostgreSQL.
//
//   bench_server [--boxes N] [--iterations N]
//
// On a private server over its Unix socket (KORVA_BENCH_SERVER_URI names one, else the program
// starts one with scripts/pg-cluster in a folder of its own and stops it at the end), with N
// boxes: the box-query-shaped statement of the dialect (four outer joins, looked up by box
// number) through the client's server driver, and the hand-written PostgreSQL statement through
// libpq (prepared once), side by side in one process: medians, percentiles and their ratio.
// Also the first read of a fresh connection (translation and preparation) against the later ones,
// and the time to load the boxes.
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "korva/data/driver.h"
#include "korva/server/private_server.h"

namespace {

using korva::server::admin::lastLineOf;
using korva::server::admin::ownerCommand;
using korva::server::admin::withDatabase;
using Clock = std::chrono::steady_clock;

// Reads a file from the directory named by KORVA_BENCH_SOURCE_DIR in one piece. When the file
// cannot be opened it throws runtime_error naming it, which main's handler prints before exiting
// with status 1.
std::string readFile(const std::string& name) {
    std::ifstream in(std::string(KORVA_BENCH_SOURCE_DIR) + "/" + name);
    if (!in)
        throw std::runtime_error("cannot read " + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double elapsedUs(Clock::time_point from) {
    return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
}

struct Stats {
    double median = 0, p90 = 0, p99 = 0;
};

// Takes the samples by value, so sorting leaves the caller's vector as it was. A percentile is the
// sorted sample at index q times the count, truncated. With 2000 samples the median is index 1000
// and p99 is index 1980. With 10 samples, p99 is 9.9 truncated to 9, the last sample. The vectors
// are never empty here, since iterations is at least 10.
Stats stats(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    return {at(0.5), at(0.9), at(0.99)};
}

// Zero-pads to ten digits (42 becomes "0000000042"), the same form as lpad(g::text, 10, '0') in
// the load. A picked number therefore names a loaded box. The 16-byte buffer holds any int with
// its sign and terminator.
std::string boxNumber(int n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%010d", n);
    return buffer;
}

// The directory is empty when KORVA_BENCH_SERVER_URI named the server, so a server this program
// did not start is left running. A failed stop is reported but does not change the exit status.
void stopServer(const std::string& dir) {
    if (!dir.empty() && std::system((std::string(KORVA_PG_CLUSTER) + " stop " + dir).c_str()) != 0) {
        std::fprintf(stderr, "bench_server: the server in %s did not stop\n", dir.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    int boxes = 100000;
    int iterations = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--boxes" && i + 1 < argc) {
            // Values are floored at 1000 boxes and 10 iterations; atoi gives 0 for text that is
            // not a number, which lands on the floor.
            boxes = std::max(1000, std::atoi(argv[++i]));
        } else if (option == "--iterations" && i + 1 < argc) {
            iterations = std::max(10, std::atoi(argv[++i]));
        } else {
            const bool help = option == "--help" || option == "-h";
            if (!help) {
                std::fprintf(stderr, "bench_server: unknown option %s\n", option.c_str());
            }
            std::fprintf(help ? stdout : stderr, "usage: bench_server [--boxes N] [--iterations N]\n");
            return help ? 0 : 2;
        }
    }
    // Kept outside the try block so that both the failure path and the normal end can stop a
    // server started here.
    std::string serverDir;
    try {
        std::string owner =
            std::getenv("KORVA_BENCH_SERVER_URI") ? std::getenv("KORVA_BENCH_SERVER_URI") : "";
        if (owner.empty()) {
            // One folder per user id, so different users get separate servers. The owner's
            // connection string is the last line the start command prints.
            serverDir = "/tmp/korva-bench-server-" + std::to_string(getuid());
            owner = lastLineOf(std::string(KORVA_PG_CLUSTER) + " start " + serverDir);
        }
        // Dropping first means a database left behind by an earlier failed run does not make
        // CREATE fail.
        ownerCommand(owner, "DROP DATABASE IF EXISTS korva_bench WITH (FORCE)");
        ownerCommand(owner, "CREATE DATABASE korva_bench");
        const std::string uri = withDatabase(owner, "korva_bench");

        auto driver = korva::data::connect({uri, "", ""});
        const std::string schema = readFile("schema.sql");
        // Splits schema.sql on ";\n" and executes each piece; a semicolon not followed by a
        // newline does not split. Pieces made only of spaces and newlines, such as trailing text,
        // are skipped. The last piece ends at the text's end, and from then passes the size,
        // ending the loop.
        for (std::size_t from = 0; from < schema.size();) {
            std::size_t end = schema.find(";\n", from);
            if (end == std::string::npos)
                end = schema.size();
            if (schema.find_first_not_of(" \n", from) < end)
                driver->execute(schema.substr(from, end - from));
            from = end + 2;
        }

        const auto loadStart = Clock::now();
        // The caixa rows take lote 1..500, produto 1..300, endereco 1..2000 and camara 1..12 by g
        // modulo, so the joins find rows. Every seventh box has a NULL endereco. ANALYZE runs
        // last, inside the timed load, so the planner has statistics before the reads.
        ownerCommand(
            uri,
            "INSERT INTO korva_pcp.lote SELECT g, g, 'Lote ' || g FROM generate_series(1, 500) g;"
            "INSERT INTO korva_ven.produto SELECT g, 'P' || g, 'Produto ' || g FROM generate_series(1, 300) "
            "g;"
            "INSERT INTO korva_mat.endereco SELECT g, 'Rua ' || g FROM generate_series(1, 2000) g;"
            "INSERT INTO korva_mat.camara SELECT g, 'Camara ' || g FROM generate_series(1, 12) g;"
            "INSERT INTO korva_pcp.caixa SELECT g, lpad(g::text, 10, '0'), "
            "  timestamp '2024-01-01' + (g % 365) * interval '1 day', NULL, "
            "  timestamp '2024-01-01 08:00' + (g % 365) * interval '1 day', 10 + (g % 20), 0.5, g % 2, "
            "  1 + g % 500, 1 + g % 300, CASE WHEN g % 7 = 0 THEN NULL ELSE 1 + g % 2000 END, 1 + g % 12 "
            "FROM generate_series(1, " +
                std::to_string(boxes) + ") g;ANALYZE");
        const double loadSeconds = elapsedUs(loadStart) / 1e6;

        const std::string dialectSql = readFile("box_query.sql");
        const std::string handSql = readFile("box_query_postgresql.sql");
        // A fixed seed gives every run the same sequence of boxes. The range 1..boxes matches the
        // generated series.
        std::mt19937 random(42);
        std::uniform_int_distribution<int> pick(1, boxes);

        // The first read of a fresh connection: translation and preparation included.
        auto fresh = korva::data::connect({uri, "", ""});
        auto firstStart = Clock::now();
        // The cursor is drained, since rows are only read as they are asked for. Later reads reuse
        // this same connection, so they measure the path after translation and preparation.
        auto firstCursor =
            fresh->query(dialectSql, {{"numero_caixa", korva::engine::Value(boxNumber(pick(random)))}});
        while (firstCursor->next()) {
        }
        const double firstUs = elapsedUs(firstStart);

        PGconn* hand = PQconnectdb(uri.c_str());
        if (PQstatus(hand) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(hand));
        // Prepared once, so the timed hand-written reads exclude parsing, as the driver's later
        // reads do.
        PQclear(PQprepare(hand, "box", handSql.c_str(), 1, nullptr));

        std::vector<double> viaDriver, byHand;
        // Counts non-null values read both ways. Printing it keeps the results in use, and each
        // side does the same work per cell.
        std::size_t cells = 0;
        const auto readViaDriver = [&](const std::string& number) {
            auto start = Clock::now();
            auto cursor = fresh->query(dialectSql, {{"numero_caixa", korva::engine::Value(number)}});
            while (cursor->next()) {
                for (std::size_t c = 0; c < cursor->columns().size(); ++c)
                    cells += !cursor->value(c).isNull();
            }
            viaDriver.push_back(elapsedUs(start));
        };
        const auto readByHand = [&](const std::string& number) {
            auto start = Clock::now();
            const char* values[] = {number.c_str()};
            // The parameter is sent as text and the result is asked for in text format.
            PGresult* result = PQexecPrepared(hand, "box", 1, values, nullptr, nullptr, 0);
            for (int r = 0; r < PQntuples(result); ++r) {
                for (int c = 0; c < PQnfields(result); ++c)
                    cells += !PQgetisnull(result, r, c);
            }
            PQclear(result);
            byHand.push_back(elapsedUs(start));
        };
        // Each box is read both ways, the first way taking turns, so that neither is favoured by
        // finding the other's pages in the cache.
        for (int i = 0; i < iterations; ++i) {
            const std::string number = boxNumber(pick(random));
            if (i % 2 == 0) {
                readViaDriver(number);
                readByHand(number);
            } else {
                readByHand(number);
                readViaDriver(number);
            }
        }
        PQfinish(hand);
        fresh->close();
        driver->close();

        const Stats d = stats(viaDriver);
        const Stats h = stats(byHand);
        std::printf("boxes: %d, reads: %d each (%zu cells read)\n", boxes, iterations, cells);
        std::printf("load of the boxes (server-side INSERT ... SELECT, ANALYZE): %.2f s\n", loadSeconds);
        std::printf("box query through the server driver: median %.1f us, p90 %.1f us, p99 %.1f us\n",
                    d.median, d.p90, d.p99);
        std::printf("box query written for PostgreSQL:     median %.1f us, p90 %.1f us, p99 %.1f us\n",
                    h.median, h.p90, h.p99);
        // A ratio above 1 means the driver is slower; a median of 120 us against 100 us prints
        // 1.200.
        std::printf("ratio (driver / hand-written): median %.3f, p99 %.3f\n", d.median / h.median,
                    d.p99 / h.p99);
        std::printf("first read of a fresh connection (translate and prepare): %.1f us\n", firstUs);
        ownerCommand(owner, "DROP DATABASE korva_bench WITH (FORCE)");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_server: %s\n", error.what());
        // A server started here is stopped before returning 1.
        stopServer(serverDir);
        return 1;
    }
    stopServer(serverDir);
    return 0;
}
