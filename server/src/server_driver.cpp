#include "korva/server/server_driver.h"

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "korva/data/driver.h"
#include "korva/engine/handles.h"
#include "korva/engine/server_dialect.h"
#include "server_errors.h"
#include "server_values.h"

namespace korva::server {
namespace {

using Kind = engine::ServerTranslation::Kind;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The rows of one result, read into values as they are asked for.
class ServerCursor final : public engine::Cursor {
public:
    explicit ServerCursor(Result result) : result_(std::move(result)), rows_(PQntuples(result_.get())) {
        const int n = PQnfields(result_.get());
        for (int i = 0; i < n; ++i) {
            types_.push_back(PQftype(result_.get(), i));
            columns_.push_back(
                {engine::dialectColumnName(PQfname(result_.get(), i)), sqlTypeOf(types_.back())});
        }
    }
    const std::vector<engine::ColumnInfo>& columns() const override { return columns_; }
    bool next() override { return ++row_ < rows_; }
    engine::Value value(std::size_t column) const override {
        const int c = static_cast<int>(column);
        if (PQgetisnull(result_.get(), row_, c))
            return {};
        return readValue(PQgetvalue(result_.get(), row_, c), types_[column]);
    }

private:
    Result result_;
    int rows_;
    int row_ = -1;
    std::vector<Oid> types_;
    std::vector<engine::ColumnInfo> columns_;
};

class ServerConnection;

struct OpenConnections {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::weak_ptr<ServerConnection>> byHandle;
};
OpenConnections& openConnections() {
    static auto* open = new OpenConnections;
    return *open;
}

class ServerConnection final : public data::DriverConnection,
                               public std::enable_shared_from_this<ServerConnection> {
public:
    explicit ServerConnection(PGconn* conn) : conn_(conn), handle_(engine::reserveConnectionHandle()) {}
    ~ServerConnection() override { close(); }

    static std::shared_ptr<ServerConnection> open(const data::LoginRequest& request) {
        std::vector<const char*> keys{"dbname"};
        std::vector<const char*> values{request.server.c_str()};
        if (!request.user.empty()) {
            keys.push_back("user");
            values.push_back(request.user.c_str());
        }
        if (!request.password.empty()) {
            keys.push_back("password");
            values.push_back(request.password.c_str());
        }
        keys.push_back("application_name");
        values.push_back("korva");
        keys.push_back(nullptr);
        values.push_back(nullptr);
        PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
        if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
            const std::string message = conn != nullptr ? PQerrorMessage(conn) : "out of memory";
            PQfinish(conn);
            const bool refused = message.find("password authentication failed") != std::string::npos ||
                                 message.find("no password supplied") != std::string::npos;
            throw connectionError(refused ? "28P01" : "08001",
                                  "could not reach the database server: " + message);
        }
        // The server's notices ("schema already exists, skipping") are not the programs' output.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        auto connection = std::make_shared<ServerConnection>(conn);
        connection->setUpSession();
        OpenConnections& all = openConnections();
        const std::lock_guard lock(all.mutex);
        all.byHandle[connection->handle_] = connection;
        return connection;
    }

    static std::shared_ptr<data::DriverConnection> find(uint32_t handle) {
        OpenConnections& all = openConnections();
        const std::lock_guard lock(all.mutex);
        const auto it = all.byHandle.find(handle);
        return it == all.byHandle.end() ? nullptr : it->second.lock();
    }

    uint32_t handle() const override { return handle_; }
    bool isOpen() const override { return conn_ != nullptr; }
    std::string_view driverName() const override { return kServerDriverName; }

    std::unique_ptr<engine::Cursor> query(std::string_view sql, const engine::Params& params) override {
        const auto& t = translation(sql);
        if (t.kind != Kind::Query) {
            run(t, params);
            return std::make_unique<ServerCursor>(Result(PQmakeEmptyPGresult(conn_, PGRES_TUPLES_OK)));
        }
        return std::make_unique<ServerCursor>(runPrepared(t, params));
    }

    int64_t execute(std::string_view sql, const engine::Params& params) override {
        return run(translation(sql), params);
    }

    void begin() override {
        if (!inTransaction_) {
            command("BEGIN");
            inTransaction_ = true;
        }
    }
    void commit() override { endTransaction("COMMIT"); }
    void rollback() override { endTransaction("ROLLBACK"); }

    void close() override {
        if (conn_ == nullptr)
            return;
        PQfinish(conn_);
        conn_ = nullptr;
        {
            OpenConnections& all = openConnections();
            const std::lock_guard lock(all.mutex);
            all.byHandle.erase(handle_);
        }
        engine::releaseConnectionHandle(handle_);
    }

private:
    void requireOpen() const {
        if (conn_ == nullptr)
            throw connectionError("08003", "not connected");
    }

    // The session as the dialect expects it; the runtime schema is installed when the database
    // has none yet (or an older one), under a lock so that terminals starting together wait.
    void setUpSession() {
        command("SET datestyle = ISO");
        if (installedRuntimeVersion() >= engine::kServerRuntimeVersion)
            return;
        command("BEGIN");
        try {
            command("SELECT pg_advisory_xact_lock(7263001)");
            command(std::string(engine::serverRuntimeSql()));
            command("COMMIT");
        } catch (...) {
            PQclear(PQexec(conn_, "ROLLBACK"));
            throw;
        }
    }

    int installedRuntimeVersion() {
        Result present(PQexec(conn_,
                              "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                              "WHERE n.nspname = 'korva_rt' AND p.proname = 'runtime_version'"));
        check(present.get(), PGRES_TUPLES_OK);
        if (std::atoi(PQgetvalue(present.get(), 0, 0)) == 0)
            return 0;
        Result version(PQexec(conn_, "SELECT korva_rt.runtime_version()"));
        check(version.get(), PGRES_TUPLES_OK);
        return std::atoi(PQgetvalue(version.get(), 0, 0));
    }

    void check(const PGresult* result, ExecStatusType expected) const {
        const ExecStatusType status = PQresultStatus(result);
        if (status == expected || status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        if (result == nullptr || PQstatus(conn_) == CONNECTION_BAD) {
            throw connectionError("08006", std::string("not connected: ") + PQerrorMessage(conn_));
        }
        throw resultError(result);
    }

    void command(const std::string& sql) {
        requireOpen();
        Result result(PQexec(conn_, sql.c_str()));
        check(result.get(), PGRES_COMMAND_OK);
    }

    void endTransaction(const char* how) {
        if (inTransaction_) {
            inTransaction_ = false;
            command(how);
        }
    }

    const engine::ServerTranslation& translation(std::string_view sql) {
        requireOpen();
        auto it = translations_.find(sql);
        if (it == translations_.end()) {
            auto t = std::make_unique<const engine::ServerTranslation>(engine::translateForServer(sql));
            it = translations_.emplace(std::string(sql), std::move(t)).first;
        }
        return *it->second;
    }

    int64_t run(const engine::ServerTranslation& t, const engine::Params& params) {
        switch (t.kind) {
            case Kind::Query:
            case Kind::Dml:
            case Kind::Call: {
                Result result = runPrepared(t, params);
                const char* changed = PQcmdTuples(result.get());
                return t.kind == Kind::Dml && changed[0] != '\0' ? std::atoll(changed) : 0;
            }
            case Kind::Ddl:
                command(t.sql);
                return 0;
            case Kind::Block:
                return runBlock(t, params);
            case Kind::SetRole:
                throw engine::Error(engine::kRoleNotGranted,
                                    "role '" + t.roleName + "' not granted or does not exist");
            case Kind::Commit:
                endTransaction("COMMIT");
                return 0;
            case Kind::Rollback:
                endTransaction("ROLLBACK");
                return 0;
            case Kind::Nothing:
                return 0;
        }
        return 0;
    }

    // A block is all or nothing, up to the COMMIT or ROLLBACK it holds itself.
    int64_t runBlock(const engine::ServerTranslation& t, const engine::Params& params) {
        const bool own = !inTransaction_;
        if (own) {
            command("BEGIN");
        } else {
            command("SAVEPOINT korva_block");
        }
        int64_t changed = 0;
        try {
            for (const engine::ServerTranslation& step : t.steps) {
                if (step.kind == Kind::Commit || step.kind == Kind::Rollback) {
                    command(step.kind == Kind::Commit ? "COMMIT" : "ROLLBACK");
                    command(own ? "BEGIN" : "SAVEPOINT korva_block");
                    continue;
                }
                changed += run(step, params);
            }
        } catch (...) {
            if (conn_ != nullptr) {
                PQclear(PQexec(conn_, own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT korva_block"));
            }
            throw;
        }
        command(own ? "COMMIT" : "RELEASE SAVEPOINT korva_block");
        return changed;
    }

    // Each statement is prepared once per connection and per set of parameter types.
    Result runPrepared(const engine::ServerTranslation& t, const engine::Params& params) {
        std::vector<BoundValue> bound;
        bound.reserve(t.paramNames.size());
        std::string types;  // the parameter types, as the key of the statement's preparations
        for (const std::string& name : t.paramNames) {
            const engine::Value* value = params.find(name);
            if (value == nullptr)
                throw engine::Error(engine::kMissingParameter, "not all variables bound: " + name);
            bound.push_back(bindValue(*value));
            types += std::to_string(bound.back().type) + ",";
        }
        auto key = std::make_pair(static_cast<const void*>(&t), std::move(types));
        auto it = prepared_.find(key);
        if (it == prepared_.end()) {
            const std::string name = "korva_" + std::to_string(prepared_.size() + 1);
            std::vector<Oid> oids;
            for (const BoundValue& b : bound)
                oids.push_back(b.type);
            Result prepared(
                PQprepare(conn_, name.c_str(), t.sql.c_str(), static_cast<int>(oids.size()), oids.data()));
            check(prepared.get(), PGRES_COMMAND_OK);
            it = prepared_.emplace(std::move(key), name).first;
        }
        std::vector<const char*> values;
        for (const BoundValue& b : bound)
            values.push_back(b.text ? b.text->c_str() : nullptr);
        Result result(PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0));
        check(result.get(), PGRES_TUPLES_OK);
        return result;
    }

    PGconn* conn_;
    uint32_t handle_;
    bool inTransaction_ = false;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Translations are kept for the connection's life: the preparations point at them.
    std::unordered_map<std::string, std::unique_ptr<const engine::ServerTranslation>, TextHash,
                       std::equal_to<>>
        translations_;
    std::map<std::pair<const void*, std::string>, std::string> prepared_;
};

data::Driver serverDriver() {
    data::Driver driver;
    driver.name = std::string(kServerDriverName);
    driver.accepts = isServerUri;
    driver.connect = [](const data::LoginRequest& request) -> std::shared_ptr<data::DriverConnection> {
        return ServerConnection::open(request);
    };
    driver.find = ServerConnection::find;
    return driver;
}

const bool registered = [] {
    data::registerDriver(serverDriver());
    return true;
}();

}  // namespace

bool isServerUri(std::string_view server) {
    return server.starts_with("postgresql://") || server.starts_with("postgres://");
}

}  // namespace korva::server
