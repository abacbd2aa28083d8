#pragma once
// Shared pieces of the engine tests: a temporary folder with real database files, and a way
// to run plain SQLite statements on a connection's handle.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "korva/engine/connection.h"
#include "korva/engine/error.h"
#include "korva/engine/value.h"

namespace korva::engine::test {

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("korva-engine-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A fixture with one open connection on a fresh database file.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { db = Connection::open(folder.file("test.db")); }
    void TearDown() override {
        if (db) {
            db->close();
        }
    }

    TempFolder folder;
    std::shared_ptr<Connection> db;
};

// Runs a plain SQLite statement (no translation) and returns the first column of its first row.
inline Value rawScalar(Connection& c, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(c.raw(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(c.raw()));
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const std::string message = sqlite3_errmsg(c.raw());
        sqlite3_finalize(stmt);
        throw std::runtime_error(message);
    }
    Value v;
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_INTEGER:
                v = Value(static_cast<int64_t>(sqlite3_column_int64(stmt, 0)));
                break;
            case SQLITE_FLOAT:
                v = Value(sqlite3_column_double(stmt, 0));
                break;
            case SQLITE_TEXT:
                v = Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
                break;
            default:
                break;
        }
    }
    sqlite3_finalize(stmt);
    return v;
}

inline void rawExec(Connection& c, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(c.raw(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message != nullptr ? message : "failed";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

// The error code a call throws, or 0 when it throws none.
template <typename F>
int errorCodeOf(F&& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const Error& e) {
        if (message != nullptr) {
            *message = e.what();
        }
        return e.code();
    }
    return 0;
}

inline std::string describe(const Value& v) {
    if (v.isNull()) {
        return "null";
    }
    if (v.isText()) {
        return "'" + v.text() + "'";
    }
    if (v.isDate()) {
        return "date " + formatIsoDate(v.date().days);
    }
    return (v.isInteger() ? "integer " : "real ") + v.toText();
}

// Numbers compare by value whatever their storage (5 and 5.0 are the same number).
inline ::testing::AssertionResult sameValue(const Value& expected, const Value& actual) {
    const bool same = (expected.isNumber() && actual.isNumber()) ? expected.toDouble() == actual.toDouble()
                                                                 : expected == actual;
    if (same) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << describe(expected) << ", got " << describe(actual);
}

}  // namespace korva::engine::test
