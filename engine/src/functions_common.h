#pragma once
// Helpers shared by the k_* SQLite functions: reading arguments the way the server converts
// them, writing results (the empty text is NULL), and keeping exceptions out of SQLite's frames.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "connection_impl.h"
#include "number_format.h"

namespace korva::engine::functions {

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

Connection::Impl& implOf(sqlite3_context* ctx);
Session& sessionOf(sqlite3_context* ctx);

bool isNull(sqlite3_value* v);  // NULL, or the empty text
// Text of an argument: numbers as the server prints them; nullopt for NULL and ''.
std::optional<std::string> argText(sqlite3_value* v);
// Number of an argument: text is converted (ORA-01722 when it is not a number).
std::optional<Number> argNumber(sqlite3_value* v);
// A whole number (truncated towards zero), for positions, lengths and places.
std::optional<int64_t> argInteger(sqlite3_value* v);
// A date: numbers are days; text in ISO form or the session's date format.
std::optional<double> argDate(sqlite3_context* ctx, sqlite3_value* v);

void resultText(sqlite3_context* ctx, std::string_view text);
void resultNumber(sqlite3_context* ctx, const Number& n);
void resultDate(sqlite3_context* ctx, double days);
void resultValue(sqlite3_context* ctx, const Value& v);

// Runs f; a failure is kept on the connection and reported to SQLite as an error.
void guard(Function f, sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <Function F>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guard(F, ctx, argc, argv);
}

struct FunctionSpec {
    const char* name;
    int argCount;  // -1: any
    void (*function)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

// Each file's functions.
void registerSpecs(sqlite3* db, Connection::Impl* impl, const FunctionSpec* specs, std::size_t count);
void registerTextFunctions(sqlite3* db, Connection::Impl* impl);
void registerNumberFunctions(sqlite3* db, Connection::Impl* impl);
void registerDateFunctions(sqlite3* db, Connection::Impl* impl);

}  // namespace korva::engine::functions
