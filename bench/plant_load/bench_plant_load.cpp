// The plant-scale set of N boxes loaded into a server with COPY and into a database file, timed.
//
//   bench_plant_load [--boxes N] [--no-file]
//
// On a private server over its Unix socket (KORVA_BENCH_SERVER_URI names one, else the program
// starts one with scripts/pg-cluster in a folder of its own and stops it at the end), in a
// database of its own made for the run and dropped after it: the plant installed from the dialect
// files, then the set loaded and indexed. The file is made in a temporary folder, removed after.
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "korva/data/driver.h"
#include "korva/server/private_server.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/korvadb/server_plant.h"

namespace {

using korva::server::admin::lastLineOf;
using korva::server::admin::ownerCommand;
using korva::server::admin::withDatabase;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

const korva::korvadb::Credentials kCredentials{"BENCH", "bench-login-password", "BENCHROLE2024", 1};

}  // namespace

int main(int argc, char** argv) {
    int64_t boxes = 1000000;
    bool withFile = true;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--boxes" && i + 1 < argc) {
            boxes = std::max<int64_t>(1, std::atoll(argv[++i]));
        } else if (option == "--no-file") {
            withFile = false;
        } else {
            const bool help = option == "--help" || option == "-h";
            if (!help)
                std::fprintf(stderr, "bench_plant_load: unknown option %s\n", option.c_str());
            std::fprintf(help ? stdout : stderr, "usage: bench_plant_load [--boxes N] [--no-file]\n");
            return help ? 0 : 2;
        }
    }
    std::string serverDir;
    std::string owner;
    int status = 0;
    try {
        owner = std::getenv("KORVA_BENCH_SERVER_URI") ? std::getenv("KORVA_BENCH_SERVER_URI") : "";
        if (owner.empty()) {
            serverDir = "/tmp/korva-bench-server-" + std::to_string(getuid());
            owner = lastLineOf(std::string(KORVA_PG_CLUSTER) + " start " + serverDir);
        }
        ownerCommand(owner, "DROP DATABASE IF EXISTS korva_bench_load WITH (FORCE)");
        ownerCommand(owner, "CREATE DATABASE korva_bench_load");
        auto server = korva::data::connect({withDatabase(owner, "korva_bench_load"), "", ""});
        korva::korvadb::PlantOptions options;
        options.boxes = boxes;

        auto started = Clock::now();
        korva::korvadb::create(*server, kCredentials);
        const double install = secondsSince(started);
        started = Clock::now();
        const auto summary = korva::korvadb::loadPlantData(*server, options);
        const double load = secondsSince(started);
        server->close();
        std::printf("server: plant installed in %.2f s; %lld boxes (%lld rows) loaded with COPY and indexed in %.1f s\n",
                    install, static_cast<long long>(summary.boxes), static_cast<long long>(summary.rows), load);
        std::fflush(stdout);
        ownerCommand(owner, "DROP DATABASE korva_bench_load WITH (FORCE)");

        if (withFile) {
            const auto folder = std::filesystem::temp_directory_path() / ("korva-bench-load-" + std::to_string(getpid()));
            std::filesystem::create_directories(folder);
            started = Clock::now();
            auto file = korva::korvadb::create((folder / "plant.db").string(), kCredentials);
            const auto fileSummary = korva::korvadb::loadPlantData(*file, options);
            file->close();
            std::printf("file:   %lld boxes (%lld rows) made and loaded in %.1f s\n",
                        static_cast<long long>(fileSummary.boxes), static_cast<long long>(fileSummary.rows),
                        secondsSince(started));
            std::filesystem::remove_all(folder);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_plant_load: %s\n", error.what());
        status = 1;
    }
    if (!serverDir.empty() && std::system((std::string(KORVA_PG_CLUSTER) + " stop " + serverDir).c_str()) != 0)
        std::fprintf(stderr, "bench_plant_load: the server in %s did not stop\n", serverDir.c_str());
    return status;
}
