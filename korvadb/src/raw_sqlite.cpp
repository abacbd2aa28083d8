/*
 * Wraps a raw sqlite3 handle. RawStatement prepares one statement in its constructor, turns each
 * failing result code into std::runtime_error carrying the connection's error message, and
 * finalizes the statement in its destructor. Callers bind parameters, then either loop on step()
 * reading columns or call run(), which drains the statement and resets it for reuse. rawExec and
 * rawTableExists are one-shot helpers on the same handle.
 */
#include "raw_sqlite.h"

#include <stdexcept>

namespace korva::korvadb::detail {

RawStatement::RawStatement(sqlite3* db, std::string_view sql) : db_(db) {
    // A null handle throws before anything is prepared; a failed prepare throws from check, so no
    // object is ever built.
    if (db_ == nullptr) {
        throw std::runtime_error("database is not open");
    }
    check(sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr), "prepare");
}

RawStatement::~RawStatement() {
    // Finalizing a null statement is a no-op in SQLite.
    sqlite3_finalize(stmt_);
}

void RawStatement::check(int rc, const char* what) const {
    if (rc != SQLITE_OK) {
        throw std::runtime_error(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
    }
}

void RawStatement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index), "bind");
}
void RawStatement::bind(int index, int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value), "bind");
}
void RawStatement::bind(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value), "bind");
}
void RawStatement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed string may end right after bind
    // returns.
    check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT),
          "bind");
}
void RawStatement::bindOptional(int index, std::optional<int64_t> value) {
    if (value) {
        bind(index, *value);
    } else {
        bindNull(index);
    }
}

bool RawStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Any code other than ROW or DONE, such as a constraint failure, throws.
    throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
}

void RawStatement::run() {
    while (step()) {
    }
    reset();
}

void RawStatement::reset() {
    sqlite3_reset(stmt_);
    // Bindings are cleared too, so the next run must bind every parameter again or it reads NULL.
    sqlite3_clear_bindings(stmt_);
}

bool RawStatement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
int64_t RawStatement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}
double RawStatement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}
std::string RawStatement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // Uses the byte count, so text with embedded zero bytes stays whole; a NULL column gives an
    // empty string.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

void rawExec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        // The message is allocated by SQLite and must be freed before the throw.
        sqlite3_free(message);
        throw std::runtime_error("sqlite: " + text);
    }
}

bool rawTableExists(sqlite3* db, const std::string& sqliteName, bool temp) {
    RawStatement q(db, temp ? "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?1"
                            : "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    q.bind(1, sqliteName);
    // One step answers it: true when at least one row matches.
    return q.step();
}

}  // namespace korva::korvadb::detail
