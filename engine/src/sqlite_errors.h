#pragma once
// SQLite failures as server-style errors.
#include <string>

#include "korva/engine/error.h"

struct sqlite3;

namespace korva::engine {

// The error for a failed SQLite call: rc is the (extended) result code, message SQLite's text,
// path the database file (named in I/O errors).
Error sqliteError(int rc, const std::string& message, const std::string& path);
Error sqliteError(sqlite3* db, int rc, const std::string& path);

}  // namespace korva::engine
