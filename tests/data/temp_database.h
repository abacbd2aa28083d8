/*
 * Gives each test a database file in its own folder, built in SetUp from the caixas.sql fixture
 * and removed in TearDown. makeDatabase hands out a TDatabase whose connect function opens that
 * file and records each call. expectFailureMentioning checks the text of a thrown engine::Error.
 */
#pragma once
// A plant-like database file in a fresh temporary folder, built from an SQL fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "korva/data/database.h"
#include "korva/data/query.h"
#include "korva/engine/connection.h"
#include "korva/korvadb/embedded_driver.h"

namespace korva::data::testing {

// The name is taken relative to the KORVA_DATA_FIXTURES folder and read whole into one string.
inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(KORVA_DATA_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TempDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // A random suffix keeps concurrent test runs from sharing a folder.
        folder_ = std::filesystem::temp_directory_path() / ("korva-data-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        file_ = (folder_ / "plant.db").string();
        auto builder = engine::Connection::open(file_);
        // The builder is closed, so each test starts with no connection to the file open.
        builder->executeScript(readFixture("caixas.sql"));
        builder->close();
    }

    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A database named `name` that connects by itself to the fixture file (no login).
    std::unique_ptr<TDatabase> makeDatabase(const std::string& name = "Data_Base") {
        auto database = std::make_unique<TDatabase>(name);
        database->Params().Add("SERVER NAME=" + file_);
        // The function reads "server name" and "SERVER NAME", and the tests expect both to find
        // the same parameter.
        database->SetConnectFunction([this](const TDatabase& db) {
            ++connects_;
            seenServerName_ = db.Params().Values("server name");
            return korvadb::driverConnection(engine::Connection::open(db.Params().Values("SERVER NAME")));
        });
        return database;
    }

    std::filesystem::path folder_;
    std::string file_;
    // connects_ counts connect-function calls, telling a database's own connection apart from an
    // adopted handle, which leaves it at 0.
    int connects_ = 0;
    std::string seenServerName_;
};

// Runs `statement` and expects a failure whose message contains `part`.
template <typename Statement>
void expectFailureMentioning(Statement statement, const std::string& part) {
    try {
        statement();
        // Reached only when the statement returns normally; an exception other than engine::Error
        // passes through uncaught.
        ADD_FAILURE() << "expected a failure mentioning " << part;
    } catch (const engine::Error& error) {
        EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
    }
}

}  // namespace korva::data::testing
