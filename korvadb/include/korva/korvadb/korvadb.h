#pragma once
// The embedded plant database: schema, stored routines, users and rights, on the engine.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "korva/engine/connection.h"

namespace korva::korvadb {

// The schema version this library creates and understands.
inline constexpr int kSchemaVersion = 1;

// Who may use a new database. No password has a built-in value: the creator supplies them.
struct Credentials {
    std::string user;          // login name, e.g. "OPERADOR"
    std::string password;      // login password (stored only as a salted hash)
    std::string rolePassword;  // password of the role KORVA_USER (stored only as a salted hash)
    int defaultCompany = 1;    // the user's default company
};

// Creates the file with the full schema (if it has none yet) and records the schema version.
// Adds the user of `credentials` and sets the role password. Returns the owner's connection.
std::shared_ptr<engine::Connection> create(const std::string& path, const Credentials& credentials);

// Adds (or replaces) a login user on an existing database, as its owner.
void addUser(engine::Connection& owner, const std::string& user, const std::string& password,
             int defaultCompany);

// Opens a file as its owner (local administration): every schema readable, routines installed.
std::shared_ptr<engine::Connection> openAsOwner(const std::string& path);

// Opens a file as a login user: a wrong name or password is refused (ORA-01017); reading the
// plant schemas needs SET ROLE KORVA_USER IDENTIFIED BY <role password>. The session starts with
// the user's default company.
std::shared_ptr<engine::Connection> login(const std::string& path, const std::string& user,
                                          const std::string& password);

// Installs the stored routines, the access policy and the role verifier on a connection opened
// by the engine directly (openAsOwner and login do this themselves).
void install(engine::Connection& connection, bool asOwner);

// The schema version a database records; nullopt when the file holds no plant schema.
std::optional<int> schemaVersion(engine::Connection& connection);

// The schema version the file at `path` records, read without changing the file; nullopt for an
// empty file or a database without the plant schema. Throws engine::Error when the file is no
// database at all.
std::optional<int> schemaVersionOfFile(const std::string& path);

// Sets the password of the role KORVA_USER, as the owner.
void setRolePassword(engine::Connection& owner, const std::string& rolePassword);

// The server clock: SYSDATE is the machine's clock shifted by a per-database number of seconds
// (positive: the server runs ahead). Stored in KORVA.PARAMETRO_SERVIDOR and read by every
// connection korvadb opens; this sets it, as the owner, and applies it to `owner` at once.
void setClockOffset(engine::Connection& owner, double seconds);

}  // namespace korva::korvadb
