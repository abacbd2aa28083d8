#include "korva/server/server_driver.h"

#include <libpq-fe.h>

#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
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

// The plant database's security functions that SET ROLE ... IDENTIFIED BY runs (korvadb installs them).
constexpr const char* kGrantRole = "SELECT korva_sec.habilita_papel($1, $2)";
constexpr const char* kDropRoleMembership = "SELECT korva_sec.retira_papel($1)";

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
        const std::string user = loginName(request.user);
        if (!user.empty()) {
            keys.push_back("user");
            values.push_back(user.c_str());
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

    PGconn* native() {
        requireOpen();
        return conn_;
    }

    uint32_t handle() const override { return handle_; }
    bool isOpen() const override { return conn_ != nullptr; }
    std::string_view driverName() const override { return kServerDriverName; }

    std::unique_ptr<engine::Cursor> query(std::string_view sql, const engine::Params& params) override {
        const auto& t = translation(sql);
        const PassingGuard guard{*this};
        if (t.kind != Kind::Query) {
            run(t, params);
            return std::make_unique<ServerCursor>(Result(PQmakeEmptyPGresult(conn_, PGRES_TUPLES_OK)));
        }
        return std::make_unique<ServerCursor>(runPrepared(t, params));
    }

    int64_t execute(std::string_view sql, const engine::Params& params) override {
        const auto& t = translation(sql);
        const PassingGuard guard{*this};
        return run(t, params);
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
            if (holdsPassword(*t)) {
                passing_ = std::move(t);
                return *passing_;
            }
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
                enableRole(t);
                return 0;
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

    // A login name as the server folds an unquoted one: a name without lower-case letters is
    // the lower-case role ("OPERADOR" logs in as operador).
    static std::string loginName(const std::string& user) {
        const bool hasLower = std::any_of(user.begin(), user.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        std::string out = user;
        if (!hasLower) {
            for (char& c : out)
                c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return out;
    }

    static bool holdsPassword(const engine::ServerTranslation& t) {
        return t.kind == Kind::SetRole ||
               std::any_of(t.steps.begin(), t.steps.end(), [](const auto& step) { return holdsPassword(step); });
    }

    struct PassingGuard {
        ServerConnection& connection;
        ~PassingGuard() { connection.forgetPassing(); }
    };

    // The one-off translation that held a password goes, its password overwritten.
    void forgetPassing() {
        if (passing_ == nullptr)
            return;
        auto* t = const_cast<engine::ServerTranslation*>(passing_.get());
        wipe(*t);
        passing_.reset();
    }
    static void wipe(engine::ServerTranslation& t) {
        explicit_bzero(t.rolePassword.data(), t.rolePassword.size());
        t.rolePassword.clear();
        for (auto& step : t.steps)
            wipe(step);
    }

    // A statement with text parameters, outside the dialect and the statement cache.
    Result withParams(const char* sql, std::initializer_list<const char*> values) {
        requireOpen();
        std::vector<const char*> v(values);
        Result result(
            PQexecParams(conn_, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
        check(result.get(), PGRES_TUPLES_OK);
        return result;
    }

    // SET ROLE ... IDENTIFIED BY: the plant's security functions check the password and make the
    // login a member of the role for this transaction only; the session takes the role and the
    // membership is gone again before the commit, so no other session ever sees it and the role
    // cannot be taken again without the password. The password travels as a parameter alone.
    void enableRole(const engine::ServerTranslation& t) {
        const bool own = !inTransaction_;
        command(own ? "BEGIN" : "SAVEPOINT korva_role");
        try {
            withParams(kGrantRole, {t.roleName.c_str(), t.rolePassword.c_str()});
            command("SET ROLE " + quotedRole(t.roleName));
            withParams(kDropRoleMembership, {t.roleName.c_str()});
        } catch (const engine::Error& error) {
            if (conn_ != nullptr)
                PQclear(PQexec(conn_, own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT korva_role"));
            // A database without the plant's security functions grants no role.
            if (error.code() == engine::kRoutineNotFound || error.code() == engine::kTableNotFound)
                throw engine::Error(engine::kRoleNotGranted, "role '" + t.roleName + "' not granted or invalid password");
            throw;
        }
        command(own ? "COMMIT" : "RELEASE SAVEPOINT korva_role");
    }

    static std::string quotedRole(const std::string& role) {
        std::string out = "\"";
        for (char c : loginName(role)) {
            if (c == '"')
                out += '"';
            out += c;
        }
        return out + '"';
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
    std::unique_ptr<const engine::ServerTranslation> passing_;  // a statement with a password, run once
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

namespace {

ServerConnection& serverConnection(data::DriverConnection& connection) {
    auto* server = dynamic_cast<ServerConnection*>(&connection);
    if (server == nullptr)
        throw std::invalid_argument("not a connection to a database server");
    return *server;
}

}  // namespace

void runNative(data::DriverConnection& connection, std::string_view sql) {
    PGconn* conn = serverConnection(connection).native();
    Result result(PQexec(conn, std::string(sql).c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw result ? resultError(result.get()) : connectionError("08006", PQerrorMessage(conn));
}

std::optional<std::string> nativeValue(data::DriverConnection& connection, std::string_view sql,
                                       const std::vector<std::optional<std::string>>& params) {
    PGconn* conn = serverConnection(connection).native();
    std::vector<const char*> values;
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    Result result(PQexecParams(conn, std::string(sql).c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw result ? resultError(result.get()) : connectionError("08006", PQerrorMessage(conn));
    if (PQntuples(result.get()) == 0 || PQnfields(result.get()) == 0 || PQgetisnull(result.get(), 0, 0))
        return std::nullopt;
    return std::string(PQgetvalue(result.get(), 0, 0));
}

void copyRows(data::DriverConnection& connection, std::string_view copyStatement, std::string_view rows) {
    PGconn* conn = serverConnection(connection).native();
    Result start(PQexec(conn, std::string(copyStatement).c_str()));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN)
        throw start ? resultError(start.get()) : connectionError("08006", PQerrorMessage(conn));
    constexpr std::size_t kChunk = 1 << 20;
    bool sent = true;
    for (std::size_t at = 0; sent && at < rows.size(); at += kChunk) {
        const std::string_view part = rows.substr(at, kChunk);
        sent = PQputCopyData(conn, part.data(), static_cast<int>(part.size())) == 1;
    }
    if (PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent") != 1)
        throw connectionError("08006", PQerrorMessage(conn));
    std::optional<engine::Error> failure;
    while (PGresult* raw = PQgetResult(conn)) {
        Result result(raw);
        if (!failure && PQresultStatus(raw) != PGRES_COMMAND_OK)
            failure = resultError(raw);
    }
    if (failure)
        throw *failure;
}

std::string scramVerifier(data::DriverConnection& connection, std::string_view user, std::string_view password) {
    PGconn* conn = serverConnection(connection).native();
    const std::string u(user);
    std::string p(password);
    char* verifier = PQencryptPasswordConn(conn, p.c_str(), u.c_str(), "scram-sha-256");
    explicit_bzero(p.data(), p.size());
    if (verifier == nullptr)
        throw connectionError("08000", std::string("the password could not be hashed: ") + PQerrorMessage(conn));
    std::string out(verifier);
    PQfreemem(verifier);
    return out;
}

std::string uriForDisplay(std::string_view uri) {
    std::string out(uri);
    const auto scheme = out.find("://");
    if (scheme != std::string::npos) {
        const auto authorityEnd = out.find_first_of("/?", scheme + 3);
        const auto at = out.rfind('@', authorityEnd);
        const auto colon = out.find(':', scheme + 3);
        if (at != std::string::npos && at > scheme && colon < at)
            out.replace(colon + 1, at - colon - 1, "***");
    }
    for (std::size_t at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
        if (at > 0 && out[at - 1] != '?' && out[at - 1] != '&')
            continue;  // passfile= or another key ending so
        const auto end = out.find('&', at);
        out.replace(at + 9, (end == std::string::npos ? out.size() : end) - at - 9, "***");
    }
    return out;
}

bool isServerUri(std::string_view server) {
    return server.starts_with("postgresql://") || server.starts_with("postgres://");
}

}  // namespace korva::server
