#pragma once
// Shared helpers of the plant database tests: real files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "korva/engine/connection.h"
#include "korva/engine/error.h"
#include "korva/korvadb/korvadb.h"

namespace korvadb_test {

namespace fs = std::filesystem;

inline const char* kUser = "OPERADOR";
inline const char* kPassword = "senha-do-operador";
inline const char* kRolePassword = "PAPEL7TESTE9KORVA3USER5X2Q8W";

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

korva::korvadb::Credentials testCredentials(int defaultCompany = 1);

// A logged-in session with the role KORVA_USER enabled.
std::shared_ptr<korva::engine::Connection> loginWithRole(const std::string& file);

// Every row of a query, each value as text (null as ""), for compact expectations.
std::vector<std::vector<std::string>> rows(korva::engine::Connection& connection, const std::string& sql,
                                           const korva::engine::Params& params = {});

// The single value of a one-row, one-column query.
korva::engine::Value scalar(korva::engine::Connection& connection, const std::string& sql,
                            const korva::engine::Params& params = {});

// The server error code a statement fails with, or 0 when it runs.
int errorCodeOf(korva::engine::Connection& connection, const std::string& sql,
                const korva::engine::Params& params = {});

// A label screen's own statement, read from the file the library embeds.
std::string screenStatement(const std::string& file);

// Today's date in the server's clock, in days.
double serverToday(korva::engine::Connection& connection);

}  // namespace korvadb_test
