#pragma once
// The client's driver for a PostgreSQL server. SERVER NAME is a connection URI
// ("postgresql://..." or "postgres://..."); the login's user and password, when given, stand in
// for the URI's. Registered with the client when this library is loaded.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::data {
class DriverConnection;
}

namespace korva::server {

inline constexpr std::string_view kServerDriverName = "postgresql";

// True for a server address this driver takes.
bool isServerUri(std::string_view server);

// A server address as it may be shown: any password it holds (user:password@, password=) is
// replaced by "***".
std::string uriForDisplay(std::string_view uri);

// For the plant database's installer, on a connection of this driver (std::invalid_argument for
// another's). SET ROLE ... IDENTIFIED BY relies on the installer's korva_sec.habilita_papel(role,
// password) and korva_sec.retira_papel(role).
//
// Runs PostgreSQL's own SQL (a script, no parameters), outside the dialect.
void runNative(data::DriverConnection& connection, std::string_view sql);
// Runs one native statement with text parameters (nullopt: null); the first value of its first
// row, nullopt when there is none or it is null.
std::optional<std::string> nativeValue(data::DriverConnection& connection, std::string_view sql,
                                       const std::vector<std::optional<std::string>>& params = {});
// Loads rows in COPY's text format (`rows`: lines of tab-separated values) with `copyStatement`
// ("COPY t (a, b) FROM STDIN").
void copyRows(data::DriverConnection& connection, std::string_view copyStatement, std::string_view rows);
// The salted SCRAM-SHA-256 verifier of a login's password, made on this side as libpq makes it:
// the clear password never travels in a statement.
std::string scramVerifier(data::DriverConnection& connection, std::string_view user, std::string_view password);

}  // namespace korva::server
