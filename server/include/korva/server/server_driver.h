#pragma once
// The client's driver for a PostgreSQL server. SERVER NAME is a connection URI
// ("postgresql://..." or "postgres://..."); the login's user and password, when given, stand in
// for the URI's. Registered with the client when this library is loaded.
#include <string_view>

namespace korva::server {

inline constexpr std::string_view kServerDriverName = "postgresql";

// True for a server address this driver takes.
bool isServerUri(std::string_view server);

}  // namespace korva::server
