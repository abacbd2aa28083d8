/*
 * FixtureCatalog turns table descriptions into CatalogTable entries. They are keyed by the text
 * before the colon and kept in the order they were added. The catalog answers the translator's
 * table and routine lookups and counts every table lookup in tableLookups. FixtureDatabase takes
 * such a catalog, makes a folder in the temp directory named by process id and a counter, opens a
 * database file there through Connection::open, and runs the catalog's CREATE TABLE statements.
 * run and runSql bind parameters by position and return every row as strings. SQLite errors are
 * reported as non-fatal gtest failures, not thrown, so a test keeps running after one.
 */
#pragma once
// A small catalog described in text, the same tables made in a real database file opened by
// the engine (so the engine's own k_ functions are registered), and helpers that run a
// translation there and return its rows as text.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "korva/engine/connection.h"
#include "korva/engine/error.h"
#include "translator.h"

namespace korva::engine::testing {

// Tables written as "SCHEMA.TABLE: COLUMN N, COLUMN T, COLUMN D" (N number, T text, D date).
class FixtureCatalog : public Catalog {
public:
    // Each line is parsed on its own, and a line with no colon is skipped. For example "S.T: ID N,
    // NAME T" gives the key "S.T", the SQLite name "\"S.T\"" and the columns ID (Number) and NAME
    // (Text). Adding a name that already exists replaces that table's columns.
    void addTables(const std::string& text) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = trim(line.substr(0, colon));
            CatalogTable table;
            // The double quotes make "S.T" one SQLite identifier, so the dot stays part of the
            // table name and is not read as a schema separator.
            table.sqliteName = "\"" + name + "\"";
            std::istringstream columns(line.substr(colon + 1));
            std::string column;
            while (std::getline(columns, column, ',')) {
                std::istringstream parts(column);
                std::string colName;
                std::string kind;
                // The >> reads split on any whitespace, so words after the kind are ignored. A
                // trailing comma or blank segment leaves colName empty and is skipped on the next
                // line.
                parts >> colName >> kind;
                if (colName.empty()) continue;
                // Any kind other than exactly "D" or "T" becomes Number, including a lowercase
                // letter or a missing kind.
                table.columns.push_back({colName, kind == "D"   ? SqlType::Date
                                                  : kind == "T" ? SqlType::Text
                                                                : SqlType::Number});
            }
            tables_[name] = std::move(table);
            order_.push_back(name);
        }
    }

    void addRoutine(const std::string& name, bool isFunction, SqlType returns) {
        routines_[name] = RoutineInfo{isFunction, returns};
    }

    // This returns a copy of the entry. The key must match exactly: it is the trimmed name as
    // written in addTables, with no case folding here.
    std::optional<CatalogTable> table(const std::string& upperName) override {
        ++tableLookups;
        auto it = tables_.find(upperName);
        if (it == tables_.end()) return std::nullopt;
        return it->second;
    }

    // Lends its tables, as the engine's catalog may: no copy per lookup.
    const CatalogTable* tableRef(const std::string& upperName, std::optional<CatalogTable>&) override {
        // The optional storage argument is left unused. The returned pointer points into tables_,
        // which is a std::map, so it stays valid while the catalog lives.
        ++tableLookups;
        auto it = tables_.find(upperName);
        return it == tables_.end() ? nullptr : &it->second;
    }

    // Unlike table lookups, routine lookups are not counted. An unknown name gives nullopt.
    std::optional<RoutineInfo> routine(const std::string& upperName) override {
        auto it = routines_.find(upperName);
        if (it == routines_.end()) return std::nullopt;
        return it->second;
    }

    // CREATE TABLE statements for SQLite, with the declared types the runtime reads back.
    std::vector<std::string> createStatements() const {
        std::vector<std::string> out;
        // Walking order_ rather than the map creates the tables in the order they were added, not
        // in sorted key order.
        for (const std::string& name : order_) {
            const CatalogTable& t = tables_.at(name);
            std::string sql = "CREATE TABLE " + t.sqliteName + " (";
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                if (i > 0) sql += ", ";
                const SqlType type = t.columns[i].type;
                // Column names are quoted like table names. For example, ID Number and NAME Text
                // on "S.T" give CREATE TABLE "S.T" ("ID" NUMBER, "NAME" VARCHAR2(200)).
                sql += "\"" + t.columns[i].name + "\" " +
                       (type == SqlType::Date ? "DATE" : type == SqlType::Text ? "VARCHAR2(200)" : "NUMBER");
            }
            out.push_back(sql + ")");
        }
        return out;
    }

    // This counter is incremented by table and tableRef and is never reset by the class, so tests
    // read it to see how often the catalog was consulted.
    int tableLookups = 0;

private:
    // Only spaces and newlines are stripped; tabs and carriage returns stay. It is applied to
    // table names only, because column names come from >>, which already skips whitespace.
    static std::string trim(std::string s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\n')) s.erase(s.begin());
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
        return s;
    }

    std::map<std::string, CatalogTable> tables_;
    std::vector<std::string> order_;
    std::map<std::string, RoutineInfo> routines_;
};

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// A database file in a temporary folder, opened through the engine, holding the fixture tables.
class FixtureDatabase {
public:
    explicit FixtureDatabase(const FixtureCatalog& catalog) {
        // This counter is shared by every FixtureDatabase in the process. Together with the pid it
        // gives each instance its own folder, for example korva_translate_<pid>_1, then _2.
        static int counter = 0;
        folder_ = std::filesystem::temp_directory_path() /
                  ("korva_translate_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(folder_);
        connection_ = Connection::open((folder_ / "fixture.db").string());
        // A failing CREATE only adds a test failure, so construction still finishes.
        for (const std::string& sql : catalog.createStatements()) exec(sql);
    }
    ~FixtureDatabase() {
        // The connection is closed before the folder is deleted. Removal errors are swallowed
        // through the error_code overload so the destructor does not throw.
        connection_->close();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    sqlite3* db() const { return connection_->raw(); }

    void exec(const std::string& sql) {
        char* message = nullptr;
        // sqlite3_exec can run several semicolon-separated statements. The error message is
        // allocated by SQLite and is released with sqlite3_free.
        if (sqlite3_exec(db(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message != nullptr ? message : "?";
            sqlite3_free(message);
            ADD_FAILURE() << text << "\n  in: " << sql;
        }
    }

    // Runs SQLite text with parameters bound by the translation's names; rows as text
    // (NULL for null, integers as digits, reals with %.10g).
    Rows run(const Translation& t, const std::map<std::string, Value>& params = {}) {
        return runSql(t.sqlite, t.paramNames, params);
    }

    Rows runSql(const std::string& sql, const std::vector<std::string>& names,
                const std::map<std::string, Value>& params = {}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db()) << "\n  in: " << sql;
            return {};
        }
        // Binding is by position: names[i] goes to SQLite index i + 1, because SQLite indexes are
        // 1-based. A name missing from params, or a null Value, binds NULL. For example, names
        // {"A","B"} with params {B: 5} bind ?1 to NULL and ?2 to the integer 5.
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto it = params.find(names[i]);
            const int index = static_cast<int>(i) + 1;
            if (it == params.end() || it->second.isNull()) {
                sqlite3_bind_null(stmt, index);
            } else if (it->second.isInteger()) {
                sqlite3_bind_int64(stmt, index, it->second.integer());
            } else if (it->second.isReal()) {
                sqlite3_bind_double(stmt, index, it->second.real());
            } else if (it->second.isDate()) {
                // A date is bound as a real number holding its days value.
                sqlite3_bind_double(stmt, index, it->second.date().days);
            } else {
                // SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so the
                // string does not need to outlive the binding.
                sqlite3_bind_text(stmt, index, it->second.text().c_str(), -1, SQLITE_TRANSIENT);
            }
        }
        Rows rows;
        int rc;
        // The loop stops at the first code other than SQLITE_ROW. After an error, the rows read so
        // far are still returned along with the failure.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) row.push_back(cellText(stmt, c));
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db()) << "\n  in: " << sql;
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    static std::string cellText(sqlite3_stmt* stmt, int c) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL: return "NULL";
            case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(stmt, c));
            case SQLITE_FLOAT: {
                char buffer[64];
                // %.10g keeps at most ten significant digits: 2.5 gives "2.5", 1.0/3 gives
                // "0.3333333333", and 1e20 gives "1e+20".
                std::snprintf(buffer, sizeof buffer, "%.10g", sqlite3_column_double(stmt, c));
                return buffer;
            }
            // TEXT cells, and any other storage class such as BLOB, are read back through
            // sqlite3_column_text.
            default: return reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        }
    }

    std::filesystem::path folder_;
    std::shared_ptr<Connection> connection_;
};

}  // namespace korva::engine::testing
