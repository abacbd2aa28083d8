/*
 * Opens, creates and logs into database files, and prepares each connection's session before it is
 * handed back. The three entry points (create, openAsOwner, login) open a Connection and then call
 * install, which sets the session's owner flag, creates the session tables when they are absent,
 * loads the stored clock offset, sets a default company and attaches the access policy and role
 * verifier. On any exception, each entry point closes the connection it opened and rethrows, so
 * callers never receive a half-prepared connection. Reads of the KORVA tables here run while a
 * DefinerRights object is alive.
 */
#include "korva/korvadb/korvadb.h"

#include "korva/engine/role_password.h"

#include <filesystem>
#include <stdexcept>

#include "embedded_sql.h"
#include "korva/engine/error.h"
#include "raw_sqlite.h"
#include "routines.h"
#include "schema.h"
#include "security.h"
#include "session_state.h"

namespace korva::korvadb {

namespace {

using engine::Connection;

// Throws kInsufficientPrivileges unless install marked this session as the owner's; setClockOffset
// calls it before persisting anything.
void requireOwner(Connection& connection) {
    if (!connection.session().isOwner) {
        throw engine::Error(engine::kInsufficientPrivileges,
                            "insufficient privileges: only the owner may do this");
    }
}

void createSessionTables(Connection& connection) {
    // Returns early when the session table already exists, so install can run on every open
    // without rerunning the script.
    if (detail::rawTableExists(connection.raw(), "KORVA.KORVA_SESSION", true)) {
        return;
    }
    // The rights object lives until the function returns, so it covers the whole embedded script.
    detail::DefinerRights rights(connection);
    connection.executeScript(detail::embeddedSql("session_tables.sql"));
}

// Yields 0.0 in three cases: the parameter table is absent (a file with no schema yet), no row has
// the offset's name, or its VALOR_NUMERO is NULL.
double storedClockOffset(Connection& connection) {
    sqlite3* db = connection.raw();
    if (!detail::rawTableExists(db, "KORVA.PARAMETRO_SERVIDOR")) {
        return 0.0;
    }
    detail::DefinerRights rights(connection);
    detail::RawStatement row(db, "SELECT VALOR_NUMERO FROM \"KORVA.PARAMETRO_SERVIDOR\" WHERE NOME = ?1");
    row.bind(1, std::string_view(detail::kClockOffsetSetting));
    return row.step() && !row.isNull(0) ? row.real(0) : 0.0;
}

// Refuses a missing path up front and opens with create turned off, so logging in or opening as
// owner never makes an empty file.
std::shared_ptr<Connection> openExisting(const std::string& path) {
    if (!std::filesystem::exists(path)) {
        throw engine::Error(engine::kNotConnected, "not connected: no database file " + path);
    }
    engine::OpenOptions options;
    options.create = false;
    return Connection::open(path, options);
}

}  // namespace

std::shared_ptr<Connection> create(const std::string& path, const Credentials& credentials) {
    detail::checkCredentials(credentials);
    // Opened with default options, unlike openExisting, because this is the path that makes a new
    // file.
    auto owner = Connection::open(path);
    try {
        // Runs before the version check because schemaVersion reads through DefinerRights on this
        // connection.
        install(*owner, true);
        const std::optional<int> version = schemaVersion(*owner);
        // A file written by a newer schema is rejected; an older or equal version is left as it
        // is, since the schema is applied only when no version row exists.
        if (version && *version > kSchemaVersion) {
            throw std::runtime_error("the database has schema version " + std::to_string(*version) +
                                     ", newer than this program's " + std::to_string(kSchemaVersion));
        }
        // Kept alive to the end of the try block, so it covers the schema and both credential
        // writes.
        detail::UnsyncedWrites fast(owner->raw());
        if (!version) {
            detail::applySchema(*owner, true);
        }
        detail::storeRolePassword(*owner, detail::kApplicationRole, credentials.rolePassword);
        detail::storeUser(*owner, credentials.user, credentials.password, credentials.defaultCompany);
    } catch (...) {
        owner->close();
        throw;
    }
    return owner;
}

void addUser(Connection& owner, const std::string& user, const std::string& password, int defaultCompany) {
    detail::storeUser(owner, user, password, defaultCompany);
}

void setRolePassword(Connection& owner, const std::string& rolePassword) {
    detail::storeRolePassword(owner, detail::kApplicationRole, rolePassword);
}

std::shared_ptr<Connection> openAsOwner(const std::string& path) {
    auto owner = openExisting(path);
    try {
        install(*owner, true);
    } catch (...) {
        owner->close();
        throw;
    }
    return owner;
}

std::shared_ptr<Connection> login(const std::string& path, const std::string& user,
                                  const std::string& password) {
    // The login record is checked on the raw handle before install, so a wrong password fails
    // before any session setup.
    auto connection = openExisting(path);
    try {
        const detail::LoginRecord record = detail::verifyLogin(connection->raw(), user, password);
        engine::Session& session = connection->session();
        // The user is set before install, so the session already names the user while install
        // runs.
        session.user = record.user;
        install(*connection, false);
        // Runs after install, replacing the company 1 that install sets on a fresh session with
        // the user's stored default.
        detail::setCurrentCompany(session, record.defaultCompany);
    } catch (...) {
        connection->close();
        throw;
    }
    return connection;
}

// Order matters: the owner flag is set before the session tables are created and the offset is
// read, and the policy and verifier are attached last. Calling it again re-reads the offset and
// keeps any company already chosen.
void install(Connection& connection, bool asOwner) {
    detail::registerRoutines();
    engine::Session& session = connection.session();
    session.isOwner = asOwner;
    createSessionTables(connection);
    session.clockOffsetSeconds = storedClockOffset(connection);
    // Only a session without a company variable gets company 1, so a reinstall keeps the current
    // choice.
    if (!session.variables.count(detail::kCompanyVariable)) {
        detail::setCurrentCompany(session, 1);
    }
    connection.setAccessPolicy(detail::accessPolicy());
    connection.setRoleVerifier(detail::roleVerifier());
}

// Opens read-only without creating, so probing a path never writes to it.
std::optional<int> schemaVersionOfFile(const std::string& path) {
    engine::OpenOptions options;
    options.create = false;
    options.readOnly = true;
    auto connection = Connection::open(path, options);
    const std::optional<int> version = schemaVersion(*connection);
    connection->close();
    return version;
}

// Returns nullopt both when the version table is absent and when it has no rows, because MAX over
// an empty table yields NULL; otherwise it returns the highest version recorded.
std::optional<int> schemaVersion(Connection& connection) {
    sqlite3* db = connection.raw();
    if (!detail::rawTableExists(db, "KORVA.VERSAO_ESQUEMA")) {
        return std::nullopt;
    }
    detail::DefinerRights rights(connection);
    detail::RawStatement row(db, "SELECT MAX(VERSAO) FROM \"KORVA.VERSAO_ESQUEMA\"");
    if (!row.step() || row.isNull(0)) {
        return std::nullopt;
    }
    return static_cast<int>(row.integer(0));
}

// Persists first and only then updates this session, so a failed write leaves the live offset
// unchanged; other open connections pick up the new value on their next install.
void setClockOffset(Connection& owner, double seconds) {
    requireOwner(owner);
    detail::recordClockOffset(owner, seconds);
    owner.session().clockOffsetSeconds = seconds;
}

}  // namespace korva::korvadb
