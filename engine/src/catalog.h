#pragma once
// The catalog the translator consults, read from the SQLite schema of one connection (main
// and temp), and cached until the schema changes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "translator.h"

struct sqlite3;
struct sqlite3_stmt;

namespace korva::engine {

// Declared column type to static type: NUMBER/INTEGER/NUMERIC -> Number, VARCHAR2/CHAR/CLOB/TEXT
// -> Text, DATE -> Date, anything else Unknown.
SqlType sqlTypeOfDeclared(const char* declared);
SqlType sqlTypeOfDeclared(std::string_view declared);

class SqliteCatalog : public Catalog {
public:
    explicit SqliteCatalog(sqlite3*& db) : db_(db) {}
    ~SqliteCatalog() { release(); }
    SqliteCatalog(const SqliteCatalog&) = delete;
    SqliteCatalog& operator=(const SqliteCatalog&) = delete;

    std::optional<CatalogTable> table(const std::string& upperName) override;
    // Lends the loaded table: valid until the next refresh(), which happens between translations.
    const CatalogTable* tableRef(const std::string& upperName, std::optional<CatalogTable>& storage) override;
    std::optional<RoutineInfo> routine(const std::string& upperName) override;

    // True when the name (upper case) is a view. Uses what is loaded; call refresh() first.
    bool isView(const std::string& upperName) const;
    // Rereads the list of tables when the schema changed since it was read (the connection calls
    // it before each translation; table() itself only reads when nothing is read).
    void refresh();
    void invalidate();
    // Finalizes the statements the catalog keeps prepared; before the handle closes.
    void release();

private:
    // A table or view of the schema. Its columns are read the first time a statement names it:
    // a statement names a few tables of a large schema.
    struct Entry {
        std::string name;       // as SQLite stores it
        std::string createSql;  // its CREATE statement, as SQLite keeps it
        bool temp = false;
        bool view = false;
        bool columnsRead = false;
        bool usable = true;  // false: SQLite cannot tell its columns (a view over a dropped table)
        CatalogTable table;  // the quoted name and the columns
    };

    const CatalogTable* find(const std::string& upperName);
    bool readColumns(Entry& e);
    void readColumnsByPragma(Entry& e);

    int64_t schemaVersion(sqlite3_stmt*& slot, const char* pragma);
    void readTableList();

    sqlite3*& db_;
    // Run before every translation that is not cached: prepared once, kept until release().
    struct KeptStatements {
        sqlite3_stmt* mainVersion = nullptr;
        sqlite3_stmt* tempVersion = nullptr;
        sqlite3_stmt* tableList = nullptr;
    } kept_;
    bool loaded_ = false;
    int64_t mainVersion_ = -1;
    int64_t tempVersion_ = -1;
    std::unordered_map<std::string, Entry> entries_;  // by upper-case name
};

}  // namespace korva::engine
