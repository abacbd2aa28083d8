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

}  // namespace korva::server::testing
