/*
 * Vets a role password and builds the statement that enables the role. rolePasswordProblem names
 * the first rule the password breaks, or returns nothing. setRoleStatement refuses a bad password
 * with kRoleNotGranted; otherwise it places the password between double quotes in SET ROLE.
 */
#include "korva/engine/role_password.h"

#include <algorithm>

#include "korva/engine/error.h"

namespace korva::engine {

namespace {

// ASCII letters, digits, _, $ and # only. Any other byte, including each byte of a UTF-8 sequence,
// fails.
bool allowedCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#';
}

}  // namespace

std::optional<std::string> rolePasswordProblem(std::string_view password) {
    if (password.empty()) {
        return "may not be empty";
    }
    if (!std::all_of(password.begin(), password.end(), allowedCharacter)) {
        return "may hold only letters, digits, _, $ and #";
    }
    return std::nullopt;
}

std::string setRoleStatement(std::string_view role, std::string_view password) {
    if (auto problem = rolePasswordProblem(password)) {
        throw Error(kRoleNotGranted, "role " + std::string(role) + " not enabled: its password " + *problem);
    }
    return "SET ROLE " + std::string(role) + " IDENTIFIED BY \"" + std::string(password) + "\"";
}

}  // namespace korva::engine
