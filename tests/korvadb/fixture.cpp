/*
 * Gives each test a private temporary folder and a logged-in session, and turns query results into
 * row lists, single values or error codes so expectations stay short. TempFolder builds a unique
 * path from the process id, a clock stamp and a counter, and deletes it on destruction.
 * loginWithRole logs in and then enables the role KORVA_USER on that same connection. rows, scalar
 * and errorCodeOf each run one statement and report problems through gtest rather than by
 * throwing.
 */
#include "fixture.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

#include <atomic>
#include <chrono>

namespace korvadb_test {

TempFolder::TempFolder() {
    // Shared by every TempFolder in the process, so two folders made within the same clock tick
    // still get different names.
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() / ("korvadb-test-" + std::to_string(getpid()) + "-" +
                                         std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps the destructor from throwing; if removal fails, the folder is
    // simply left behind.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

korva::korvadb::Credentials testCredentials(int defaultCompany) {
    korva::korvadb::Credentials credentials;
    credentials.user = kUser;
    credentials.password = kPassword;
    credentials.rolePassword = kRolePassword;
    credentials.defaultCompany = defaultCompany;
    return credentials;
}

std::shared_ptr<korva::engine::Connection> loginWithRole(const std::string& file) {
    auto connection = korva::korvadb::login(file, kUser, kPassword);
    connection->execute(std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword);
    return connection;
}

std::vector<std::vector<std::string>> rows(korva::engine::Connection& connection, const std::string& sql,
                                           const korva::engine::Params& params) {
    auto cursor = connection.query(sql, params);
    std::vector<std::vector<std::string>> result;
    while (cursor->next()) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < cursor->columns().size(); ++i) {
            row.push_back(cursor->value(i).toText());
        }
        result.push_back(std::move(row));
    }
    return result;
}

korva::engine::Value scalar(korva::engine::Connection& connection, const std::string& sql,
                            const korva::engine::Params& params) {
    auto cursor = connection.query(sql, params);
    // An empty result records a non-fatal failure and returns a default Value, so the test goes on
    // and later comparisons against it fail as well.
    if (!cursor->next()) {
        ADD_FAILURE() << "no row from: " << sql;
        return {};
    }
    return cursor->value(0);
}

int errorCodeOf(korva::engine::Connection& connection, const std::string& sql,
                const korva::engine::Params& params) {
    try {
        // rfind at position 0 is a prefix test: only a leading "SELECT" or "select" is run as a
        // query, and it is drained to the end so errors raised while fetching later rows are
        // caught too; anything else, including "Select" or leading spaces, goes to execute.
        if (sql.rfind("SELECT", 0) == 0 || sql.rfind("select", 0) == 0) {
            auto cursor = connection.query(sql, params);
            while (cursor->next()) {
            }
        } else {
            connection.execute(sql, params);
        }
    } catch (const korva::engine::Error& error) {
        // Only korva::engine::Error becomes a code; any other exception still propagates.
        return error.code();
    }
    return 0;
}

std::string screenStatement(const std::string& file) {
    std::ifstream in(std::string(KORVA_LABELS_SQL_DIR) + "/" + file);
    // EXPECT rather than ASSERT: a missing file records a failure and yields an empty statement.
    EXPECT_TRUE(in.good()) << file;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double serverToday(korva::engine::Connection& connection) {
    // TRUNC drops the time of day, so the result is a whole day number.
    return scalar(connection, "SELECT TRUNC(SYSDATE) FROM DUAL").toDouble();
}

}  // namespace korvadb_test
