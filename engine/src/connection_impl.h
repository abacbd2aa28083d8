#pragma once
// What a Connection keeps besides its public state: the SQLite handle, the caches of
// translations and prepared statements, the access policy and the failure raised inside a
// SQLite callback (kept here and rethrown once SQLite has returned).
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog.h"
#include "dates.h"
#include "korva/engine/connection.h"
#include "translator.h"

namespace korva::engine {

// Statement texts run to several kilobytes and are hashed on every query: a hash that reads
// them 64 bytes at a time.
std::size_t hashText(std::string_view text) noexcept;

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return hashText(s); }
};

// The prepared statements of one SQLite text, and the result columns they report.
struct StatementSlot {
    std::vector<sqlite3_stmt*> idle;
    std::shared_ptr<const std::vector<ColumnInfo>> columns;  // set by the first query over it
};

// A prepared statement borrowed from the cache; given back (reset) when the lease ends. The
// translation it belongs to is held so that the statement text outlives the lease.
class StatementLease {
public:
    StatementLease() = default;
    StatementLease(Connection::Impl* impl, std::shared_ptr<const Translation> owner, const std::string* sql,
                   sqlite3_stmt* stmt, uint64_t generation)
        : impl_(impl), owner_(std::move(owner)), sql_(sql), stmt_(stmt), generation_(generation) {}
    StatementLease(StatementLease&& other) noexcept { *this = std::move(other); }
    StatementLease& operator=(StatementLease&& other) noexcept;
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;
    ~StatementLease() { release(); }

    sqlite3_stmt* get() const { return stmt_; }
    void release();

private:
    Connection::Impl* impl_ = nullptr;
    std::shared_ptr<const Translation> owner_;
    const std::string* sql_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    uint64_t generation_ = 0;
};

struct Connection::Impl {
    explicit Impl(Connection& owner) : owner(owner), catalog(db) {}
    ~Impl();

    Connection& owner;
    sqlite3* db = nullptr;
    bool readOnly = false;  // opened for reading only

    // The file as this connection last saw it. A file deleted, replaced, emptied or overwritten
    // behind the connection's back must fail the next statement clearly instead of being read
    // from stale cached pages (see file_check.cpp).
    struct FileSeen {
        bool known = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modifiedNs = 0;
    };
    FileSeen fileSeen;
    void rememberFile(const std::string& path);
    void checkFile();
    SqliteCatalog catalog;
    TranslationScratch scratch;  // memory one translation after another reuses

    AccessPolicy policy;
    RoleVerifier roleVerifier;
    // The session as it was when the cached statements were authorised; statements are
    // prepared again once it changes (a role dropped must not leave its rights behind).
    struct Authority {
        std::set<std::string> roles;
        std::string user;
        bool isOwner = true;
        bool operator==(const Authority&) const = default;
    };
    Authority authorisedAs;
    void checkAuthority();
    // Decisions of the policy within one prepare (the authorizer asks once per column).
    std::unordered_map<std::string, int> accessDecisions;

    // A failure thrown inside a SQLite callback, rethrown when SQLite returns.
    std::exception_ptr pendingError;

    // Date masks read once and kept (the session's format is read again when it changes).
    const DateMask& sessionDateMask();
    const DateMask& dateMask(std::string_view text);
    std::unique_ptr<DateMask> sessionMask;
    std::unordered_map<std::string, std::unique_ptr<DateMask>, TextHash, std::equal_to<>> dateMasks;

    // The statements run last, looked at before the translation cache is hashed: a program
    // runs the same few long statements over and over.
    struct RecentTranslation {
        const std::string* text = nullptr;  // a key of `translations`
        std::shared_ptr<const Translation> translation;
    };
    std::array<RecentTranslation, 4> recent;
    std::size_t recentNext = 0;

    std::unordered_map<std::string, std::shared_ptr<const Translation>, TextHash, std::equal_to<>>
        translations;
    // Keyed by the address of the text inside a cached Translation: a translation leaves the
    // cache only together with every statement prepared from it (clearStatements()).
    std::unordered_map<const std::string*, StatementSlot> statements;
    std::size_t idleCount = 0;
    uint64_t statementGeneration = 0;

    void open(const std::string& path, const OpenOptions& options);
    void close();
    void ensureOpen() const;

    std::shared_ptr<const Translation> translation(std::string_view sql);
    void remember(const std::string& text, const std::shared_ptr<const Translation>& t);
    void forgetTranslations();
    // Borrows a prepared statement for `sql` (a string inside *owner): an idle one, or a new one.
    StatementLease lease(const std::shared_ptr<const Translation>& owner, const std::string& sql);
    void giveBack(const std::string* sql, sqlite3_stmt* stmt, uint64_t generation);
    // Result columns of a query: names and types from the translation, else from SQLite.
    std::shared_ptr<const std::vector<ColumnInfo>> resultColumns(const Translation& t, sqlite3_stmt* stmt);
    void clearStatements();
    void clearCaches();

    void bind(sqlite3_stmt* stmt, const std::vector<std::string>& names, const Params& params) const;
    // Steps a statement; on failure throws the pending error or the mapped SQLite error.
    int step(sqlite3_stmt* stmt);
    [[noreturn]] void fail(int rc);
    void exec(const char* sql);

    int64_t runToEnd(const std::shared_ptr<const Translation>& owner, const Translation& t,
                     const Params& params);
    int64_t runBlock(const std::shared_ptr<const Translation>& owner, const Translation& t,
                     const Params& params);
    Value runCall(const std::shared_ptr<const Translation>& owner, const Translation& t,
                  const Params& params);
    void setRole(const Translation& t);
    void endTransaction(bool commit);

    void installAuthorizer();
    static int authorize(void* self, int action, const char* a1, const char* a2, const char* dbName,
                         const char* inner);
};

// Value of a result column; `type` tells dates from numbers.
Value columnValue(sqlite3_stmt* stmt, int column, SqlType type);

// The process-wide registry of open connections.
uint32_t registerConnection(const std::shared_ptr<Connection>& connection);
// Removes the entry when it names `connection`; returns it so that it dies outside the lock.
std::shared_ptr<Connection> unregisterConnection(uint32_t handle, const Connection* connection);

// Registers the k_* functions on a handle; their user data is the connection.
void registerSqliteFunctions(sqlite3* db, Connection::Impl* impl);

// The cursor over a leased statement.
std::unique_ptr<Cursor> makeCursor(std::shared_ptr<Connection> keepAlive, Connection::Impl* impl,
                                   StatementLease lease,
                                   std::shared_ptr<const std::vector<ColumnInfo>> columns);

}  // namespace korva::engine
