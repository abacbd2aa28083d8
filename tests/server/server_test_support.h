#pragma once
// A fresh database of its own on the private test server for each fixture that asks.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "korva/data/driver.h"

namespace korva::server::testing {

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

// The URI with another database in place of the path's one.
inline std::string withDatabase(const std::string& uri, const std::string& database) {
    const auto scheme = uri.find("://");
    const auto path = uri.find('/', scheme + 3);
    const auto query = uri.find('?', path);
    return uri.substr(0, path + 1) + database + (query == std::string::npos ? "" : uri.substr(query));
}

// Runs an administration statement as the owner, outside the dialect (CREATE DATABASE...).
inline void ownerCommand(const std::string& uri, const std::string& sql) {
    PGconn* conn = PQconnectdb(uri.c_str());
    std::string failure;
    if (PQstatus(conn) != CONNECTION_OK) {
        failure = PQerrorMessage(conn);
    } else {
        PGresult* result = PQexec(conn, sql.c_str());
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            failure = PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(conn);
    if (!failure.empty())
        throw std::runtime_error(sql + ": " + failure);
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

}  // namespace korva::server::testing
