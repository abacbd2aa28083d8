#pragma once
// Logins, the application role and the rights of a session.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "korva/engine/connection.h"
#include "korva/korvadb/korvadb.h"

namespace korva::korvadb::detail {

inline const std::string kApplicationRole = "KORVA_USER";

// Checks a login name (a letter, then letters, digits, _, $ or #; at most 30) and upper-cases it.
// Throws std::invalid_argument for anything else.
std::string normalizeUserName(const std::string& name);

// Refuses credentials a new database cannot be given (std::invalid_argument): a bad user name, an
// empty password, a role password outside the one rule.
void checkCredentials(const Credentials& credentials);

// Owner only. Adds or replaces a login user (granted the application role) / sets a role's password.
// Empty passwords are refused (std::invalid_argument).
void storeUser(engine::Connection& owner, const std::string& user, const std::string& password,
               int defaultCompany);
void storeRolePassword(engine::Connection& owner, const std::string& role, const std::string& password);

struct LoginRecord {
    std::string user;
    int64_t defaultCompany = 1;
};

// Checks a name and password against KORVA_SYS.USUARIO; throws engine::Error ORA-01017 when the
// user is unknown or the password wrong, ORA-28000 when the account is locked.
LoginRecord verifyLogin(sqlite3* db, const std::string& user, const std::string& password);

// The rules of a logged-in session (the owner and routines running with definer rights may do
// anything): KORVA.KORVA_SESSION always; the plant schemas only through the application role,
// read-only except the session's accounting work table; KORVA_SYS never.
engine::AccessPolicy accessPolicy();

// SET ROLE <role> IDENTIFIED BY <password>: the role must exist, be granted to the session's user
// (the owner holds every role) and the password must match its stored hash.
engine::RoleVerifier roleVerifier();

}  // namespace korva::korvadb::detail
