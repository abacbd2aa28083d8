/*
 * Builds and maintains the plant's SQLite file. The top-level embedded scripts create the tables,
 * while the index script is kept apart so a bulk load can run between tables and indexes. The
 * schema version is recorded last. dropSecondaryIndexes removes each index SQLite holds SQL text
 * for, leaving the automatic key indexes. Two guards switch off disk syncing or journaling on the
 * raw handle for their lifetime and put the earlier setting back when destroyed.
 */
#include "schema.h"

#include <string>
#include <vector>

#include "embedded_sql.h"
#include "korva/korvadb/korvadb.h"
#include "raw_sqlite.h"
#include "translator.h"

namespace korva::korvadb::detail {

namespace {

// Every top-level script counts as a table script except the index and session ones.
bool isTableScript(std::string_view name) {
    return name != kIndexScript && name != kSessionScript;
}

}  // namespace

void runDialectScript(data::DriverConnection& connection, std::string_view script) {
    for (const std::string& statement : engine::splitScript(script)) {
        connection.execute(statement);
    }
}

void runEmbeddedScripts(engine::Connection& connection, std::string_view folder) {
    for (std::string_view name : embeddedSqlIn(folder)) {
        connection.executeScript(embeddedSql(name));
    }
}

std::vector<std::string_view> tableScripts() {
    std::vector<std::string_view> names;
    // The empty folder name selects the top level of the embedded SQL.
    for (std::string_view name : embeddedSqlIn("")) {
        if (isTableScript(name)) {
            names.push_back(name);
        }
    }
    return names;
}

void applySchema(engine::Connection& owner, bool withIndexes) {
    for (std::string_view name : tableScripts()) {
        owner.executeScript(embeddedSql(name));
    }
    if (withIndexes) {
        applyIndexes(owner);
    }
    // The version row is written only after all scripts succeeded, so a failure earlier leaves no
    // version recorded.
    owner.execute(kRecordSchemaVersion,
                  {{"versao", kSchemaVersion}, {"descricao", std::string(kSchemaDescription)}});
}

void applyIndexes(engine::Connection& owner) {
    owner.executeScript(embeddedSql(kIndexScript));
}

void dropSecondaryIndexes(engine::Connection& owner) {
    sqlite3* db = owner.raw();
    std::vector<std::string> names;
    {
        // Automatic indexes for PRIMARY KEY and UNIQUE have a NULL sql column, so this query lists
        // only the explicitly created ones. The names are gathered and the statement closed before
        // any DROP runs.
        RawStatement list(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
        while (list.step()) {
            names.push_back(list.text(0));
        }
    }
    for (const std::string& name : names) {
        // Embedded double quotes are doubled, so a"b becomes "a""b".
        std::string quoted = "\"";
        for (char c : name) {
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        rawExec(db, "DROP INDEX " + quoted + "\"");
    }
    // The connection's caches are cleared once the file's indexes have changed.
    owner.clearCaches();
}

UnsyncedWrites::UnsyncedWrites(sqlite3* db) : db_(db) {
    {
        RawStatement current(db_, "PRAGMA synchronous");
        if (current.step()) {
            previous_ = current.integer(0);
        }
    }
    rawExec(db_, "PRAGMA synchronous = OFF");
}

UnsyncedWrites::~UnsyncedWrites() {
    try {
        rawExec(db_, "PRAGMA synchronous = " + std::to_string(previous_));
    } catch (...) {
        // Best effort: the connection keeps working either way.
    }
}

UnjournaledWrites::UnjournaledWrites(sqlite3* db) : db_(db) {
    {
        RawStatement current(db_, "PRAGMA journal_mode");
        if (current.step()) {
            previous_ = current.text(0);
        }
    }
    // Setting journal_mode returns a row with the new mode, so it is stepped through a statement.
    RawStatement off(db_, "PRAGMA journal_mode = OFF");
    off.step();
}

UnjournaledWrites::~UnjournaledWrites() {
    try {
        // The mode read at construction, e.g. "wal", is put back as it was read.
        RawStatement restore(db_, "PRAGMA journal_mode = " + previous_);
        restore.step();
    } catch (...) {
        // Best effort: the connection keeps working either way.
    }
}

}  // namespace korva::korvadb::detail
