#pragma once
// The server's failures as the dialect's errors: one table from SQLSTATE to the dialect's code.
#include <string>
#include <string_view>

#include "korva/engine/error.h"

struct pg_result;

namespace korva::server {

// The error a failed result reports.
engine::Error resultError(const pg_result* result);
// The error for a failure without a result (the connection lost, a login refused).
engine::Error connectionError(std::string_view sqlstate, const std::string& message);

}  // namespace korva::server
