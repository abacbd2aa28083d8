// The plant database on a PostgreSQL server (see server_plant.h). The tables come from the
// dialect files through the server driver; what only the server has (routines, rights) is
// PostgreSQL's own SQL in sql/server, one file per routine set.
#include "korva/korvadb/server_plant.h"

#include <charconv>
#include <map>
#include <stdexcept>
#include <string>

#include "embedded_sql.h"
#include "plant_target.h"
#include "korva/engine/error.h"
#include "korva/engine/role_password.h"
#include "korva/server/server_driver.h"
#include "schema.h"
#include "security.h"

namespace korva::korvadb {

namespace {

using data::DriverConnection;

// Folder of embedded PostgreSQL-native scripts, run after the dialect scripts.
constexpr std::string_view kServerFolder = "server";
// The schemas DROP SCHEMA removes: the eight plant ones plus korva_sys and korva_sec.
constexpr std::string_view kPlantSchemas =
    "korva, korva_sys, korva_pcp, korva_pec, korva_ven, korva_mat, korva_fis, korva_fin, korva_nfe, korva_sec";

// Transactions open on each connection by the calls of this file: an inner one joins the outer.
std::map<const DriverConnection*, int>& openTransactions() {
    // A connection has an entry only while a transaction of this file is open on it.
    static std::map<const DriverConnection*, int> open;
    return open;
}

// Only the outermost call begins, commits or rolls back. For example, inOneTransaction wrapping
// addUser reaches depth 2, and the commit happens only when the outer call returns to 0. An
// exception in an inner call is rethrown without a rollback, and the outer call rolls back
// everything.
template <typename F>
void inTransaction(DriverConnection& connection, F&& work) {
    int& depth = openTransactions()[&connection];
    if (depth == 0) {
        connection.begin();
    }
    ++depth;
    try {
        work();
    } catch (...) {
        if (--depth == 0) {
            openTransactions().erase(&connection);
            try {
                // A rollback failure is swallowed so the original exception is the one that
                // propagates.
                connection.rollback();
            } catch (...) {
                // The failure that got here is the one to tell.
            }
        }
        throw;
    }
    if (--depth == 0) {
        openTransactions().erase(&connection);
        // The entry is erased before committing, so a failed commit leaves no stale depth behind.
        connection.commit();
    }
}

// Only ASCII letters change; other bytes pass through as they are.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

// Logins and the settings kept per login and per database belong to the whole server: PostgreSQL
// lets only its superusers make them. Said before anything is tried, instead of a refusal
// halfway that names whatever statement it stopped at.
void requireServerAdministrator(DriverConnection& owner) {
    const std::optional<std::string> super =
        server::nativeValue(owner, "SELECT rolsuper::text FROM pg_roles WHERE rolname = current_user");
    // No row at all and "false" are both refused.
    if (super != std::optional<std::string>("true")) {
        throw engine::Error(engine::kInsufficientPrivileges,
                            "insufficient privileges: the plant, its logins and its clock are installed by a "
                            "superuser of the server (logins and their settings belong to the whole server)");
    }
}

void storeRolePassword(DriverConnection& owner, const std::string& rolePassword) {
    // The rule is checked before anything reaches the server.
    if (auto problem = engine::rolePasswordProblem(rolePassword)) {
        throw std::invalid_argument("the password of the role " + detail::kApplicationRole + " " + *problem);
    }
    server::nativeValue(owner, "SELECT korva_sec.define_senha_papel($1, $2)",
                        {detail::kApplicationRole, rolePassword});
}

void storeUser(DriverConnection& owner, const std::string& user, const std::string& password, int defaultCompany) {
    if (password.empty()) {
        throw std::invalid_argument("a password may not be empty");
    }
    const std::string name = detail::normalizeUserName(user);
    // The verifier is made for the lower-cased login name, while define_login receives the
    // upper-cased name.
    const std::string verifier = server::scramVerifier(owner, lowerAscii(name), password);
    server::nativeValue(owner, "SELECT korva_sec.define_login($1, $2, $3)",
                        {name, verifier, std::to_string(defaultCompany)});
}

}  // namespace

// to_regclass yields NULL when the table is missing, which gives nullopt here; so does max() over
// an empty table.
std::optional<int> schemaVersion(DriverConnection& owner) {
    const std::optional<std::string> present =
        server::nativeValue(owner, "SELECT to_regclass('korva.versao_esquema')::text");
    if (!present) {
        return std::nullopt;
    }
    const std::optional<std::string> version =
        server::nativeValue(owner, "SELECT max(versao)::integer FROM korva.versao_esquema");
    return version ? std::optional<int>(std::stoi(*version)) : std::nullopt;
}

// Refuses bad credentials, an existing plant or a non-superuser before anything is written.
// Everything else runs in one transaction: tables, session tables, indexes, native scripts,
// version row, role password, then the user. Any failure rolls all of it back.
void create(DriverConnection& owner, const Credentials& credentials) {
    detail::checkCredentials(credentials);
    if (schemaVersion(owner)) {
        throw std::invalid_argument("the database already holds the plant");
    }
    requireServerAdministrator(owner);
    inTransaction(owner, [&] {
        for (std::string_view name : detail::tableScripts()) {
            detail::runDialectScript(owner, detail::embeddedSql(name));
        }
        detail::runDialectScript(owner, detail::embeddedSql(detail::kSessionScript));
        // Indexes are created at once, since a new plant holds no data yet.
        detail::runDialectScript(owner, detail::embeddedSql(detail::kIndexScript));
        for (std::string_view name : detail::embeddedSqlIn(kServerFolder)) {
            server::runNative(owner, detail::embeddedSql(name));
        }
        owner.execute(detail::kRecordSchemaVersion,
                      {{"versao", kSchemaVersion}, {"descricao", std::string(detail::kSchemaDescription)}});
        storeRolePassword(owner, credentials.rolePassword);
        storeUser(owner, credentials.user, credentials.password, credentials.defaultCompany);
    });
}

void dropPlant(DriverConnection& owner) {
    inTransaction(owner, [&] {
        // CASCADE also removes everything that depends on objects in these schemas.
        server::runNative(owner, "DROP SCHEMA IF EXISTS " + std::string(kPlantSchemas) + " CASCADE");
    });
}

void addUser(DriverConnection& owner, const std::string& user, const std::string& password, int defaultCompany) {
    requireServerAdministrator(owner);
    // The superuser check runs before the transaction opens.
    inTransaction(owner, [&] { storeUser(owner, user, password, defaultCompany); });
}

void setRolePassword(DriverConnection& owner, const std::string& rolePassword) {
    inTransaction(owner, [&] { storeRolePassword(owner, rolePassword); });
}

void setClockOffset(DriverConnection& owner, double seconds) {
    // to_string gives six decimals, so 1.5 is sent as "1.500000". recordClockOffset receives the
    // double itself.
    const std::string value = std::to_string(seconds);
    requireServerAdministrator(owner);
    inTransaction(owner, [&] {
        detail::recordClockOffset(owner, seconds);
        // New sessions take it from the database's settings; this one at once.
        server::nativeValue(owner,
                            "SELECT korva_sec.define_deslocamento_relogio($1)", {value});
    });
}

void loadDemoData(DriverConnection& owner) {
    if (!schemaVersion(owner)) {
        throw std::invalid_argument("the database holds no plant");
    }
    {
        // Any row in LOTE_ENTRADA means data is already there. The query's scope ends before the
        // transaction begins.
        auto any = owner.query("SELECT 1 FROM KORVA_PCP.LOTE_ENTRADA WHERE ROWNUM = 1");
        if (any->next()) {
            throw std::invalid_argument("the database already holds boxes");
        }
    }
    inTransaction(owner, [&] {
        for (std::string_view name : detail::embeddedSqlIn("demo")) {
            detail::runDialectScript(owner, detail::embeddedSql(name));
        }
    });
}

namespace {

// A server name of the dialect ("KORVA_PCP.LOTE_ENTRADA") as PostgreSQL's quoted one.
std::string quotedServerName(std::string_view name) {
    // "KORVA_PCP.LOTE_ENTRADA" becomes "korva_pcp"."lote_entrada" in double quotes, each part
    // lower-cased.
    std::string out = "\"";
    for (char c : name) {
        if (c == '.') {
            out += "\".\"";
        } else {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return out + '"';
}

// Rows of one table gathered in COPY's text format and sent a few megabytes at a time.
class CopyBulkTable final : public detail::BulkTable {
public:
    // Runs one catalog query per column. A column missing on the server fails here, before any row
    // is buffered. Columns whose data_type starts with "timestamp" (with or without time zone) are
    // marked as dates.
    CopyBulkTable(DriverConnection& owner, const std::string& table, const std::vector<std::string>& columns)
        : BulkTable(columns.size()), owner_(owner) {
        copy_ = "COPY " + quotedServerName(table) + " (";
        const auto dot = table.find('.');
        for (std::size_t i = 0; i < columns.size(); ++i) {
            copy_ += (i ? ", " : "") + quotedServerName(columns[i]);
            const std::optional<std::string> type = server::nativeValue(
                owner, "SELECT data_type FROM information_schema.columns WHERE table_schema = $1 AND table_name = $2 "
                       "AND column_name = $3",
                {lowerAscii(table.substr(0, dot)), lowerAscii(table.substr(dot + 1)), lowerAscii(columns[i])});
            if (!type) {
                throw std::logic_error("the server's " + table + " has no column " + columns[i]);
            }
            isDate_.push_back(type->rfind("timestamp", 0) == 0);
        }
        copy_ += ") FROM STDIN";
    }

    void flush() {
        if (!rows_.empty()) {
            server::copyRows(owner_, copy_, rows_);
            rows_.clear();
        }
    }

private:
    // 8 << 20 is 8 MiB; a buffer reaching it is sent at once.
    static constexpr std::size_t kFlushBytes = 8 << 20;

    // Cells must arrive in the constructor's column order, since isDate_ is indexed by position.
    void write(std::initializer_list<detail::Cell> cells) override {
        std::size_t column = 0;
        for (const detail::Cell& cell : cells) {
            if (column > 0) {
                rows_ += '\t';
            }
            if (const auto* i = std::get_if<int64_t>(&cell.value)) {
                number(*i);
            } else if (const auto* d = std::get_if<double>(&cell.value)) {
                // A double in a timestamp column is written as ISO date text instead of a number.
                if (isDate_[column]) {
                    rows_ += engine::formatIsoDate(*d);
                } else {
                    number(*d);
                }
            } else if (const auto* s = std::get_if<std::string_view>(&cell.value); s && !s->empty()) {
                text(*s);
            } else {
                // Both empty text and a missing value are written as COPY's null marker.
                rows_ += "\\N";  // null; the dialect has no empty text either
            }
            ++column;
        }
        rows_ += '\n';
        if (rows_.size() >= kFlushBytes) {
            flush();
        }
    }

    template <typename T>
    void number(T value) {
        char buffer[32];
        // Shortest round-trip form. 32 bytes hold any int64 (at most 20 characters) and any
        // double.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        rows_.append(buffer, result.ptr);
    }

    // COPY's text format needs backslash, tab, newline and carriage return escaped; other bytes go
    // through verbatim.
    void text(std::string_view value) {
        for (char c : value) {
            switch (c) {
                case '\\':
                    rows_ += "\\\\";
                    break;
                case '\t':
                    rows_ += "\\t";
                    break;
                case '\n':
                    rows_ += "\\n";
                    break;
                case '\r':
                    rows_ += "\\r";
                    break;
                default:
                    rows_ += c;
            }
        }
    }

    DriverConnection& owner_;
    std::string copy_;
    std::vector<bool> isDate_;
    std::string rows_;
};

// A server: COPY into the tables, the secondary indexes dropped before and built again after,
// all inside the load's one transaction (loadPlantData's).
class ServerTarget final : public detail::PlantTarget {
public:
    explicit ServerTarget(DriverConnection& owner) : owner_(owner) {}

    DriverConnection& sql() override { return owner_; }
    // The caller owns the returned table, but commitBulk flushes it through the kept pointer, so
    // each table must still be alive then.
    std::unique_ptr<detail::BulkTable> table(const std::string& name, const std::vector<std::string>& columns) override {
        auto table = std::make_unique<CopyBulkTable>(owner_, name, columns);
        tables_.push_back(table.get());
        return table;
    }
    // Indexes without a constraint are dropped so COPY does not maintain them row by row.
    void beginBulk() override { server::runNative(owner_, kDropSecondaryIndexes); }
    // Rows still under the flush threshold stay buffered until this point.
    void commitBulk() override {
        for (CopyBulkTable* table : tables_) {
            table->flush();
        }
    }
    void abandonBulk() noexcept override {}  // the load's transaction is rolled back
    void buildIndexes() override {
        detail::runDialectScript(owner_, detail::embeddedSql(detail::kIndexScript));
        // ANALYZE refreshes the planner statistics after the bulk insert.
        server::runNative(owner_, "ANALYZE");
    }

private:
    // The plant's indexes that no constraint and no session-private table needs.
    static constexpr const char* kDropSecondaryIndexes = R"SQL(
DO $$
DECLARE
  indice regclass;
BEGIN
  FOR indice IN
    SELECT i.indexrelid::regclass FROM pg_index i
    JOIN pg_class t ON t.oid = i.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace
    WHERE n.nspname IN ('korva', 'korva_pcp', 'korva_pec', 'korva_ven', 'korva_mat', 'korva_fis', 'korva_fin', 'korva_nfe')
      AND NOT t.relrowsecurity
      AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = i.indexrelid)
  LOOP
    EXECUTE format('DROP INDEX %s', indice);
  END LOOP;
END $$)SQL";

    DriverConnection& owner_;
    std::vector<CopyBulkTable*> tables_;
};

}  // namespace

// Validates the options and requires a plant with no boxes. The data is then generated inside one
// transaction; the target is destroyed within it, and only the summary is copied out.
PlantSummary loadPlantData(DriverConnection& owner, const PlantOptions& options) {
    detail::checkPlantOptions(options);
    if (!schemaVersion(owner)) {
        throw std::invalid_argument("the database holds no plant");
    }
    {
        auto any = owner.query("SELECT 1 FROM KORVA_PCP.LOTE_ENTRADA WHERE ROWNUM = 1");
        if (any->next()) {
            throw std::invalid_argument("the database already holds boxes");
        }
    }
    PlantSummary summary;
    inTransaction(owner, [&] {
        ServerTarget target(owner);
        summary = detail::generatePlant(target, options);
    });
    return summary;
}

void runScript(DriverConnection& connection, std::string_view script) {
    detail::runDialectScript(connection, script);
}

// Calls made inside work join this transaction instead of committing on their own.
void inOneTransaction(DriverConnection& owner, const std::function<void()>& work) {
    inTransaction(owner, work);
}

}  // namespace korva::korvadb
