/*
 * Gives each test a fresh temporary folder holding a database built from the produtos.sql fixture,
 * then runs the korva-sql program as a child process whose standard input, output and error are
 * files in that folder. SetUp must run before run or runSql, since both use folder_ and database_,
 * and TearDown deletes the folder along with everything the child wrote. runSql is the usual path:
 * it passes the database, -e, the SQL and any extra options to run. run returns the exit status
 * and both captured streams as an Outcome.
 */
#pragma once
// korva-sql run as a program: a fixture with a plant database file of its own and a runner that
// captures the program's output and status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "korva/engine/connection.h"

#ifdef KORVA_HAVE_KORVADB
#include "korva/korvadb/korvadb.h"
#endif

// Handed to posix_spawn, so the child inherits this process's environment, including variables a
// test sets with setenv just before run.
extern char** environ;

namespace korva_sql_testing {

// status keeps -1 when the spawn fails or the child ends by a signal instead of exiting.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class KorvaSqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random number keeps folders of concurrent test processes apart; create_directories
        // also accepts a folder that already exists.
        folder_ = std::filesystem::temp_directory_path() / ("korva-sql-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        database_ = (folder_ / "plant.db").string();
        // The fixture script fills plant.db, and the connection is closed before any test spawns
        // the program against the file.
        auto builder = korva::engine::Connection::open(database_);
        builder->executeScript(readFile(std::string(KORVA_SQL_FIXTURES) + "/produtos.sql"));
        builder->close();
    }

    void TearDown() override {
        // The error_code overload turns cleanup failures into nothing, so TearDown never throws.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

#ifdef KORVA_HAVE_KORVADB
    // A plant database with the login OPERADOR / "senha-de-teste" and the role password PAPEL0TESTE.
    std::string makePlantDatabase() {
        const std::string plant = (folder_ / "korva.db").string();
        korva::korvadb::Credentials credentials;
        credentials.user = "OPERADOR";
        credentials.password = "senha-de-teste";
        credentials.rolePassword = "PAPEL0TESTE";
        korva::korvadb::create(plant, credentials)->close();
        return plant;
    }
#endif

    // Runs korva-sql with `args`, `input` on its standard input.
    Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
        // The same three files are reused on every run: the ofstream truncates stdin, and O_TRUNC
        // empties stdout and stderr, so each Outcome holds only that run's output.
        const auto in = folder_ / "stdin", out = folder_ / "stdout", err = folder_ / "stderr";
        std::ofstream(in, std::ios::binary) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These opens take effect in the child before it executes, replacing descriptors 0, 1 and
        // 2.
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // argv[0] is the program path and the caller's arguments follow. The char* pointers stay
        // valid while `all` lives, and argv ends with the null pointer exec requires.
        std::vector<std::string> all{KORVA_SQL_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        Outcome result;
        if (posix_spawn(&pid, KORVA_SQL_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            // Blocks until the child ends; only a normal exit gives its exit code.
            waitpid(pid, &status, 0);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }

    // For example, runSql("select 1", {"--format", "tsv"}) runs: program, database_, -e, select 1,
    // --format, tsv.
    Outcome runSql(const std::string& sql, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{database_, "-e", sql};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    std::filesystem::path folder_;
    std::string database_;
};

}  // namespace korva_sql_testing
