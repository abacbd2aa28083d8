#pragma once
// A named database: the connection every query naming it runs on.
//
// It is connected in one of two ways: by adopting the handle of a connection opened elsewhere
// (SetHandle: no login, no AfterConnect), or by itself when a query opens while it is
// unconnected (its connect function logs in with its own parameter list, then AfterConnect runs).
// Databases with a name are listed process-wide; names are matched without regard to case.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korva/data/strings.h"
#include "korva/data/driver.h"

namespace korva::data {

class TQuery;

class TDatabase {
public:
    // Opens a connection with the database's own parameters. It does not run AfterConnect.
    using ConnectFunction = std::function<std::shared_ptr<DriverConnection>(const TDatabase&)>;

    TDatabase();
    explicit TDatabase(const std::string& databaseName);
    ~TDatabase();  // closes its queries quietly; an adopted connection stays open
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    const std::string& DatabaseName() const { return name_; }
    // Refused while connected or when another database already has the name.
    void SetDatabaseName(const std::string& name);

    std::string DriverName;
    bool LoginPrompt = false;  // never prompted: kept for the screens' definitions

    // NAME=VALUE lines. Changing them while connected is refused.
    TStrings& Params() { return params_; }
    const TStrings& Params() const { return params_; }

    bool Connected() const;
    void SetConnected(bool connected);
    // Connects with the connect function, then runs AfterConnect. Nothing when connected.
    // When AfterConnect fails the connection stays open and the failure is raised.
    void Open();
    // Closes the queries, then disconnects a connection of its own or releases an adopted one.
    void Close();
    void CloseDataSets();
    int DataSetCount() const { return static_cast<int>(dataSets_.size()); }

    // The handle of the connection in use; 0 when unconnected.
    uint32_t Handle() const;
    // A handle adopts that connection (a number naming no open connection is refused and the
    // database is left as it was); 0 drops the connection in use. Either way the queries are
    // closed first, and an adopted connection is never closed here.
    void SetHandle(uint32_t handle);
    // True while the connection in use was adopted rather than opened by this database.
    bool IsAdopted() const { return connection_ && !ownsConnection_; }

    // Runs each time the database connects by itself.
    std::function<void(TDatabase& sender)> AfterConnect;

    void SetConnectFunction(ConnectFunction connect) { connect_ = std::move(connect); }
    const ConnectFunction& GetConnectFunction() const { return connect_; }
    // The function new databases start with (connectDatabase with the PASSWORD parameter when
    // there is one).
    static void SetDefaultConnectFunction(ConnectFunction connect);
    static ConnectFunction DefaultConnectFunction();

    // The connection in use; null when unconnected.
    std::shared_ptr<DriverConnection> Connection() const { return connection_; }
    // The connection in use, connecting first when unconnected.
    DriverConnection& RequireConnection();

private:
    friend class TQuery;
    void attach(TQuery* query);
    void detach(TQuery* query);
    void refuseWhenConnected(const char* what) const;
    void releaseConnection();

    std::string name_;
    TStrings params_;
    ConnectFunction connect_;
    std::shared_ptr<DriverConnection> connection_;
    bool ownsConnection_ = false;
    std::vector<TQuery*> dataSets_;
};

// Logs in with the database's SERVER NAME and USER NAME, through the driver that takes the
// server, with the caller's password (from the environment or a keyring; never kept).
std::shared_ptr<DriverConnection> connectDatabase(const TDatabase& database, const std::string& password);

// The process-wide list of named databases.
TDatabase* FindDatabase(std::string_view name);    // null when none has the name
TDatabase& DatabaseByName(std::string_view name);  // refused when none has the name
std::vector<TDatabase*> Databases();

}  // namespace korva::data
