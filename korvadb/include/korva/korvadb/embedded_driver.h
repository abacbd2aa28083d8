#pragma once
// The client's driver for the embedded plant database: SERVER NAME is the database file, the
// login is checked by korvadb. Registered with the client when this library is loaded; its
// connections keep the engine's handles.
#include <memory>
#include <string_view>

#include "korva/data/driver.h"
#include "korva/engine/connection.h"

namespace korva::korvadb {

inline constexpr std::string_view kEmbeddedDriverName = "embedded";

// The client connection over an engine connection (same handle, same session).
std::shared_ptr<data::DriverConnection> driverConnection(std::shared_ptr<engine::Connection> connection);

// The engine connection behind a connection of this driver; null for another driver's.
std::shared_ptr<engine::Connection> engineConnection(const data::DriverConnection& connection);

}  // namespace korva::korvadb
