#include "korva/server/server_driver.h"

#include <libpq-fe.h>

#include <string.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <utility>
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
#include "secret_text.h"
#include "server_errors.h"
#include "server_values.h"

namespace korva::server {
namespace {

using Kind = engine::ServerTranslation::Kind;

// The plant database's security functions that SET ROLE ... IDENTIFIED BY runs (korvadb installs them).
// Rows of an abandoned query read and dropped before the server is asked to stop it instead.
constexpr int kRowsReadRatherThanCancelled = 1000;

constexpr const char* kGrantRole = "SELECT korva_sec.habilita_papel($1, $2)";
constexpr const char* kDropRoleMembership = "SELECT korva_sec.retira_papel($1)";

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class ServerConnection;

// The rows of a query as the server sends them, one result a row (libpq's single-row mode), so
// that a large result is neither held whole nor waited for before the first row. While a cursor
// streams, its connection can run nothing else: a statement run meanwhile first has the cursor
// keep its remaining rows. A cursor closed before its end has the server stop the query.
class ServerCursor final : public engine::Cursor {
public:
    // `first` is the query's first result: a row, or the end of a result without rows.
    ServerCursor(std::weak_ptr<ServerConnection> owner, uint64_t generation, Result first, bool streaming);
    ~ServerCursor() override;

    const std::vector<engine::ColumnInfo>& columns() const override { return columns_; }
    bool next() override;
    engine::Value value(std::size_t column) const override {
        const int c = static_cast<int>(column);
        if (PQgetisnull(current_.get(), row_, c))
            return {};
        return readValue(PQgetvalue(current_.get(), row_, c), types_[column]);
    }

    // Reads what the server still has to send, so that the connection is free.
    void keepTheRest();

private:
    friend class ServerConnection;
    std::weak_ptr<ServerConnection> owner_;
    uint64_t generation_;
    bool streaming_;
    std::deque<Result> waiting_;  // results read, not yet stepped to
    std::exception_ptr failure_;  // met while the rows were kept, told after them
    Result current_;
    int row_ = -1;
    std::vector<Oid> types_;
    std::vector<engine::ColumnInfo> columns_;
};

struct OpenConnections {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::weak_ptr<ServerConnection>> byHandle;
};
OpenConnections& openConnections() {
    static auto* open = new OpenConnections;
    return *open;
}

// How the connection logs in, kept to log in again when the server comes back; the password is
// wiped from memory with the connection.
struct Login {
    engine::SecretText server;
    engine::SecretText user;
    engine::SecretText password;

    // The passwords the address or the login hold, as written and as read, for messages to leave out.
    std::vector<std::string> secrets() const {
        std::vector<std::string> out{password.str()};
        const std::string& uri = server.str();
        const auto authority = uri.find("://") == std::string::npos ? uri.size() : uri.find("://") + 3;
        const auto authorityEnd = std::min(uri.find_first_of("/?", authority), uri.size());
        const auto at = uri.rfind('@', authorityEnd);
        const auto colon = uri.find(':', authority);
        if (at != std::string::npos && at >= authority && colon < at)
            out.push_back(uri.substr(colon + 1, at - colon - 1));
        for (auto key = uri.find("password="); key != std::string::npos; key = uri.find("password=", key + 1)) {
            const auto from = key + std::strlen("password=");
            out.push_back(uri.substr(from, uri.find('&', from) - from));
        }
        char* failure = nullptr;
        if (PQconninfoOption* options = PQconninfoParse(uri.c_str(), &failure)) {
            for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
                if (std::strcmp(o->keyword, "password") == 0 && o->val != nullptr)
                    out.emplace_back(o->val);
            }
            PQconninfoFree(options);
        }
        PQfreemem(failure);
        return out;
    }
};

// Logs in; a refusal names no password, whether it came with the login or in the address.
PGconn* logIn(const Login& login) {
    std::vector<const char*> keys{"dbname"};
    std::vector<const char*> values{login.server.str().c_str()};
    if (!login.user.str().empty()) {
        keys.push_back("user");
        values.push_back(login.user.str().c_str());
    }
    if (!login.password.str().empty()) {
        keys.push_back("password");
        values.push_back(login.password.str().c_str());
    }
    keys.push_back("application_name");
    values.push_back("korva");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
        engine::SecretText message(conn != nullptr ? PQerrorMessage(conn) : "out of memory");
        PQfinish(conn);
        const engine::Error error = loginError(message.str());
        throw engine::Error(error.code(), withoutSecrets(error.detail(), login.secrets()));
    }
    // The server's notices ("schema already exists, skipping") are not the programs' output.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

// The routines a session runs to set itself up (its language settings, its company), as the
// server names them: calls of these are replayed on a new session after the server came back.
constexpr std::string_view kSessionRoutines[] = {
    R"("korva"."set_nls_parameters")",
    R"("korva"."pkg_korva.set_empresa")",
};

bool setsUpSession(const engine::ServerTranslation& t) {
    const auto callsSessionRoutine = [](const engine::ServerTranslation& step) {
        for (std::string_view routine : kSessionRoutines) {
            if (step.sql.starts_with("CALL ") && step.sql.compare(5, routine.size(), routine) == 0 &&
                step.sql.compare(5 + routine.size(), 1, "(") == 0)
                return true;
        }
        return false;
    };
    switch (t.kind) {
        case Kind::SetRole:
            return true;
        case Kind::Call:
            return callsSessionRoutine(t);
        case Kind::Block:
            return !t.steps.empty() && std::all_of(t.steps.begin(), t.steps.end(), [&](const auto& step) {
                return step.kind == Kind::Nothing || (step.kind == Kind::Call && callsSessionRoutine(step));
            });
        default:
            return false;
    }
}

class ServerConnection final : public data::DriverConnection,
                               public std::enable_shared_from_this<ServerConnection> {
public:
    ServerConnection(PGconn* conn, Login login)
        : conn_(conn), login_(std::move(login)), handle_(engine::reserveConnectionHandle()) {}
    ~ServerConnection() override { close(); }

    static std::shared_ptr<ServerConnection> open(const data::LoginRequest& request) {
        Login login{request.server, loginName(request.user), request.password};
        PGconn* conn = logIn(login);
        auto connection = std::make_shared<ServerConnection>(conn, std::move(login));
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
        ready();
        const auto& t = translation(sql);
        const PassingGuard guard{*this};
        if (t.kind != Kind::Query) {
            runForSession(sql, t, params);
            return std::make_unique<ServerCursor>(weak_from_this(), generation_,
                                                  Result(PQmakeEmptyPGresult(conn_, PGRES_TUPLES_OK)), false);
        }
        return startQuery(t, params);
    }

    int64_t execute(std::string_view sql, const engine::Params& params) override {
        ready();
        const auto& t = translation(sql);
        const PassingGuard guard{*this};
        return runForSession(sql, t, params);
    }

    void begin() override {
        ready();
        if (!inTransaction_) {
            command("BEGIN");
            inTransaction_ = true;
        }
    }
    void commit() override {
        if (transactionLost_) {
            transactionLost_ = false;
            throw transactionLostError();
        }
        ready();
        endTransaction("COMMIT");
    }
    void rollback() override {
        transactionLost_ = false;
        ready();
        endTransaction("ROLLBACK");
    }

    void close() override {
        if (conn_ == nullptr)
            return;
        streaming_ = nullptr;  // its cursor has no rows to come: the session ends with it
        PQfinish(conn_);
        conn_ = nullptr;
        session_.clear();
        {
            OpenConnections& all = openConnections();
            const std::lock_guard lock(all.mutex);
            all.byHandle.erase(handle_);
        }
        engine::releaseConnectionHandle(handle_);
    }

private:
    friend class ServerCursor;

    void requireOpen() const {
        if (conn_ == nullptr)
            throw connectionError("08003", "not connected");
    }

    // Before a statement: the connection open, free of a streaming cursor, and logged in again
    // when the server went away since the last statement.
    void ready() {
        requireOpen();
        keepStreamedRows();
        if (transactionLost_)
            throw transactionLostError();
        if (lost_)
            reconnect();
    }

    // Logs in again and sets the session up as it was: the statements that set it up run again
    // in their order; statements are prepared again as they are next used.
    void reconnect() {
        PGconn* fresh = logIn(login_);  // the server still away: the caller hears it, we stay lost
        PQfinish(conn_);
        conn_ = fresh;
        prepared_.clear();
        inTransaction_ = false;
        try {
            setUpSession();
            for (const SessionStep& step : session_) {
                const auto& t = translation(step.sql.str());
                const PassingGuard guard{*this};
                run(t, step.params);
            }
        } catch (...) {
            lost_ = true;  // the session is not as it was: the next statement tries again
            throw;
        }
        lost_ = false;
    }

    // The server went away: what the session held is gone; the next statement logs in again.
    void markLost() {
        if (lost_)
            return;
        lost_ = true;
        ++generation_;
        streaming_ = nullptr;
        transactionLost_ = inTransaction_;
        inTransaction_ = false;
    }

    engine::Error lostError() const {
        return connectionError("08006", conn_ != nullptr ? PQerrorMessage(conn_) : "");
    }
    static engine::Error transactionLostError() {
        return connectionError("08007",
                               "the transaction in progress was lost with the connection to the server; "
                               "roll it back to go on");
    }

    // Runs a statement; one that sets the session up is recorded to be run again after a new login.
    int64_t runForSession(std::string_view sql, const engine::ServerTranslation& t, const engine::Params& params) {
        const int64_t changed = run(t, params);
        if (setsUpSession(t))
            recordSessionStep(sql, params);
        return changed;
    }

    void recordSessionStep(std::string_view sql, const engine::Params& params) {
        for (SessionStep& step : session_) {
            if (step.sql.str() == sql) {  // the same set-up again (another company): its latest values
                step.params = params;
                return;
            }
        }
        session_.push_back({engine::SecretText(std::string(sql)), params});
    }

    void keepStreamedRows() {
        if (streaming_ != nullptr)
            streaming_->keepTheRest();  // clears streaming_
    }

    // The session as the dialect expects it; the runtime schema is installed when the database
    // has none yet (or an older one), under a lock so that terminals starting together wait.
    void setUpSession() {
        command("SET datestyle = ISO");
        // A prepared statement is planned once: with the server's default, a statement whose
        // generic plan looks costlier than its first custom plans (the screens' long ones) would
        // be planned again at every execution, costing more than running it.
        command("SET plan_cache_mode = force_generic_plan");
        if (installedRuntimeVersion() < engine::kServerRuntimeVersion)
            installRuntime();
        // Session-private rows outlive their session on the server: the next session clears them.
        command("SELECT korva_rt.purge_ended_sessions()");
    }

    // A login without rights on the runtime schema cannot bring it up to date: a client newer
    // than the database waits for one session of a superuser (the plant's installer).
    void installRuntime() {
        command("BEGIN");
        try {
            command("SELECT pg_advisory_xact_lock(7263001)");
            command(std::string(engine::serverRuntimeSql()));
            command("COMMIT");
        } catch (const engine::Error& error) {
            PQclear(PQexec(conn_, "ROLLBACK"));
            if (error.code() != engine::kInsufficientPrivileges)
                throw;
            throw engine::Error(engine::kInsufficientPrivileges,
                                "insufficient privileges: the database's runtime schema korva_rt is older than "
                                "this client's; log in once as a superuser of the server to bring it up to date");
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

    void check(const PGresult* result, ExecStatusType expected) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == expected || status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        if (result == nullptr || PQstatus(conn_) == CONNECTION_BAD) {
            markLost();
            throw lostError();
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
            auto t = std::make_unique<const engine::ServerTranslation>(
                engine::translateForServer(sql, [this](const std::string& table) { return columnsOf(table); }));
            if (holdsPassword(*t)) {
                // Its text holds the role's password: used once and wiped, never a kept key.
                passing_ = std::move(t);
                return *passing_;
            }
            it = translations_.emplace(std::string(sql), std::move(t)).first;
        }
        return *it->second;
    }

    // The columns of a table as the session sees it (its search path); none when there is none.
    std::vector<engine::ServerColumn> columnsOf(const std::string& serverTable) {
        const char* values[] = {serverTable.c_str()};
        Result result(PQexecParams(conn_,
                                   "SELECT attname, atttypid IN ('numeric'::regtype, 'int2'::regtype, "
                                   "'int4'::regtype, 'int8'::regtype, 'float4'::regtype, 'float8'::regtype) "
                                   "FROM pg_attribute WHERE attrelid = to_regclass($1) "
                                   "AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
                                   1, nullptr, values, nullptr, nullptr, 0));
        check(result.get(), PGRES_TUPLES_OK);
        std::vector<engine::ServerColumn> columns;
        for (int r = 0; r < PQntuples(result.get()); ++r)
            columns.push_back({PQgetvalue(result.get(), r, 0), PQgetvalue(result.get(), r, 1)[0] == 't'});
        return columns;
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

    // A statement's parameters as sent, and the name it is prepared under on this session.
    struct Bound {
        std::string name;
        std::vector<BoundValue> values;
        std::vector<const char*> texts;
    };

    // Each statement is prepared once per connection and per set of parameter types.
    Bound prepare(const engine::ServerTranslation& t, const engine::Params& params) {
        Bound out;
        out.values.reserve(t.paramNames.size());
        std::string types;  // the parameter types, as the key of the statement's preparations
        for (const std::string& name : t.paramNames) {
            const engine::Value* value = params.find(name);
            if (value == nullptr)
                throw engine::Error(engine::kMissingParameter, "not all variables bound: " + name);
            out.values.push_back(bindValue(*value));
            types += std::to_string(out.values.back().type) + ",";
        }
        auto key = std::make_pair(static_cast<const void*>(&t), std::move(types));
        auto it = prepared_.find(key);
        if (it == prepared_.end()) {
            const std::string name = "korva_" + std::to_string(prepared_.size() + 1);
            std::vector<Oid> oids;
            for (const BoundValue& b : out.values)
                oids.push_back(b.type);
            Result prepared(
                PQprepare(conn_, name.c_str(), t.sql.c_str(), static_cast<int>(oids.size()), oids.data()));
            check(prepared.get(), PGRES_COMMAND_OK);
            it = prepared_.emplace(std::move(key), name).first;
        }
        out.name = it->second;
        for (const BoundValue& b : out.values)
            out.texts.push_back(b.text ? b.text->c_str() : nullptr);
        return out;
    }

    Result runPrepared(const engine::ServerTranslation& t, const engine::Params& params) {
        const Bound bound = prepare(t, params);
        Result result(PQexecPrepared(conn_, bound.name.c_str(), static_cast<int>(bound.texts.size()),
                                     bound.texts.data(), nullptr, nullptr, 0));
        check(result.get(), PGRES_TUPLES_OK);
        return result;
    }

    // Starts a query whose rows come one at a time; its failure, or its first row, is waited for.
    std::unique_ptr<engine::Cursor> startQuery(const engine::ServerTranslation& t, const engine::Params& params) {
        const Bound bound = prepare(t, params);
        if (PQsendQueryPrepared(conn_, bound.name.c_str(), static_cast<int>(bound.texts.size()),
                                bound.texts.data(), nullptr, nullptr, 0) == 0) {
            check(nullptr, PGRES_TUPLES_OK);
        }
        PQsetSingleRowMode(conn_);
        Result first(PQgetResult(conn_));
        const ExecStatusType status = PQresultStatus(first.get());
        if (status != PGRES_SINGLE_TUPLE) {
            finishResults();
            check(first.get(), PGRES_TUPLES_OK);  // a failure is thrown here
            return std::make_unique<ServerCursor>(weak_from_this(), generation_, std::move(first), false);
        }
        auto cursor = std::make_unique<ServerCursor>(weak_from_this(), generation_, std::move(first), true);
        streaming_ = cursor.get();
        return cursor;
    }

    // The next result of the streaming query; null at its end.
    Result nextStreamed() {
        Result next(PQgetResult(conn_));
        const ExecStatusType status = PQresultStatus(next.get());
        if (status == PGRES_SINGLE_TUPLE)
            return next;
        streaming_ = nullptr;
        finishResults();
        check(next.get(), PGRES_TUPLES_OK);
        return nullptr;
    }

    // Rows no longer wanted: a few are read and dropped (a screen that took the first of a handful
    // of rows); a query with more left is stopped by the server. A cancel request costs a new
    // connection to the server, far more than reading a few rows.
    void abandonStreamed() {
        streaming_ = nullptr;
        for (int row = 0; row < kRowsReadRatherThanCancelled; ++row) {
            PGresult* rest = PQgetResult(conn_);
            if (rest == nullptr)
                return finishResults();
            const bool more = PQresultStatus(rest) == PGRES_SINGLE_TUPLE;
            PQclear(rest);
            if (!more)
                return finishResults();
        }
        if (PGcancel* cancel = PQgetCancel(conn_)) {
            char failure[256];
            PQcancel(cancel, failure, sizeof failure);
            PQfreeCancel(cancel);
        }
        finishResults();
    }

    void finishResults() {
        while (PGresult* rest = PQgetResult(conn_))
            PQclear(rest);
        if (PQstatus(conn_) == CONNECTION_BAD)
            markLost();
    }

    PGconn* conn_;
    Login login_;
    uint32_t handle_;
    bool inTransaction_ = false;
    bool lost_ = false;             // the server went away; the next statement logs in again
    bool transactionLost_ = false;  // ... in the middle of a transaction, not yet rolled back
    uint64_t generation_ = 0;       // counts lost sessions: a cursor of an older one has no rows to come
    ServerCursor* streaming_ = nullptr;
    // What the session ran to set itself up, in order (a role's password among it: wiped on release).
    struct SessionStep {
        engine::SecretText sql;
        engine::Params params;
    };
    std::vector<SessionStep> session_;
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

ServerCursor::ServerCursor(std::weak_ptr<ServerConnection> owner, uint64_t generation, Result first,
                           bool streaming)
    : owner_(std::move(owner)), generation_(generation), streaming_(streaming), current_(std::move(first)) {
    const int n = PQnfields(current_.get());
    for (int i = 0; i < n; ++i) {
        types_.push_back(PQftype(current_.get(), i));
        columns_.push_back({engine::dialectColumnName(PQfname(current_.get(), i)), sqlTypeOf(types_.back())});
    }
    waiting_.push_back(std::move(current_));
    current_ = Result(PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK));
}

ServerCursor::~ServerCursor() {
    if (!streaming_)
        return;
    const auto owner = owner_.lock();
    if (owner && owner->conn_ != nullptr && owner->generation_ == generation_ && owner->streaming_ == this)
        owner->abandonStreamed();
}

bool ServerCursor::next() {
    if (++row_ < PQntuples(current_.get()))
        return true;
    while (true) {
        if (!waiting_.empty()) {
            current_ = std::move(waiting_.front());
            waiting_.pop_front();
            row_ = 0;
            if (PQntuples(current_.get()) > 0)
                return true;
            continue;
        }
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
        if (!streaming_)
            return false;
        const auto owner = owner_.lock();
        if (!owner || owner->conn_ == nullptr)
            throw connectionError("08003", "not connected");
        if (owner->generation_ != generation_ || owner->streaming_ != this) {
            streaming_ = false;
            throw owner->lostError();
        }
        Result result;
        try {
            result = owner->nextStreamed();
        } catch (...) {
            streaming_ = false;
            throw;
        }
        if (!result) {
            streaming_ = false;
            return false;
        }
        waiting_.push_back(std::move(result));
    }
}

void ServerCursor::keepTheRest() {
    const auto owner = owner_.lock();
    while (streaming_ && owner) {
        Result result;
        try {
            result = owner->nextStreamed();
        } catch (...) {
            // The failure is the cursor's, told when its reader comes to it; the statement that
            // asked for the connection goes on.
            streaming_ = false;
            failure_ = std::current_exception();
            break;
        }
        if (!result)
            streaming_ = false;
        else
            waiting_.push_back(std::move(result));
    }
    if (owner && owner->streaming_ == this)
        owner->streaming_ = nullptr;
}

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
