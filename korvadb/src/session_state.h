#pragma once
// Package state kept per session in Session::variables, and definer rights for stored routines.
#include <cstdint>
#include <string>

#include "korva/engine/connection.h"
#include "korva/engine/session.h"

namespace korva::korvadb::detail {

// KORVA.PKG_KORVA's current company.
inline const std::string kCompanyVariable = "KORVA.PKG_KORVA.EMPRESA";
// Depth of stored-routine calls running with their owner's rights. Only routines change it: SQL
// has no way to reach Session::variables.
inline const std::string kDefinerDepthVariable = "KORVA$DEFINER_DEPTH";

int64_t currentCompany(const engine::Session& session);
void setCurrentCompany(engine::Session& session, int64_t company);

bool runsWithDefinerRights(const engine::Session& session);

// While alive, statements the routine runs on the connection are checked as the owner's: a stored
// routine acts with the rights of the schema that holds it, not of its caller.
class DefinerRights {
public:
    explicit DefinerRights(engine::Connection& connection);
    ~DefinerRights();
    DefinerRights(const DefinerRights&) = delete;
    DefinerRights& operator=(const DefinerRights&) = delete;

private:
    engine::Session& session_;
};

}  // namespace korva::korvadb::detail
