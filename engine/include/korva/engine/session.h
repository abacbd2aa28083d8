#pragma once
// Per-connection session state: what the server keeps for one session.
#include <functional>
#include <map>
#include <set>
#include <string>

#include "korva/engine/value.h"

namespace korva::engine {

struct Session {
    // Format of implicit date-to-text conversions (|| of a date, TO_CHAR without a mask).
    std::string dateFormat = "DD-MON-RR";
    // NLS numeric characters: decimal separator then group separator.
    std::string numericCharacters = ".,";
    // Server clock: SYSDATE = the machine's clock + this many seconds.
    double clockOffsetSeconds = 0.0;
    // Roles enabled with SET ROLE (upper-case names).
    std::set<std::string> enabledRoles;
    // Logged-in user (upper case); empty for the file's owner (local administration).
    std::string user;
    bool isOwner = true;
    // Free state for stored routines (package variables), by upper-case key.
    std::map<std::string, Value> variables;
};

}  // namespace korva::engine
