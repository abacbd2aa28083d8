#pragma once
// The one rule for the password of a role, checked where a password is set (the database's
// owner) and where one is given (SET ROLE ... IDENTIFIED BY "..."): letters, digits, _, $ and #,
// so that it never ends the quoted name it stands in, whichever program handles it.
#include <optional>
#include <string>
#include <string_view>

namespace korva::engine {

// Why `password` cannot be a role password ("may hold only letters, digits, _, $ and #");
// nullopt when it can.
std::optional<std::string> rolePasswordProblem(std::string_view password);

// The statement that enables `role` with `password`; throws Error (ORA-01924) when the password
// breaks the rule, without quoting it.
std::string setRoleStatement(std::string_view role, std::string_view password);

}  // namespace korva::engine
