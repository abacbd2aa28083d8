#pragma once
// The command line of korva-demo-db.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korva::demodb {

struct Options {
    std::string file;
    std::optional<int64_t> boxes;   // --boxes N: the plant-scale set instead of the demo set
    std::string user;               // --user or KORVA_DB_USER
    std::string password;           // --password or KORVA_DB_PASSWORD
    std::string rolePassword;       // --role-password or KORVA_ROLE_PASSWORD
    int defaultCompany = 1;         // --company
    double clockOffsetSeconds = 0;  // --clock-offset
    uint64_t seed = 20240521;       // --seed
    bool force = false;             // --force: replace an existing file
    bool resetCredentials = false;  // --reset-credentials: give an existing file these passwords
    bool help = false;
};

// Reads the arguments, completing the credentials from the environment (`getenv` stands in for
// std::getenv in tests). Refuses a bad command line with std::invalid_argument carrying the reason;
// no message ever contains a password.
Options parseOptions(const std::vector<std::string>& args,
                     const std::function<const char*(const char*)>& getenv);

const char* usageText();

}  // namespace korva::demodb
