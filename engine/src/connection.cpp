/*
 * Runs the server dialect against one SQLite file. query and execute obtain a Translation through
 * a small ring of recent texts, then a map, and only then the translator; they lease a prepared
 * statement for its SQLite text, bind parameters by name and step it. Idle statements are pooled
 * by the address of the translation's SQLite string, so dropping translations also drops
 * statements, and a generation counter makes statements leased before a clear get finalized when
 * handed back. An optional access policy runs as the SQLite authorizer; errors raised in such
 * callbacks are parked in pendingError and rethrown once the SQLite call fails.
 */
#include "korva/engine/connection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "connection_impl.h"
#include "dates.h"
#include "korva/engine/routines.h"
#include "sqlite_errors.h"
#include "utf8.h"

namespace korva::engine {
namespace {

// When the cache reaches this size every translation and every pooled statement are dropped
// together instead of one being evicted.
constexpr std::size_t kMaxTranslations = 512;
// Total idle statements kept over all texts; a statement given back beyond this is finalized.
constexpr std::size_t kMaxIdleStatements = 256;

std::string paramKey(const std::string& name) {
    // Strips one leading colon and upper-cases ASCII letters: ":empId" becomes "EMPID" and ":1"
    // becomes "1".
    const std::string_view view = (!name.empty() && name[0] == ':') ? std::string_view(name).substr(1) : name;
    return utf8::toUpperAscii(view);
}

bool isInternalTable(const char* name) {
    // SQLite's own sqlite_ tables, in any letter case, are never put to the access policy.
    return sqlite3_strnicmp(name, "sqlite_", 7) == 0;
}

void bindValue(sqlite3_stmt* stmt, int index, const Value& v) {
    if (v.isInteger()) {
        sqlite3_bind_int64(stmt, index, v.integer());
    } else if (v.isReal()) {
        sqlite3_bind_double(stmt, index, v.real());
    } else if (v.isDate()) {
        // Dates are bound as REAL day counts rounded to the second, the same form a DATE column
        // holds.
        sqlite3_bind_double(stmt, index, roundToSecond(v.date().days));
    } else if (v.isText()) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value need not outlive the binding.
        sqlite3_bind_text(stmt, index, v.text().data(), static_cast<int>(v.text().size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(stmt, index);
    }
}

}  // namespace

// Multiply-and-fold hash: mix multiplies two 64-bit words to 128 bits and XORs the halves
// together. Input is taken in 64-byte chunks over four lanes, then in 8-byte words, then the last
// 0 to 7 bytes copied into a zeroed word; the length enters at the start and again at the end, so
// "a" and "a\0", whose tail words are equal, still hash differently.
std::size_t hashText(std::string_view text) noexcept {
    constexpr uint64_t kSeeds[4] = {0xa0761d6478bd642fULL, 0xe7037ed1a0b428dbULL, 0x8ebc6af09c88c6e3ULL,
                                    0x589965cc75374cc3ULL};
    const auto mix = [](uint64_t a, uint64_t b) {
        const auto product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    };
    const auto word = [](const char* p) {
        uint64_t w;
        // memcpy reads eight bytes from any alignment; the word's value follows the machine's byte
        // order.
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const char* p = text.data();
    std::size_t n = text.size();
    uint64_t lanes[4] = {kSeeds[0] ^ n, kSeeds[1], kSeeds[2], kSeeds[3]};
    for (; n >= 64; p += 64, n -= 64) {  // four independent lanes keep the multiplier busy
        for (int i = 0; i < 4; ++i) {
            lanes[i] = mix(word(p + 16 * i) ^ lanes[i], word(p + 16 * i + 8) ^ kSeeds[i]);
        }
    }
    uint64_t h = lanes[0] ^ mix(lanes[1], lanes[2] ^ kSeeds[0]) ^ lanes[3];
    for (; n >= 8; p += 8, n -= 8) {
        h = mix(word(p) ^ h, kSeeds[1]);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    return static_cast<std::size_t>(mix(h ^ tail ^ kSeeds[2], kSeeds[3] ^ text.size()));
}

// --- Params ---

Params::Params(std::initializer_list<std::pair<std::string, Value>> init) {
    for (const auto& [name, value] : init) {
        set(name, value);
    }
}

void Params::set(const std::string& name, Value value) {
    // A later set replaces an earlier one whose name differs only in case or colon: set("x", 1)
    // then set(":X", 2) leaves X = 2.
    values_.insert_or_assign(paramKey(name), std::move(value));
}

const Value* Params::find(const std::string& name) const {
    // A name already upper case without a colon is found without building a key; otherwise it is
    // normalised like a stored name.
    auto it = values_.find(name);
    if (it == values_.end()) {
        it = values_.find(paramKey(name));
    }
    return it == values_.end() ? nullptr : &it->second;
}

// --- StatementLease ---

StatementLease& StatementLease::operator=(StatementLease&& other) noexcept {
    if (this != &other) {
        // This lease's own statement goes back to the pool first; the moved-from lease is left
        // with null pointers, so its own release does nothing.
        release();
        impl_ = std::exchange(other.impl_, nullptr);
        owner_ = std::move(other.owner_);
        sql_ = std::exchange(other.sql_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        generation_ = other.generation_;
    }
    return *this;
}

void StatementLease::release() {
    if (stmt_ != nullptr) {
        // The statement is handed back before owner_ lets go of the translation whose text sql_
        // points into.
        impl_->giveBack(sql_, stmt_, generation_);
        stmt_ = nullptr;
    }
    owner_.reset();
}

// --- Impl ---

Connection::Impl::~Impl() {
    close();
}

void Connection::Impl::open(const std::string& path, const OpenOptions& options) {
    // A connection serves one thread at a time (its caches are not shared), so SQLite's own
    // per-call locking is not needed.
    readOnly = options.readOnly || isReadOnlyFile(path);
    // Files that cannot be written are opened read-only, and SQLITE_OPEN_CREATE is only ever asked
    // for on a writable open.
    const int flags =
        SQLITE_OPEN_NOMUTEX |
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0));
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle carrying the message; it is read before the
        // handle is closed.
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        db = nullptr;
        throw Error(kIo, "cannot open database file '" + path + "': " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    try {
        if (!readOnly) {
            // WAL is set only on writable connections, since switching the journal mode writes to
            // the file.
            exec("PRAGMA journal_mode=WAL");
        }
        exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF; PRAGMA case_sensitive_like=ON");
    } catch (const Error& e) {
        sqlite3_close_v2(db);
        db = nullptr;
        // Io and busy errors keep their own message; every other failure here is reported as an Io
        // error naming the file.
        if (e.code() == kIo || e.code() == kBusy) {  // a locked file says so
            throw;
        }
        throw Error(kIo, "cannot use database file '" + path + "': " + e.detail());
    }
    registerSqliteFunctions(db, this);
    rememberFile(path);
}

void Connection::Impl::close() {
    if (db == nullptr) {
        return;
    }
    // Pooled and catalog statements are finalized before the handle is closed.
    clearCaches();
    catalog.release();
    sqlite3_close_v2(db);  // statements still held by cursors keep the handle until they end
    db = nullptr;
}

const DateMask& Connection::Impl::sessionDateMask() {
    const std::string& format = owner.session().dateFormat;
    // The mask is rebuilt only when the session's format text differs from the one it was built
    // from.
    if (!sessionMask || sessionMask->text() != format) {
        sessionMask = std::make_unique<DateMask>(format);
    }
    return *sessionMask;
}

const DateMask& Connection::Impl::dateMask(std::string_view text) {
    constexpr std::size_t kMaxMasks = 64;
    if (const auto it = dateMasks.find(text); it != dateMasks.end()) {
        return *it->second;
    }
    auto mask = std::make_unique<DateMask>(text);  // throws on a bad mask: nothing kept
    // The 65th distinct mask empties the whole map, which then starts again with that mask.
    if (dateMasks.size() >= kMaxMasks) {
        dateMasks.clear();
    }
    return *dateMasks.emplace(std::string(text), std::move(mask)).first->second;
}

void Connection::Impl::ensureOpen() const {
    if (db == nullptr) {
        throw Error(kNotConnected, "not connected: the connection to '" + owner.path() + "' is closed");
    }
}

void Connection::Impl::exec(const char* sql) {
    // Cleared first so only an error raised during this call is rethrown; an error parked by a
    // callback takes the place of SQLite's generic message.
    pendingError = nullptr;
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string text = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        if (pendingError) {
            std::rethrow_exception(std::exchange(pendingError, nullptr));
        }
        throw sqliteError(rc, text, owner.path());
    }
}

void Connection::Impl::fail(int rc) {
    if (pendingError) {
        std::rethrow_exception(std::exchange(pendingError, nullptr));
    }
    throw sqliteError(db, rc, owner.path());
}

namespace {

bool carriesPassword(const Translation& t) {
    // Nested block steps are searched too, so a SET ROLE anywhere inside a block counts.
    return t.kind == Translation::Kind::SetRole ||
           std::any_of(t.steps.begin(), t.steps.end(), [](const Translation& s) { return carriesPassword(s); });
}

}  // namespace

std::shared_ptr<const Translation> Connection::Impl::translation(std::string_view sql) {
    // The ring is compared by length and bytes, with no hashing; each entry's text points at a key
    // of translations.
    for (const RecentTranslation& r : recent) {
        if (r.text != nullptr && r.text->size() == sql.size() &&
            std::memcmp(r.text->data(), sql.data(), sql.size()) == 0) {
            return r.translation;
        }
    }
    if (auto it = translations.find(sql); it != translations.end()) {
        remember(it->first, it->second);
        return it->second;
    }
    // Only a translation built anew sees the catalog reread.
    catalog.refresh();
    auto t = std::make_shared<const Translation>(translateStatement(sql, catalog, scratch));
    if (carriesPassword(*t)) {
        // Neither the cache nor the translator's kept memory holds a role's password: the
        // translation goes with the statement's run, its password wiped.
        scratch.wipe();
        return t;
    }
    // clearStatements also bumps the generation, so statements leased out now are finalized when
    // they come back.
    if (translations.size() >= kMaxTranslations) {
        forgetTranslations();
        clearStatements();  // their statements are keyed by the translations just dropped
    }
    const auto inserted = translations.emplace(statementCopy(sql, scratch), t).first;
    remember(inserted->first, t);
    return t;
}

void Connection::Impl::checkAuthority() {
    const Session& s = owner.session();
    // Statements were authorised at prepare time for the session's roles and user; any change
    // drops them so the next prepare runs the authorizer again.
    if (s.enabledRoles != authorisedAs.roles || s.user != authorisedAs.user ||
        s.isOwner != authorisedAs.isOwner) {
        clearStatements();
        authorisedAs = Authority{s.enabledRoles, s.user, s.isOwner};
    }
}

StatementLease Connection::Impl::lease(const std::shared_ptr<const Translation>& owner,
                                       const std::string& sql) {
    ensureOpen();
    if (policy) {
        checkAuthority();
    }
    // Pooling is keyed by the address of the string, so one SQL text held by two translations uses
    // two separate slots.
    if (auto it = statements.find(&sql); it != statements.end() && !it->second.idle.empty()) {
        sqlite3_stmt* stmt = it->second.idle.back();
        it->second.idle.pop_back();
        --idleCount;
        return StatementLease(this, owner, &sql, stmt, statementGeneration);
    }
    if (policy) {
        catalog.refresh();  // the authorizer tells views from tables by the loaded catalog
    }
    // Authorizer decisions are cached only for the length of one prepare.
    accessDecisions.clear();
    pendingError = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc);
    }
    // SQLite reports success with a null statement when the text holds no statement.
    if (stmt == nullptr) {  // only blanks or comments
        throw Error(kSyntax, "invalid SQL statement: nothing to run");
    }
    return StatementLease(this, owner, &sql, stmt, statementGeneration);
}

void Connection::Impl::giveBack(const std::string* sql, sqlite3_stmt* stmt, uint64_t generation) {
    // A closed connection, a statement leased before the last clear, or a full pool each lead to
    // finalizing instead of pooling.
    if (db == nullptr || generation != statementGeneration || idleCount >= kMaxIdleStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    // Reset and cleared bindings let the next lease step from the start with no parameter left
    // over.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    statements[sql].idle.push_back(stmt);
    ++idleCount;
}

std::shared_ptr<const std::vector<ColumnInfo>> Connection::Impl::resultColumns(const Translation& t,
                                                                               sqlite3_stmt* stmt) {
    // The column list is built once per SQL text and shared by every later cursor over it.
    StatementSlot& slot = statements[&t.sqlite];
    if (slot.columns) {
        return slot.columns;
    }
    const int count = sqlite3_column_count(stmt);
    // The translation's names and types are used only when its column count equals SQLite's: with
    // 3 and 3 the translation names them, otherwise SQLite's names are taken. Columns still
    // Unknown get their type from the declared type.
    const bool named = static_cast<int>(t.columns.size()) == count;
    auto columns = std::make_shared<std::vector<ColumnInfo>>();
    columns->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ColumnInfo info;
        if (named) {
            info.name = t.columns[static_cast<std::size_t>(i)].name;
            info.type = t.columns[static_cast<std::size_t>(i)].type;
        } else {
            const char* name = sqlite3_column_name(stmt, i);
            info.name = name != nullptr ? name : "";
        }
        if (info.type == SqlType::Unknown) {
            info.type = sqlTypeOfDeclared(sqlite3_column_decltype(stmt, i));
        }
        columns->push_back(std::move(info));
    }
    slot.columns = std::move(columns);
    return slot.columns;
}

void Connection::Impl::clearStatements() {
    for (auto& [sql, slot] : statements) {
        for (sqlite3_stmt* stmt : slot.idle) {
            // Only idle statements are finalized here; leased ones meet the new generation in
            // giveBack.
            sqlite3_finalize(stmt);
        }
    }
    statements.clear();
    idleCount = 0;
    ++statementGeneration;
}

void Connection::Impl::remember(const std::string& text, const std::shared_ptr<const Translation>& t) {
    // Overwrites the oldest slot; the ring wraps at recent.size().
    recent[recentNext] = RecentTranslation{&text, t};
    recentNext = (recentNext + 1) % recent.size();
}

void Connection::Impl::forgetTranslations() {
    // The ring is emptied with the map because its text pointers point at the map's keys.
    translations.clear();
    recent.fill(RecentTranslation{});
}

void Connection::Impl::clearCaches() {
    forgetTranslations();
    clearStatements();
    catalog.invalidate();
}

void Connection::Impl::bind(sqlite3_stmt* stmt, const std::vector<std::string>& names,
                            const Params& params) const {
    // Binding is by position: names[i] goes to parameter i + 1, and names or parameters beyond the
    // shorter count are left alone.
    const int count = std::min(static_cast<int>(names.size()), sqlite3_bind_parameter_count(stmt));
    for (int i = 0; i < count; ++i) {
        const Value* v = params.find(names[static_cast<std::size_t>(i)]);
        if (v == nullptr) {
            throw Error(kMissingParameter, "not all variables bound: " + names[static_cast<std::size_t>(i)]);
        }
        bindValue(stmt, i + 1, *v);
    }
}

int Connection::Impl::step(sqlite3_stmt* stmt) {
    pendingError = nullptr;
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The statement is reset before throwing, so it can still be given back to the pool.
        sqlite3_reset(stmt);
        fail(rc);
    }
    return rc;
}

int64_t Connection::Impl::runToEnd(const std::shared_ptr<const Translation>& owner, const Translation& t,
                                   const Params& params) {
    StatementLease statement = lease(owner, t.sqlite);
    bind(statement.get(), t.paramNames, params);
    // Rows are stepped through and discarded; only side effects matter.
    while (step(statement.get()) == SQLITE_ROW) {
    }
    // sqlite3_changes64 counts the rows changed by the most recent INSERT, UPDATE or DELETE.
    return t.kind == Translation::Kind::Dml ? sqlite3_changes64(db) : 0;
}

int64_t Connection::Impl::runBlock(const std::shared_ptr<const Translation>& owner, const Translation& t,
                                   const Params& params) {
    // A failing block leaves nothing of its own work behind, as a single statement would.
    exec("SAVEPOINT korva_block");
    int64_t changed = 0;
    try {
        for (const Translation& s : t.steps) {
            switch (s.kind) {
                case Translation::Kind::Call:
                    runCall(owner, s, params);
                    break;
                case Translation::Kind::Block:
                    changed += runBlock(owner, s, params);
                    break;
                case Translation::Kind::Commit:
                case Translation::Kind::Rollback:
                    // Ends the whole transaction, the block's savepoint with it; what follows in
                    // the block is again one unit.
                    endTransaction(s.kind == Translation::Kind::Commit);
                    exec("SAVEPOINT korva_block");
                    break;
                case Translation::Kind::SetRole:
                    setRole(s);
                    break;
                default:
                    changed += runToEnd(owner, s, params);
                    break;
            }
        }
    } catch (...) {
        // Autocommit means no transaction is open, and then there is no savepoint to roll back to.
        if (db != nullptr && !sqlite3_get_autocommit(db)) {
            sqlite3_exec(db, "ROLLBACK TO korva_block; RELEASE korva_block", nullptr, nullptr, nullptr);
        }
        throw;
    }
    if (!sqlite3_get_autocommit(db)) {  // a COMMIT inside the block may have ended it already
        sqlite3_exec(db, "RELEASE korva_block", nullptr, nullptr, nullptr);
    }
    return changed;
}

Value Connection::Impl::runCall(const std::shared_ptr<const Translation>& owner, const Translation& t,
                                const Params& params) {
    const Routine* routine = RoutineRegistry::instance().find(t.routine);
    if (routine == nullptr) {
        throw Error(kRoutineNotFound, "PLS-00201: identifier '" + t.routine + "' must be declared");
    }
    std::vector<Value> args;
    // The arguments come from one SELECT whose single row's columns, in order, become the
    // arguments; no row means no arguments.
    if (!t.argumentsSelect.empty()) {
        StatementLease statement = lease(owner, t.argumentsSelect);
        bind(statement.get(), t.paramNames, params);
        if (step(statement.get()) == SQLITE_ROW) {
            const int count = sqlite3_column_count(statement.get());
            for (int i = 0; i < count; ++i) {
                args.push_back(columnValue(statement.get(), i, SqlType::Unknown));
            }
        }
    }
    const auto n = static_cast<int>(args.size());
    // A negative maxArgs means no upper bound on the number of arguments.
    if (n < routine->minArgs || (routine->maxArgs >= 0 && n > routine->maxArgs)) {
        throw Error(kRoutineNotFound,
                    "PLS-00306: wrong number or types of arguments in call to '" + t.routine + "'");
    }
    const RoutineBody body = routine->body;  // a copy: the routine may be replaced meanwhile
    // A routine without a body returns null.
    return body ? body(this->owner, args) : Value{};
}

void Connection::Impl::setRole(const Translation& t) {
    if (!roleVerifier) {
        throw Error(kRoleNotGranted, "role '" + t.roleName + "' not granted or does not exist");
    }
    // The verifier refuses by throwing; the role is enabled only after it returns.
    roleVerifier(owner, t.roleName, t.rolePassword.str());
    owner.session().enabledRoles.insert(t.roleName);
    clearStatements();  // statements were authorised for the roles of their prepare
}

void Connection::Impl::endTransaction(bool commit) {
    // Without an open transaction COMMIT and ROLLBACK do nothing.
    if (!sqlite3_get_autocommit(db)) {
        exec(commit ? "COMMIT" : "ROLLBACK");
    }
}

void Connection::Impl::installAuthorizer() {
    // Statements prepared under the old policy are dropped; a null policy removes the authorizer.
    clearStatements();
    if (db != nullptr) {
        sqlite3_set_authorizer(db, policy ? &Impl::authorize : nullptr, this);
    }
}

// Only read, insert, update and delete actions are checked; any other action is allowed. When
// SQLite reports an access made from inside a view, the view itself is checked for reading; inside
// anything that is not a view, such as a trigger, access is allowed. Decisions are cached per
// prepare under the table name followed by one character for the access kind. No exception leaves
// this callback: the first refusal or error is parked in pendingError, SQLITE_DENY is returned,
// and fail rethrows it afterwards.
int Connection::Impl::authorize(void* self, int action, const char* a1, const char* /*a2*/,
                                const char* /*dbName*/, const char* inner) {
    auto* impl = static_cast<Impl*>(self);
    Access access = Access::Read;
    switch (action) {
        case SQLITE_READ:
            access = Access::Read;
            break;
        case SQLITE_INSERT:
            access = Access::Insert;
            break;
        case SQLITE_UPDATE:
            access = Access::Update;
            break;
        case SQLITE_DELETE:
            access = Access::Delete;
            break;
        default:
            return SQLITE_OK;
    }
    if (a1 == nullptr || isInternalTable(a1)) {
        return SQLITE_OK;
    }
    try {
        std::string table = utf8::toUpperAscii(a1);
        if (inner != nullptr) {
            // Inside a view the view's own right counts; trigger bodies run with their owner's rights.
            const std::string innerName = utf8::toUpperAscii(inner);
            if (!impl->catalog.isView(innerName)) {
                return SQLITE_OK;
            }
            table = innerName;
            access = Access::Read;
        }
        std::string key = table;
        key += static_cast<char>('0' + static_cast<int>(access));
        if (const auto it = impl->accessDecisions.find(key); it != impl->accessDecisions.end()) {
            return it->second;
        }
        const auto refusal = impl->policy(impl->owner.session(), table, access);
        if (refusal && !impl->pendingError) {
            impl->pendingError = std::make_exception_ptr(*refusal);
        }
        const int decision = refusal ? SQLITE_DENY : SQLITE_OK;
        impl->accessDecisions.emplace(std::move(key), decision);
        return decision;
    } catch (...) {
        if (!impl->pendingError) {
            impl->pendingError = std::current_exception();
        }
        return SQLITE_DENY;
    }
}

bool isReadOnlyFile(const std::string& path) {
    // A missing path or one that is not a regular file counts as writable, so opening can go on
    // and create it.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // Read-only when no write bit is set at all, or when the process itself may not write to the
    // file.
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// --- Connection ---

Connection::Connection() = default;

Connection::~Connection() {
    close();
}

std::shared_ptr<Connection> Connection::open(const std::string& path, const OpenOptions& options) {
    std::shared_ptr<Connection> connection(new Connection());
    connection->path_ = path;
    // Impl holds a reference to its Connection, so the Connection is built before it.
    connection->impl_ = std::make_unique<Impl>(*connection);
    connection->impl_->open(path, options);
    // What the first statement would otherwise pay for: the schema read and the translator's memory.
    connection->impl_->catalog.refresh();
    connection->impl_->scratch.prefault();
    connection->handle_ = registerConnection(connection);
    return connection;
}

// The cursor holds the Connection through shared_from_this and takes over the lease, so both
// outlive this call for as long as the cursor exists.
std::unique_ptr<Cursor> Connection::query(std::string_view sql, const Params& params) {
    impl_->ensureOpen();
    impl_->checkFile();
    auto t = impl_->translation(sql);
    // Only plain queries give cursors; every other kind goes through execute.
    if (t->kind != Translation::Kind::Query) {
        throw Error(kSyntax, "invalid SQL statement: not a query; run it with execute");
    }
    StatementLease statement = impl_->lease(t, t->sqlite);
    impl_->bind(statement.get(), t->paramNames, params);
    auto columns = impl_->resultColumns(*t, statement.get());
    return makeCursor(shared_from_this(), impl_.get(), std::move(statement), std::move(columns));
}

int64_t Connection::execute(std::string_view sql, const Params& params) {
    impl_->ensureOpen();
    impl_->checkFile();
    auto t = impl_->translation(sql);
    switch (t->kind) {
        case Translation::Kind::Query:
        case Translation::Kind::Dml:
            return impl_->runToEnd(t, *t, params);
        case Translation::Kind::Ddl: {
            // Caches are cleared whether or not the DDL succeeds, so no translation or statement
            // outlives a schema change.
            try {
                impl_->runToEnd(t, *t, params);
            } catch (...) {
                impl_->clearCaches();
                throw;
            }
            impl_->clearCaches();
            return 0;
        }
        case Translation::Kind::Block:
            return impl_->runBlock(t, *t, params);
        case Translation::Kind::Call:
            impl_->runCall(t, *t, params);
            return 0;
        case Translation::Kind::SetRole:
            impl_->setRole(*t);
            return 0;
        case Translation::Kind::Commit:
            impl_->endTransaction(true);
            return 0;
        case Translation::Kind::Rollback:
            impl_->endTransaction(false);
            return 0;
    }
    return 0;
}

void Connection::executeScript(std::string_view script) {
    // Each statement runs without parameters; the first error stops the script.
    for (const std::string& statement : splitScript(script)) {
        execute(statement);
    }
}

// Gives the text that would run, without running it: block steps joined with ";\n", and calls as a
// comment line followed by their argument SELECT.
std::string Connection::translate(std::string_view sql) {
    impl_->ensureOpen();
    const auto t = impl_->translation(sql);
    switch (t->kind) {
        case Translation::Kind::Block: {
            std::string out;
            for (const Translation& s : t->steps) {
                out += s.kind == Translation::Kind::Call ? "-- call " + s.routine + "\n" + s.argumentsSelect
                                                         : s.sqlite;
                out += ";\n";
            }
            return out;
        }
        case Translation::Kind::Call:
            return "-- call " + t->routine + (t->argumentsSelect.empty() ? "" : "\n" + t->argumentsSelect);
        case Translation::Kind::SetRole:
            return "-- set role " + t->roleName;
        case Translation::Kind::Commit:
            return "COMMIT";
        case Translation::Kind::Rollback:
            return "ROLLBACK";
        default:
            return t->sqlite;
    }
}

void Connection::setAccessPolicy(AccessPolicy policy) {
    impl_->policy = std::move(policy);
    impl_->installAuthorizer();
}

void Connection::setRoleVerifier(RoleVerifier verifier) {
    impl_->roleVerifier = std::move(verifier);
}

void Connection::clearCaches() {
    impl_->clearCaches();
}

sqlite3* Connection::raw() const {
    return impl_ ? impl_->db : nullptr;
}

void Connection::close() {
    // Called from the destructor the lock yields null; otherwise it holds this Connection until
    // unregistering is over.
    const auto self = weak_from_this().lock();  // keeps this alive while the registry lets go
    if (impl_) {
        // The handle closes before the connection leaves the registry.
        impl_->close();
    }
    if (handle_ != 0) {
        const auto registered = unregisterConnection(handle_, this);
        (void)registered;  // released here, outside the registry's lock
    }
}

bool Connection::isOpen() const {
    return impl_ && impl_->db != nullptr;
}

}  // namespace korva::engine
