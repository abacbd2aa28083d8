/*
 * Turns a failed SQLite call into an Error carrying a server-style code and text. A message that
 * already starts with a server code is passed through with that code and its detail. Otherwise the
 * primary result code picks a family: constraint, busy, I/O, privilege or memory. Any other code
 * falls back to matching SQLite's message text. Constraint kinds are told apart by the extended
 * code, so only an extended rc distinguishes them.
 */
#include "sqlite_errors.h"

#include <sqlite3.h>

#include <string_view>

namespace korva::engine {
namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// When the marker is missing, the whole text is returned, so a message worded differently is still
// shown in full.
std::string after(std::string_view s, std::string_view marker) {
    const auto pos = s.find(marker);
    return pos == std::string_view::npos ? std::string(s) : std::string(s.substr(pos + marker.size()));
}

// A message that already carries a server code ("ORA-20001: ..."), e.g. from RAISE() in a trigger.
bool serverMessage(const std::string& message, int& code, std::string& detail) {
    // The text needs "ORA-", five digits at indexes 4 to 8 and ':' at index 9. The size check
    // guards those indexes and rejects "ORA-20001:" with no detail (10 characters).
    if (!startsWith(message, "ORA-") || message.size() < 11 || message[9] != ':') {
        return false;
    }
    code = 0;
    for (std::size_t i = 4; i < 9; ++i) {
        if (message[i] < '0' || message[i] > '9') {
            return false;
        }
        code = code * 10 + (message[i] - '0');
    }
    // One space after the colon is dropped: "ORA-20001: lot closed" gives code 20001 and detail
    // "lot closed".
    detail = message.substr(message.size() > 10 && message[10] == ' ' ? 11 : 10);
    return true;
}

// Switches on the full extended code. A bare SQLITE_CONSTRAINT (19) or any other extended kind
// reaches the generic integrity error, which keeps SQLite's whole message.
Error constraintError(int rc, const std::string& message) {
    switch (rc) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_ROWID:
            // "UNIQUE constraint failed: T.A" becomes "unique constraint violated: T.A".
            return Error(kUniqueConstraint, "unique constraint violated: " + after(message, "failed: "));
        case SQLITE_CONSTRAINT_NOTNULL:
            return Error(kNullConstraint, "cannot insert NULL into (" + after(message, "failed: ") + ")");
        default:
            return Error(kIntegrityConstraint, "integrity constraint violated: " + message);
    }
}

Error errorByText(const std::string& message) {
    if (startsWith(message, "no such table: ")) {
        return Error(kTableNotFound, "table or view does not exist: " + after(message, "no such table: "));
    }
    if (startsWith(message, "no such column: ")) {
        return Error(kInvalidIdentifier, "invalid identifier: " + after(message, "no such column: "));
    }
    if (startsWith(message, "no such function: ")) {
        return Error(kInvalidIdentifier, "invalid identifier: " + after(message, "no such function: "));
    }
    if (startsWith(message, "ambiguous column name: ")) {
        return Error(918, "column ambiguously defined: " + after(message, "ambiguous column name: "));
    }
    // Matched anywhere in the text and tested before the syntax checks, so a message holding both
    // phrases is reported as an existing object.
    if (message.find("already exists") != std::string::npos) {
        return Error(955, "name is already used by an existing object: " + message);
    }
    if (message.find("syntax error") != std::string::npos || startsWith(message, "incomplete input") ||
        startsWith(message, "unrecognized token")) {
        return Error(kSyntax, "invalid SQL statement: " + message);
    }
    return Error(kInternal, "internal error: " + message);
}

}  // namespace

Error sqliteError(int rc, const std::string& message, const std::string& path) {
    int code = 0;
    std::string detail;
    // Tested before rc, so a code raised by a trigger survives whatever result code SQLite
    // returned with it.
    if (serverMessage(message, code, detail)) {
        return Error(code, detail);
    }
    // The low 8 bits of an extended code are its primary code. For example,
    // SQLITE_CONSTRAINT_UNIQUE (2067) & 0xFF = 19 = SQLITE_CONSTRAINT.
    switch (rc & 0xFF) {
        case SQLITE_CONSTRAINT:
            return constraintError(rc, message);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Error(kBusy, "resource busy: " + message + " (" + path + ")");
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_PROTOCOL:
            return Error(kIo, "I/O error on database file '" + path + "': " + message);
        case SQLITE_AUTH:
            return Error(kInsufficientPrivileges, "insufficient privileges");
        case SQLITE_NOMEM:
            return Error(kInternal, "out of memory");
        default:
            return errorByText(message);
    }
}

Error sqliteError(sqlite3* db, int rc, const std::string& path) {
    // Without a connection only SQLite's generic text for rc exists, so text-based matching then
    // sees that text instead.
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return sqliteError(rc, message, path);
}

}  // namespace korva::engine
