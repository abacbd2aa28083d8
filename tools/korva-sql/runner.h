#pragma once
// Opens the database and runs the statements of one korva-sql call.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korva/data/driver.h"
#include "korva/engine/server_dialect.h"
#include "options.h"

namespace korva::sql {

// A statement of the input and the line of the script it starts on (0 for -e statements).
struct Statement {
    std::string text;
    int line = 0;
};

// Splits a script read from standard input and finds the line each statement starts on.
std::vector<Statement> scriptStatements(std::string_view script);

// True for a statement that returns rows (a SELECT or WITH query, maybe in parentheses).
bool returnsRows(std::string_view sql);
bool isDml(std::string_view sql);

// The statement text a translation hands the server (a block's steps one a line).
std::string serverText(const engine::ServerTranslation& translation);

// The owner's connection to a database file, a user's login with --user (password from
// KORVA_DB_PASSWORD), or a server address (a PostgreSQL URI) as the URI's user.
std::shared_ptr<data::DriverConnection> openDatabase(const Options& options);

// Runs or translates the statements; returns the exit status. Failures go to `err`.
int runStatements(data::DriverConnection& connection, const Options& options,
                  const std::vector<Statement>& statements, std::ostream& out, std::ostream& err);

}  // namespace korva::sql
