/*
 * Turns PostgreSQL failures reported through libpq into engine::Error values that carry the
 * dialect's error codes and wording. resultError reads the SQLSTATE and primary message from a
 * failed result and hands them to connectionError. connectionError matches the SQLSTATE against
 * kErrors by prefix and builds the text from the row, the first line of the server's message, or
 * the object that message quotes. loginError classifies connection-time messages by the phrases
 * they contain, and withoutSecrets masks given strings in any text before it is shown.
 */
#include "server_errors.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <string_view>

#include "korva/engine/server_dialect.h"

namespace korva::server {
namespace {

// `text` replaces the server's own sentence where the dialect words it; the object the server
// names (in double quotes) is added to it in the dialect's form.
struct ErrorRow {
    std::string_view sqlstate;  // a full code, or a class of two characters
    int code;
    std::string_view text;
    bool tellsWhy = false;  // the server's own sentence follows the text (not the object it names)
};

// The first row whose sqlstate is a prefix of the code wins, so exact codes must come before their
// class: "08003" gives kNotConnected, while "08006" falls through to the "08" row and gives
// kConnectionLost.
constexpr ErrorRow kErrors[] = {
    {"42P01", engine::kTableNotFound, "table or view does not exist"},
    {"3F000", engine::kTableNotFound, "table or view does not exist"},
    {"42703", engine::kInvalidIdentifier, "invalid identifier"},
    {"42883", engine::kRoutineNotFound, "identifier must be declared"},
    {"23505", engine::kUniqueConstraint, "unique constraint violated"},
    {"23502", engine::kNullConstraint, "cannot insert NULL"},
    {"23503", engine::kIntegrityConstraint, "integrity constraint violated"},
    {"22P02", engine::kInvalidNumber, "invalid number"},
    {"22012", engine::kDivisorIsZero, "divisor is equal to zero"},
    {"22007", engine::kDateFormat, ""},
    {"22008", engine::kDateFormat, ""},
    {"28P01", engine::kInvalidUsernamePassword, "invalid username/password; logon denied"},
    {"28000", engine::kInvalidUsernamePassword, "invalid username/password; logon denied"},
    {"42501", engine::kInsufficientPrivileges, "insufficient privileges"},
    {"42601", engine::kSyntax, ""},
    {"55P03", engine::kBusy, "resource busy"},
    {"40P01", engine::kBusy, "resource busy"},
    {"08003", engine::kNotConnected, "not connected"},
    {"08", engine::kConnectionLost, "connection lost contact", true},
    {"57P", engine::kConnectionLost, "connection lost contact", true},
};

const ErrorRow* rowFor(std::string_view sqlstate) {
    for (const ErrorRow& row : kErrors) {
        // A code shorter than the row's key is compared whole and never matches, so an empty
        // SQLSTATE finds no row.
        if (sqlstate.substr(0, row.sqlstate.size()) == row.sqlstate)
            return &row;
    }
    return nullptr;
}

// The first "name" the server's message quotes, in the dialect's form.
std::string quotedObject(const std::string& message) {
    // With no opening quote, or no closing one, close is npos and the result is empty. For
    // example, `relation "orders" does not exist` yields the dialect form of orders.
    const auto open = message.find('"');
    const auto close = open == std::string::npos ? open : message.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    return engine::dialectColumnName(message.substr(open + 1, close - open - 1));
}

std::string firstLine(const std::string& text) {
    // When there is no newline, find returns npos and the whole text is kept; trailing spaces and
    // carriage returns are then dropped.
    std::string out = text.substr(0, text.find('\n'));
    while (!out.empty() && (out.back() == ' ' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace

engine::Error connectionError(std::string_view sqlstate, const std::string& message) {
    const std::string serverText = firstLine(message);
    // A routine's own failure ("ORA-20001: text", raised by the plant's stored routines).
    if (sqlstate == "P0001" && serverText.rfind("ORA-", 0) == 0 && serverText.size() > 11) {
        return engine::Error(std::atoi(serverText.c_str() + 4), serverText.substr(11));
    }
    const ErrorRow* row = rowFor(sqlstate);
    if (row == nullptr)
        return engine::Error(engine::kInternal, serverText);
    // Rows with empty text, such as date format and syntax errors, keep the server's sentence
    // unchanged.
    if (row->text.empty())
        return engine::Error(row->code, serverText);
    if (row->tellsWhy)
        return engine::Error(row->code, std::string(row->text) + (serverText.empty() ? "" : ": " + serverText));
    // For example, 42P01 with `relation "orders" does not exist` becomes "table or view does not
    // exist: " followed by the dialect form of orders.
    const std::string object = quotedObject(serverText);
    return engine::Error(row->code, std::string(row->text) + (object.empty() ? "" : ": " + object));
}

std::string withoutSecrets(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        // An empty secret would be found at every position, and the replace loop would never end.
        if (secret.empty())
            continue;
        // The search resumes after the inserted "****", so "pw=pw" with secret "pw" becomes
        // "****=****".
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 4))
            text.replace(at, secret.size(), "****");
    }
    return text;
}

engine::Error loginError(const std::string& message) {
    // libpq's message names the address tried, then the server's refusal after "FATAL:".
    std::string reason = message;
    // A newline followed by a tab marks a continued line and becomes a space; any other newline
    // becomes "; ". For example, "a\n\tb\nc\n" becomes "a \tb; c; ", and the trailing "; " is
    // trimmed below.
    for (std::string::size_type at; (at = reason.find('\n')) != std::string::npos;)
        reason.replace(at, 1, reason.compare(at + 1, 1, "\t") == 0 ? " " : "; ");
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == ';'))
        reason.pop_back();
    const auto has = [&](std::string_view text) { return message.find(text) != std::string::npos; };
    // The phrase checks use the original message, not the rewritten reason.
    if (has("password authentication failed") || has("no password supplied") ||
        (has("role \"") && has("does not exist"))) {
        return engine::Error(engine::kInvalidUsernamePassword, "invalid username/password; logon denied");
    }
    // These are libpq's complaints about the connection string itself, not about the server.
    if (has("invalid URI") || has("invalid connection option") || has("invalid percent-encoded") ||
        has("missing \"=\"") || has("invalid integer value") || has("invalid sslmode value") ||
        has("unterminated quoted string")) {
        return engine::Error(engine::kBadServerAddress, "the server address cannot be read: " + reason);
    }
    return engine::Error(engine::kServerUnreachable, "cannot connect to the database server: " + reason);
}

engine::Error resultError(const pg_result* result) {
    // Either field may be null. A missing SQLSTATE becomes "08000", which matches the "08" row and
    // is reported as kConnectionLost.
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    if (message == nullptr)
        message = PQresultErrorMessage(result);
    return connectionError(state != nullptr ? state : "08000", message != nullptr ? message : "");
}

}  // namespace korva::server
