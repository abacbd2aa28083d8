/*
 * Keeps the current company and the definer-rights depth as entries of the session's variable map,
 * read through one helper that falls back to a default when an entry is missing or not a number.
 * DefinerRights raises the depth on construction and lowers it on destruction, so nested guards
 * stack and runsWithDefinerRights holds while any is alive.
 */
#include "session_state.h"

namespace korva::korvadb::detail {

namespace {

int64_t integerVariable(const engine::Session& session, const std::string& key, int64_t fallback) {
    const auto it = session.variables.find(key);
    if (it == session.variables.end() || !it->second.isNumber()) {
        return fallback;
    }
    // A real value is truncated toward zero, so 2.9 reads as 2.
    return it->second.isInteger() ? it->second.integer() : static_cast<int64_t>(it->second.real());
}

}  // namespace

int64_t currentCompany(const engine::Session& session) {
    return integerVariable(session, kCompanyVariable, 1);
}

void setCurrentCompany(engine::Session& session, int64_t company) {
    session.variables[kCompanyVariable] = engine::Value(company);
}

bool runsWithDefinerRights(const engine::Session& session) {
    return integerVariable(session, kDefinerDepthVariable, 0) > 0;
}

DefinerRights::DefinerRights(engine::Connection& connection) : session_(connection.session()) {
    session_.variables[kDefinerDepthVariable] =
        engine::Value(integerVariable(session_, kDefinerDepthVariable, 0) + 1);
}

DefinerRights::~DefinerRights() {
    session_.variables[kDefinerDepthVariable] =
        engine::Value(integerVariable(session_, kDefinerDepthVariable, 1) - 1);
}

}  // namespace korva::korvadb::detail
