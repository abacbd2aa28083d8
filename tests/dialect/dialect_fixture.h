#pragma once
// The dialect as every driver must speak it: one suite, run on a fresh embedded database file and
// on a fresh database of the private test server. Statements whose result the server driver does
// not give yet are listed in serverGaps(), each with what is missing: on the server they are
// reported and left out, and a gap that starts to hold is reported too, so that it leaves the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "korva/data/driver.h"
#include "korva/engine/connection.h"
#include "korva/korvadb/embedded_driver.h"
#include "server_test_support.h"

namespace korva::dialect::testing {

using engine::Date;
using engine::Params;
using engine::Value;
using Rows = std::vector<std::vector<Value>>;

struct QueryCase {
    const char* sql;
    Value expected;
};

struct RowsCase {
    const char* sql;
    Rows expected;
};

inline Date on(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0) {
    return Date{engine::daysFromCivil(y, m, d, hh, mi, ss)};
}

// Statements whose result the server driver does not give yet, and why.
const std::map<std::string, std::string>& serverGaps();

// Numbers compare by value whatever their storage (5 and 5.0 are the same number).
::testing::AssertionResult sameValue(const Value& expected, const Value& actual);

// The error code a call throws, or 0 when it throws none.
template <typename F>
int errorCodeOf(F&& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const engine::Error& e) {
        if (message != nullptr)
            *message = e.what();
        return e.code();
    }
    return 0;
}

class DialectTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool onServer() const { return GetParam() == "server"; }
    // The address of this test's database on the server; empty on the embedded driver.
    std::string serverUri() const { return scratch_ ? scratch_->uri() : std::string(); }
    // Runs the statements of a script, one a line-ending ";".
    void script(const std::string& text);
    Value one(std::string_view sql, const Params& params = {});
    Rows rows(std::string_view sql, const Params& params = {});
    // True (and reported) when the statement is a known gap of the server driver.
    bool knownGap(const std::string& sql);
    void expectValues(const std::vector<QueryCase>& cases);
    void expectRows(const std::vector<RowsCase>& cases);

    std::shared_ptr<data::DriverConnection> db;

private:
    std::filesystem::path folder_;
    std::unique_ptr<server::testing::ScratchDatabase> scratch_;
};

}  // namespace korva::dialect::testing
