/*
 * Opens the connection for one korva-sql call and runs its statements through it, or only prints
 * how each would be translated. openDatabase chooses among a server address, a user's login to a
 * database file and the owner's connection to a file, and refuses unusable paths before anything
 * opens them. scriptStatements splits a script and records each statement's starting line for
 * error messages. runStatements binds the parameters once and makes one printer, then picks query,
 * execute or translate for each statement from its leading keyword; the first engine error stops
 * the run with status 1.
 */
#include "runner.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "korva/data/database.h"
#include "korva/data/driver.h"
#include "korva/korvadb/embedded_driver.h"
#include "korva/engine/role_password.h"
#include "korva/engine/server_dialect.h"
#include "korva/server/server_driver.h"
#include "printer.h"
#include "translator.h"

#ifdef KORVA_HAVE_KORVADB
#include "korva/korvadb/korvadb.h"
#endif

namespace korva::sql {

namespace {

// The first word of a statement in upper case, after blanks, comments and opening parentheses.
std::string leadingKeyword(std::string_view sql) {
    size_t pos = 0;
    while (pos < sql.size()) {
        const char c = sql[pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(') {
            ++pos;
        } else if (sql.substr(pos, 2) == "--") {
            const size_t end = sql.find('\n', pos);
            pos = end == std::string_view::npos ? sql.size() : end;
        } else if (sql.substr(pos, 2) == "/*") {
            const size_t end = sql.find("*/", pos + 2);
            pos = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    std::string word;
    while (pos < sql.size() && std::isalpha(static_cast<unsigned char>(sql[pos]))) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[pos++])));
    }
    return word;
}

// An offset on the first line gives 1.
int lineOf(std::string_view script, size_t offset) {
    return 1 + static_cast<int>(std::count(script.begin(), script.begin() + static_cast<long>(offset), '\n'));
}

engine::Params bindParams(const Options& options) {
    engine::Params params;
    for (const auto& [name, value] : options.params) {
        params.set(name, value);
    }
    return params;
}

// A statement as the server behind the connection is handed it: the SQLite text for a database
// file, the PostgreSQL text for a server (a block's steps one a line).
std::string translated(data::DriverConnection& connection, const std::string& sql) {
    // A connection backed by the embedded library translates for itself; any other gets the server
    // dialect through serverText.
    if (auto engine = korvadb::engineConnection(connection)) {
        return engine->translate(sql);
    }
    return serverText(engine::translateForServer(sql));
}

void runOne(data::DriverConnection& connection, const Statement& statement, const engine::Params& params,
            const Options& options, Printer& printer, std::ostream& out) {
    if (options.translate) {
        const std::string translated = korva::sql::translated(connection, statement.text);
        // In translate mode nothing is run; a newline is added only when the translation lacks
        // one.
        out << translated << (translated.ends_with('\n') ? "" : "\n");
    } else if (returnsRows(statement.text)) {
        auto cursor = connection.query(statement.text, params);
        printer.printResult(*cursor);
    } else {
        // Any statement not starting with SELECT or WITH, such as CREATE or a block, is executed;
        // the count is shown only for INSERT, UPDATE, DELETE and MERGE.
        const int64_t changed = connection.execute(statement.text, params);
        printer.printDone(isDml(statement.text) ? std::optional<int64_t>(changed) : std::nullopt);
    }
}

// What the library does after logging in by itself: enable the application role, then the
// session's national language settings.
void setUpSession(data::DriverConnection& connection, const std::string& rolePassword) {
    // The password goes into the statement text: it may hold only what a role password holds.
    if (auto problem = engine::rolePasswordProblem(rolePassword)) {
        // The check comes before any statement, so a refused password leaves the session without
        // the role and without the settings.
        throw std::runtime_error("KORVA_ROLE_PASSWORD " + *problem);
    }
    connection.execute(engine::setRoleStatement("KORVA_USER", rolePassword));
    connection.execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
}

}  // namespace

std::string serverText(const engine::ServerTranslation& translation) {
    using Kind = engine::ServerTranslation::Kind;
    switch (translation.kind) {
        case Kind::Block: {
            std::string text;
            for (const auto& step : translation.steps) {
                // Nested blocks are translated recursively; a non-empty step gets a closing
                // newline if it lacks one, and an empty step adds nothing.
                const std::string line = serverText(step);
                text += line.empty() || line.ends_with('\n') ? line : line + "\n";
            }
            return text;
        }
        case Kind::SetRole:
            return "SET ROLE " + translation.roleName;  // the password is the driver's, never shown
        case Kind::Commit:
            return "COMMIT";
        case Kind::Rollback:
            return "ROLLBACK";
        default:
            return translation.sql;
    }
}

bool returnsRows(std::string_view sql) {
    const std::string keyword = leadingKeyword(sql);
    return keyword == "SELECT" || keyword == "WITH";
}

bool isDml(std::string_view sql) {
    const std::string keyword = leadingKeyword(sql);
    return keyword == "INSERT" || keyword == "UPDATE" || keyword == "DELETE" || keyword == "MERGE";
}

std::vector<Statement> scriptStatements(std::string_view script) {
    std::vector<Statement> statements;
    size_t searchFrom = 0;
    for (auto& text : engine::splitScript(script)) {
        // The line stays 0 when the first line cannot be found, and runStatements then names no
        // line for its errors.
        Statement statement{text, 0};
        // The splitter may trim a statement: look for its first line in the script.
        const std::string_view firstLine = std::string_view(text).substr(0, text.find('\n'));
        // Searching from past the previous match keeps a repeated first line from pointing both
        // statements at its first occurrence.
        const size_t found = firstLine.empty() ? std::string_view::npos : script.find(firstLine, searchFrom);
        if (found != std::string_view::npos) {
            statement.line = lineOf(script, found);
            searchFrom = found + firstLine.size();
        }
        statements.push_back(std::move(statement));
    }
    return statements;
}

namespace {

// A path that is there but can hold no database is refused before anything opens it, so that
// nothing is created or changed.
void checkDatabasePath(const std::string& path) {
    std::error_code error;
    // With the error_code overload, a path whose status cannot be read counts as missing and is
    // left to the later open.
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        return;
    }
    if (std::filesystem::is_directory(status)) {
        throw std::runtime_error(path + " is a folder, not a database file");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw std::runtime_error(path + " is not a regular file, not a database file");
    }
    // A file whose size cannot be read skips this check.
    if (std::filesystem::file_size(path, error) == 0 && !error) {
        throw std::runtime_error(path +
                                 " is an empty file, not a database (a new database is made only where no "
                                 "file is)");
    }
#ifdef KORVA_HAVE_KORVADB
    const std::optional<int> version = korvadb::schemaVersionOfFile(path);
    // A file whose schema version cannot be read passes this check.
    if (version && *version > korvadb::kSchemaVersion) {
        throw std::runtime_error(path + " has plant schema version " + std::to_string(*version) +
                                 "; this korva-sql knows version " + std::to_string(korvadb::kSchemaVersion) +
                                 " at most");
    }
#endif
}

}  // namespace

namespace {

// KORVA_DB_PASSWORD, which --user needs.
std::string userPassword() {
    const char* password = std::getenv("KORVA_DB_PASSWORD");
    if (!password) {
        throw std::runtime_error("--user needs the password in the environment variable KORVA_DB_PASSWORD");
    }
    return password;
}

void setUpWhenAsked(data::DriverConnection& connection) {
    // The session set-up runs only when KORVA_ROLE_PASSWORD is set; otherwise the login is used as
    // it is.
    if (const char* rolePassword = std::getenv("KORVA_ROLE_PASSWORD")) {
        setUpSession(connection, rolePassword);
    }
}

// A server address: the login is the URI's, or --user's with KORVA_DB_PASSWORD.
std::shared_ptr<data::DriverConnection> openServer(const Options& options) {
    // Without --user the user and password stay empty, so the login comes from the URI itself.
    data::LoginRequest request{options.database, "", ""};
    if (options.user) {
        request.user = *options.user;
        request.password = userPassword();
    }
    auto connection = data::connect(request);
    setUpWhenAsked(*connection);
    return connection;
}

}  // namespace

std::shared_ptr<data::DriverConnection> openDatabase(const Options& options) {
    // Server URIs skip the path checks.
    if (server::isServerUri(options.database)) {
        return openServer(options);
    }
    checkDatabasePath(options.database);
    const bool exists = std::filesystem::exists(options.database);
    if (options.user) {
        // The password is read before the file is checked, so a missing KORVA_DB_PASSWORD is
        // reported even when the file is missing.
        const std::string password = userPassword();
        // A login never creates a file.
        if (!exists) {
            throw std::runtime_error("no database file '" + options.database + "' to log in to");
        }
        data::TDatabase database;
        database.Params().Add("SERVER NAME=" + options.database);
        database.Params().Add("USER NAME=" + *options.user);
        auto connection = data::connectDatabase(database, password);
        setUpWhenAsked(*connection);
        return connection;
    }
#ifdef KORVA_HAVE_KORVADB
    if (!exists) {
        // Creates the file by opening and closing it before openAsOwner opens it.
        engine::Connection::open(options.database)->close();  // a new, empty file
    }
    return korvadb::driverConnection(korvadb::openAsOwner(options.database));
#else
    return korvadb::driverConnection(engine::Connection::open(options.database));
#endif
}

int runStatements(data::DriverConnection& connection, const Options& options,
                  const std::vector<Statement>& statements, std::ostream& out, std::ostream& err) {
    // One printer serves the whole run, so the table layout can space results apart.
    const engine::Params params = bindParams(options);
    auto printer = makePrinter(options.format, out);
    for (const auto& statement : statements) {
        try {
            runOne(connection, statement, params, options, *printer, out);
        } catch (const engine::Error& error) {
            // Flushing first keeps the results already printed ahead of the error when both
            // streams go to one terminal.
            out.flush();
            err << error.what() << "\n";
            if (statement.line > 0) {
                err << "korva-sql: in the statement starting at line " << statement.line << "\n";
            }
            // Statements after the failing one are not run; exceptions other than engine::Error
            // are not caught here.
            return 1;
        }
    }
    return 0;
}

}  // namespace korva::sql
