#pragma once
// The server's failures as the dialect's errors: one table from SQLSTATE to the dialect's code.
#include <string>
#include <string_view>
#include <vector>

#include "korva/engine/error.h"

struct pg_result;

namespace korva::server {

// The error a failed result reports.
engine::Error resultError(const pg_result* result);
// The error for a failure without a result (the connection lost, a login refused).
engine::Error connectionError(std::string_view sqlstate, const std::string& message);
// The error for a login that failed, from libpq's message: a refused login, an address that
// cannot be read, or a server that cannot be reached.
engine::Error loginError(const std::string& message);
// The text with each secret (a password) replaced by "****".
std::string withoutSecrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace korva::server
