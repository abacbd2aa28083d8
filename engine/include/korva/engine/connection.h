#pragma once
// Connections to an embedded plant database file, and the registry of open connections.
//
// A connection is one server session: its own SQLite handle, session state and caches. The
// registry hands out opaque 32-bit handles; adopting a handle shares the connection (and its
// uncommitted rows). A number that names no open connection is refused, never dereferenced.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/engine/error.h"
#include "korva/engine/session.h"
#include "korva/engine/statement.h"
#include "korva/engine/value.h"

struct sqlite3;

namespace korva::engine {

class Connection;

// Access checks made for every table a statement reads or writes.
enum class Access { Read, Insert, Update, Delete };
// Returns an error to refuse the access; nullopt to allow it. Table is the qualified upper name.
using AccessPolicy = std::function<std::optional<Error>(const Session&, const std::string& table, Access)>;
// Verifies SET ROLE name IDENTIFIED BY password; throws an Error to refuse.
using RoleVerifier = std::function<void(Connection&, const std::string& role, const std::string& password)>;

struct OpenOptions {
    bool create = true;           // create the file when missing
    int busyTimeoutMs = 5000;
    // Reading only: no write, no journal switch. A file nobody may write (no write permission
    // bit, or none for this process) is always opened so.
    bool readOnly = false;
};

// Whether `path` is an existing file marked read-only: it has no write permission bit, or this
// process may not write it. Such a file is read and never changed, even by root.
bool isReadOnlyFile(const std::string& path);

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // Opens (or creates) a database file; the connection is registered and gets its handle.
    static std::shared_ptr<Connection> open(const std::string& path, const OpenOptions& options = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    uint32_t handle() const { return handle_; }
    const std::string& path() const { return path_; }
    Session& session() { return session_; }
    const Session& session() const { return session_; }

    // Runs a statement that returns rows.
    std::unique_ptr<Cursor> query(std::string_view sql, const Params& params = {});
    // Runs anything else: DML, DDL, BEGIN ... END; blocks, SET ROLE, COMMIT, ROLLBACK.
    // Returns the number of rows changed (DML), else 0.
    int64_t execute(std::string_view sql, const Params& params = {});
    // Runs a script of statements separated as korva-sql reads them (";" at line end, "/" after blocks).
    void executeScript(std::string_view script);
    // The SQLite text the engine hands to SQLite for this statement (not run).
    std::string translate(std::string_view sql);

    void setAccessPolicy(AccessPolicy policy);
    void setRoleVerifier(RoleVerifier verifier);

    // Forgets cached translations and statements (after a schema change made behind the engine).
    void clearCaches();

    sqlite3* raw() const;  // for korvadb's bulk loaders; not for modules

    // Closes the SQLite handle and removes the connection from the registry. Idempotent.
    void close();
    bool isOpen() const;

    struct Impl;

private:
    Connection();
    uint32_t handle_ = 0;
    std::string path_;
    Session session_;
    std::unique_ptr<Impl> impl_;
};

// Registry of open connections, shared by every module of the process (the host and the
// plug-in load the same engine library).
class ConnectionRegistry {
public:
    // The connection a handle names; throws Error(kInvalidHandle) when it names none.
    static std::shared_ptr<Connection> adopt(uint32_t handle);
    static bool isOpen(uint32_t handle);
};

}  // namespace korva::engine
