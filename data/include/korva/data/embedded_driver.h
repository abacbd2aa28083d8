#pragma once
// The driver for the embedded plant database: SERVER NAME is the database file, USER NAME the
// login. The password is the caller's (from the environment or a keyring); it is never kept.
#include <memory>
#include <string>

#include "korva/engine/connection.h"

namespace korva::data {

class TDatabase;

std::shared_ptr<engine::Connection> connectEmbedded(const TDatabase& database, const std::string& password);

// True when the program was built with the plant database (otherwise connectEmbedded refuses).
bool embeddedDriverAvailable();

}  // namespace korva::data
