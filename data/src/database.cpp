/*
 * Keeps a process-wide list of named TDatabase objects under a mutex, through which callers find a
 * database by name without regard to case. Each database holds one DriverConnection: either it
 * opened the connection through its connect function and closes it on release, or it adopted the
 * connection from a handle and only drops it. Queries register with attach and detach. Closing or
 * destroying a database closes those queries before the connection goes. Parameters can change
 * only while the database is disconnected.
 */
#include "korva/data/database.h"

#include <algorithm>
#include <mutex>

#include "convert.h"
#include "korva/data/error.h"
#include "korva/data/query.h"

namespace korva::data {

namespace {

struct DatabaseList {
    std::mutex mutex;
    std::vector<TDatabase*> databases;
};

DatabaseList& databaseList() {
    // Built on first use, so it is ready however early a database registers.
    static DatabaseList list;
    return list;
}

TDatabase::ConnectFunction& defaultConnect() {
    // The default takes the password from the PASSWORD parameter and leaves the other checks to
    // connectDatabase.
    static TDatabase::ConnectFunction connect = [](const TDatabase& database) {
        return connectDatabase(database, database.Params().Values("PASSWORD"));
    };
    return connect;
}

void unlist(TDatabase* database) {
    auto& list = databaseList();
    std::lock_guard lock(list.mutex);
    std::erase(list.databases, database);
}

// Lists the database under `name`; refused when another one has it.
void list(TDatabase* database, const std::string& name) {
    auto& list = databaseList();
    std::lock_guard lock(list.mutex);
    // The database itself is skipped, so renaming it to a case variant of its own name is allowed;
    // it is added only once however often it is renamed.
    for (TDatabase* other : list.databases) {
        if (other != database && sameName(other->DatabaseName(), name)) {
            throw ClientError("Duplicate database name '" + name + "'");
        }
    }
    if (std::find(list.databases.begin(), list.databases.end(), database) == list.databases.end()) {
        list.databases.push_back(database);
    }
}

}  // namespace

TDatabase::TDatabase() : connect_(defaultConnect()) {
    // A throw from this hook refuses the change, so the parameters stay fixed while connected.
    params_.OnChanging = [this] { refuseWhenConnected("change the parameters of"); };
}

TDatabase::TDatabase(const std::string& databaseName) : TDatabase() {
    SetDatabaseName(databaseName);
}

TDatabase::~TDatabase() {
    // Iterates a copy because closing a query may change dataSets_.
    for (TQuery* query : std::vector<TQuery*>(dataSets_)) {
        query->closeQuietly();
    }
    releaseConnection();
    // Unlisting comes last, so FindDatabase no longer returns a database that is being destroyed.
    unlist(this);
}

void TDatabase::refuseWhenConnected(const char* what) const {
    if (Connected()) {
        throw ClientError(std::string("Cannot ") + what + " the connected database '" + name_ + "'");
    }
}

void TDatabase::SetDatabaseName(const std::string& name) {
    // Only an exact match returns early; a change of case still goes through list and is checked.
    if (name == name_) {
        return;
    }
    refuseWhenConnected("rename");
    // An empty name takes the database off the list; a duplicate name throws before name_ changes.
    if (name.empty()) {
        unlist(this);
    } else {
        list(this, name);
    }
    name_ = name;
}

void TDatabase::SetDefaultConnectFunction(ConnectFunction connect) {
    defaultConnect() = std::move(connect);
}

TDatabase::ConnectFunction TDatabase::DefaultConnectFunction() {
    return defaultConnect();
}

bool TDatabase::Connected() const {
    return connection_ && connection_->isOpen();
}

void TDatabase::SetConnected(bool connected) {
    if (connected) {
        Open();
    } else {
        Close();
    }
}

void TDatabase::Open() {
    if (Connected()) {
        return;
    }
    releaseConnection();  // a connection closed behind our back
    if (!connect_) {
        throw ClientError("Database '" + name_ + "' has no connect function");
    }
    auto connection = connect_(*this);
    if (!connection || !connection->isOpen()) {
        throw ClientError("Database '" + name_ + "' could not be connected");
    }
    // The connection is stored before AfterConnect runs, so a throw from the hook leaves the
    // database connected.
    connection_ = std::move(connection);
    ownsConnection_ = true;
    if (AfterConnect) {
        AfterConnect(*this);
    }
}

void TDatabase::Close() {
    CloseDataSets();
    releaseConnection();
}

void TDatabase::CloseDataSets() {
    for (TQuery* query : std::vector<TQuery*>(dataSets_)) {
        query->Close();
    }
}

void TDatabase::releaseConnection() {
    // Only a connection this database opened is closed; an adopted one is just let go.
    if (connection_ && ownsConnection_) {
        connection_->close();
    }
    connection_.reset();
    ownsConnection_ = false;
}

uint32_t TDatabase::Handle() const {
    return Connected() ? connection_->handle() : 0;
}

void TDatabase::SetHandle(uint32_t handle) {
    // Look the handle up first: a refused number leaves the database as it was.
    std::shared_ptr<DriverConnection> adopted;
    // Handle 0 adopts nothing, so the steps below only close the database. An unknown or closed
    // handle throws from adoptConnection here.
    if (handle != 0) {
        adopted = adoptConnection(handle);
    }
    if (adopted && Connected() && adopted->handle() == connection_->handle()) {
        CloseDataSets();  // already in use: keep it as it is held
        return;
    }
    // Close shuts the data sets and any owned connection before the adopted one takes its place,
    // without ownership.
    Close();
    if (adopted) {
        connection_ = std::move(adopted);
        ownsConnection_ = false;
    }
}

DriverConnection& TDatabase::RequireConnection() {
    // Open either connects or throws, so connection_ is set when this returns.
    Open();
    return *connection_;
}

void TDatabase::attach(TQuery* query) {
    if (std::find(dataSets_.begin(), dataSets_.end(), query) == dataSets_.end()) {
        dataSets_.push_back(query);
    }
}

void TDatabase::detach(TQuery* query) {
    std::erase(dataSets_, query);
}

std::shared_ptr<DriverConnection> connectDatabase(const TDatabase& database, const std::string& password) {
    // SERVER NAME and USER NAME must both be given; the driver is then chosen from the server
    // text.
    LoginRequest request;
    request.server = database.Params().Values("SERVER NAME");
    request.user = database.Params().Values("USER NAME");
    request.password = password;
    if (request.server.empty()) {
        throw ClientError("Database '" + database.DatabaseName() + "' has no SERVER NAME parameter");
    }
    if (request.user.empty()) {
        throw ClientError("Database '" + database.DatabaseName() + "' has no USER NAME parameter");
    }
    return connect(request);
}

TDatabase* FindDatabase(std::string_view name) {
    auto& list = databaseList();
    std::lock_guard lock(list.mutex);
    // The first listed match wins, and the pointer is returned after the lock is released.
    for (TDatabase* database : list.databases) {
        if (sameName(database->DatabaseName(), name)) {
            return database;
        }
    }
    return nullptr;
}

TDatabase& DatabaseByName(std::string_view name) {
    TDatabase* database = FindDatabase(name);
    if (!database) {
        throw ClientError("Database '" + std::string(name) + "' not found");
    }
    return *database;
}

std::vector<TDatabase*> Databases() {
    auto& list = databaseList();
    std::lock_guard lock(list.mutex);
    // Returns a copy, so the caller can walk it while databases are added or removed.
    return list.databases;
}

}  // namespace korva::data
