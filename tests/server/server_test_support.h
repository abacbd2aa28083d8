#pragma once
// A fresh database of its own on the private test server for each fixture that asks.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "korva/data/driver.h"
#include "korva/engine/value.h"
#include "korva/server/private_server.h"

namespace korva::server::testing {

using admin::ownerCommand;
using admin::withDatabase;

// The owner's URI that the test server's start left in its folder; empty when no test server was
// asked for (a test program run by hand). Under ctest a missing URI is a failure, not a skip.
inline std::string ownerUri() {
    const char* dir = std::getenv("KORVA_TEST_SERVER_DIR");
    if (dir == nullptr)
        return {};
    std::ifstream in(std::string(dir) + "/uri");
    std::string uri;
    std::getline(in, uri);
    if (uri.empty())
        throw std::runtime_error(std::string("the test server in ") + dir + " left no URI");
    return uri;
}

// A database with a random name of its own, dropped at the end.
class ScratchDatabase {
public:
    ScratchDatabase() {
        owner_ = ownerUri();
        if (owner_.empty())
            return;
        std::random_device random;
        name_ = "korva_test_" + std::to_string(random()) + "_" + std::to_string(random());
        ownerCommand(owner_, "CREATE DATABASE " + name_);
        uri_ = withDatabase(owner_, name_);
    }
    ~ScratchDatabase() {
        if (uri_.empty())
            return;
        try {
            ownerCommand(owner_, "DROP DATABASE " + name_ + " WITH (FORCE)");
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool available() const { return !uri_.empty(); }
    const std::string& uri() const { return uri_; }
    const std::string& name() const { return name_; }

private:
    std::string owner_;
    std::string name_;
    std::string uri_;
};

using Rows = std::vector<std::vector<engine::Value>>;

// Every row of a statement.
inline Rows rowsOf(data::DriverConnection& connection, std::string_view sql, const engine::Params& params = {}) {
    auto cursor = connection.query(sql, params);
    Rows out;
    while (cursor->next()) {
        std::vector<engine::Value> row;
        for (std::size_t i = 0; i < cursor->columns().size(); ++i)
            row.push_back(cursor->value(i));
        out.push_back(std::move(row));
    }
    return out;
}

// The first column of the first row; null without a row.
inline engine::Value first(data::DriverConnection& connection, std::string_view sql,
                           const engine::Params& params = {}) {
    auto cursor = connection.query(sql, params);
    return cursor->next() ? cursor->value(0) : engine::Value();
}

// This machine's local time shifted by some seconds, in the dialect's days.
inline double localDays(double offsetSeconds) {
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(offsetSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return engine::daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                 local.tm_min, local.tm_sec);
}

inline std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs scripts/pg-cluster ACTION on a server folder of a test's own, its output dropped; its exit status.
inline int pgCluster(const std::string& action, const std::filesystem::path& folder, const std::string& extra = "") {
    const std::string command =
        std::string(KORVA_PG_CLUSTER) + " " + action + " '" + folder.string() + "'" + extra + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

// A new folder of this process's own under the temporary folder, which a server started as an
// unprivileged user (the tests run as root) can reach.
inline std::filesystem::path serverReachableFolder(const std::string& prefix) {
    auto folder = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    using std::filesystem::perms;
    std::filesystem::permissions(folder, perms::owner_all | perms::group_read | perms::group_exec |
                                             perms::others_read | perms::others_exec);
    return folder;
}

}  // namespace korva::server::testing
