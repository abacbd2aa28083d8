#pragma once
// The driver interface of the client: what a database connection must offer, whatever server
// runs behind it, and the table of drivers a connection is opened with.
//
// A driver registers itself when its library is loaded. The driver for a server name is the
// first registered one that accepts it (a server address names its kind; a file name does not).
// Every open connection has an opaque 32-bit handle, unique in the process whatever its driver;
// adopting a handle asks each driver whether it names one of its connections.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "korva/engine/error.h"
#include "korva/engine/statement.h"

namespace korva::data {

class DriverConnection {
public:
    virtual ~DriverConnection() = default;

    virtual uint32_t handle() const = 0;
    virtual bool isOpen() const = 0;
    // The name of the driver that opened it ("embedded", "postgresql").
    virtual std::string_view driverName() const = 0;

    // A statement that returns rows: the cursor reads them as they are asked for.
    virtual std::unique_ptr<engine::Cursor> query(std::string_view sql,
                                                  const engine::Params& params = {}) = 0;
    // Anything else (DML, blocks, SET ROLE, COMMIT...); the number of rows changed by DML, else 0.
    virtual int64_t execute(std::string_view sql, const engine::Params& params = {}) = 0;

    // Transaction steps. Statements commit by themselves until begin(); commit() or rollback()
    // ends what begin() started.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // Ends the session and frees the handle. Idempotent.
    virtual void close() = 0;
};

// How a connection is asked for: the server (a database file or a server address), the login
// and its password. The password is used to log in and never kept.
struct LoginRequest {
    std::string server;
    std::string user;
    std::string password;
};

struct Driver {
    std::string name;
    std::function<bool(std::string_view server)> accepts;
    std::function<std::shared_ptr<DriverConnection>(const LoginRequest&)> connect;
    // The open connection a handle names among this driver's, or null.
    std::function<std::shared_ptr<DriverConnection>(uint32_t handle)> find;
};

// Adds a driver to the table; a driver of the same name is replaced.
void registerDriver(Driver driver);

// Opens a connection with the driver that accepts the server; refused when none does.
std::shared_ptr<DriverConnection> connect(const LoginRequest& request);

// The connection a handle names, whatever its driver; throws Error(kInvalidHandle) when it
// names none.
std::shared_ptr<DriverConnection> adoptConnection(uint32_t handle);
bool isOpenHandle(uint32_t handle);

}  // namespace korva::data
