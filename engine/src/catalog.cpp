#include "catalog.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "korva/engine/routines.h"
#include "sqlite_errors.h"
#include "table_definition.h"
#include "utf8.h"

namespace korva::engine {
namespace {

const char* fileOf(sqlite3* db) {
    const char* file = sqlite3_db_filename(db, "main");
    return file != nullptr ? file : "";
}

// On failure any partly built statement is finalized before the error, which names the database
// file, is thrown.
sqlite3_stmt* prepare(sqlite3* db, std::string_view sql, unsigned flags) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw sqliteError(db, rc, fileOf(db));
    }
    return stmt;
}

// A prepared statement finalised on every path; or one the catalog keeps, reset on every path.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) : db_(db), stmt_(prepare(db, sql, 0)) {}
    // The statement kept in `slot`, prepared there on first use.
    Statement(sqlite3* db, sqlite3_stmt*& slot, std::string_view sql) : db_(db), kept_(true) {
        if (slot == nullptr) {
            slot = prepare(db, sql, SQLITE_PREPARE_PERSISTENT);
        }
        stmt_ = slot;
    }
    ~Statement() {
        if (kept_) {
            sqlite3_reset(stmt_);
        } else {
            sqlite3_finalize(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            throw sqliteError(db_, rc, fileOf(db_));
        }
        return false;
    }
    std::string text(int column) const {
        const auto* p = sqlite3_column_text(stmt_, column);
        // An SQL NULL in the column comes back as an empty string.
        return p != nullptr ? reinterpret_cast<const char*>(p) : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
};

bool contains(std::string_view s, std::string_view word) {
    return s.find(word) != std::string_view::npos;
}

void upperAsciiInPlace(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

// Each double quote inside the name is doubled, so my"t becomes "my""t".
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

}  // namespace

SqlType sqlTypeOfDeclared(const char* declared) {
    return declared != nullptr ? sqlTypeOfDeclared(std::string_view(declared)) : SqlType::Unknown;
}

// The checks are substring tests run in order, so the first group that matches wins:
// "TIMESTAMP(6)" gives Date, "NVARCHAR2(10)" gives Text through CHAR, "BIGINT" gives Number
// through INT. Texts up to 64 bytes are upper-cased in the stack buffer; longer ones go through
// utf8::toUpperAscii.
SqlType sqlTypeOfDeclared(std::string_view text) {
    // Upper case in a buffer on the stack: declared types are short, and every column has one.
    char buffer[64];
    std::string longText;
    std::string_view t;
    if (text.size() <= sizeof buffer) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            buffer[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        t = std::string_view(buffer, text.size());
    } else {
        longText = utf8::toUpperAscii(text);
        t = longText;
    }
    if (contains(t, "DATE") || contains(t, "TIMESTAMP")) {
        return SqlType::Date;
    }
    if (contains(t, "CHAR") || contains(t, "CLOB") || contains(t, "TEXT")) {
        return SqlType::Text;
    }
    if (contains(t, "NUMBER") || contains(t, "INT") || contains(t, "NUMERIC") || contains(t, "DECIMAL") ||
        contains(t, "REAL") || contains(t, "FLOAT") || contains(t, "DOUBLE")) {
        return SqlType::Number;
    }
    return SqlType::Unknown;
}

// Blanks and tabs are stripped and letters upper-cased first: "number(10, 2)" becomes
// "NUMBER(10,2)" and gives a Number limit of precision 10 and scale 2. A type without parentheses,
// or of any other base name, gives the default ColumnLimit.
ColumnLimit limitOfDeclared(std::string_view declared) {
    std::string t;
    for (char c : declared) {
        if (c != ' ' && c != '\t') t += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const auto open = t.find('(');
    if (open == std::string::npos) return {};
    const std::string_view base = std::string_view(t).substr(0, open);
    // Digits after `at`, with their sign; nullopt when there are none.
    auto integerAt = [&](std::size_t& at) -> std::optional<int> {
        const bool negative = at < t.size() && t[at] == '-';
        if (negative) ++at;
        const std::size_t first = at;
        long long n = 0;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9' && n < 100000) n = n * 10 + (t[at++] - '0');
        if (at == first) return std::nullopt;
        return static_cast<int>(negative ? -n : n);
    };
    std::size_t at = open + 1;
    ColumnLimit limit;
    if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") {
        const bool anyPrecision = at < t.size() && t[at] == '*';
        // NUMBER(*,s) takes 38 as its precision.
        const auto precision = anyPrecision ? std::optional<int>(38) : integerAt(at);
        if (anyPrecision) ++at;
        // A missing, zero or negative precision yields no limit at all, whatever follows.
        if (!precision || *precision <= 0) return {};
        limit = {ColumnLimit::Kind::Number, *precision, 0};
        if (at < t.size() && t[at] == ',') {
            ++at;
            const auto scale = integerAt(at);
            // A comma without digits after it drops the precision already read as well:
            // "NUMBER(5,)" gives no limit.
            if (!scale) return {};
            limit.scale = *scale;
        }
        return limit;
    }
    if (base == "VARCHAR2" || base == "VARCHAR" || base == "NVARCHAR2" || base == "CHAR" || base == "NCHAR") {
        // Digits after the size are ignored: "VARCHAR2(30 CHAR)" gives a Text limit of 30.
        const auto size = integerAt(at);
        if (!size || *size <= 0) return {};
        return {ColumnLimit::Kind::Text, *size, 0};
    }
    return {};
}

int64_t SqliteCatalog::schemaVersion(sqlite3_stmt*& slot, const char* pragma) {
    Statement st(db_, slot, pragma);
    return st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
}

void SqliteCatalog::release() {
    // Slots are set back to null, so a later refresh prepares the statements again.
    for (sqlite3_stmt** slot : {&kept_.mainVersion, &kept_.tempVersion, &kept_.tableList}) {
        sqlite3_finalize(*slot);
        *slot = nullptr;
    }
}

void SqliteCatalog::refresh() {
    // db_ is a reference to the connection's handle, so after the connection closes it reads null
    // and nothing is queried.
    if (db_ == nullptr) {
        return;
    }
    const int64_t mainVersion = schemaVersion(kept_.mainVersion, "PRAGMA main.schema_version");
    const int64_t tempVersion = schemaVersion(kept_.tempVersion, "PRAGMA temp.schema_version");
    // The first call always reads, since loaded_ starts false and both stored versions start at
    // -1.
    if (!loaded_ || mainVersion != mainVersion_ || tempVersion != tempVersion_) {
        readTableList();
        mainVersion_ = mainVersion;
        tempVersion_ = tempVersion;
    }
}

void SqliteCatalog::invalidate() {
    // The next find sees loaded_ false and reloads through refresh.
    loaded_ = false;
    entries_.clear();
}

void SqliteCatalog::readTableList() {
    entries_.clear();
    // Names, kinds and CREATE texts only: columns are read when a statement names the table.
    Statement st(
        db_, kept_.tableList,
        "SELECT name, type, sql, 0 FROM main.sqlite_master WHERE type IN ('table', 'view') "
        "UNION ALL SELECT name, type, sql, 1 FROM temp.sqlite_master WHERE type IN ('table', 'view')");
    while (st.step()) {
        Entry e;
        e.name = st.text(0);
        e.view = st.text(1) == "view";
        e.createSql = st.text(2);
        e.temp = sqlite3_column_int(st.get(), 3) != 0;
        // A session's temp table hides a table of the same name.
        auto [it, added] = entries_.try_emplace(utf8::toUpperAscii(e.name));
        if (added || e.temp) {
            it->second = std::move(e);
        }
    }
    loaded_ = true;
}

bool SqliteCatalog::readColumns(Entry& e) {
    // Set before reading so a failed read is not retried on every later find; usable keeps the
    // outcome.
    e.columnsRead = true;
    e.table.sqliteName = quoted(e.name);
    std::optional<std::vector<DeclaredColumn>> declared;
    if (!e.view) {
        // Views are never parsed; they, and any CREATE text the parser cannot read, get their
        // columns from SQLite instead.
        declared = columnsOfCreateTable(e.createSql);
    }
    if (!declared) {
        readColumnsByPragma(e);
        return e.usable;
    }
    e.table.columns.reserve(declared->size());
    e.table.limits.reserve(declared->size());
    // columns and limits are filled in step, so index i of one matches index i of the other.
    for (DeclaredColumn& c : *declared) {
        std::string name = std::move(c.name);
        upperAsciiInPlace(name);
        e.table.columns.push_back({std::move(name), sqlTypeOfDeclared(c.type)});
        e.table.limits.push_back(limitOfDeclared(c.type));
    }
    return true;
}

void SqliteCatalog::readColumnsByPragma(Entry& e) {
    // Any error while querying marks the entry unusable instead of failing the translation.
    try {
        Statement st(db_, "SELECT name, type FROM pragma_table_info(?1, ?2)");
        sqlite3_bind_text(st.get(), 1, e.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 2, e.temp ? "temp" : "main", -1, SQLITE_STATIC);
        while (st.step()) {
            const std::string declared = st.text(1);
            e.table.columns.push_back(
                {utf8::toUpperAscii(st.text(0)), sqlTypeOfDeclared(declared.c_str())});
            e.table.limits.push_back(limitOfDeclared(declared));
        }
    } catch (const Error&) {
        e.usable = false;  // statements naming it fail in SQLite with its own message
    }
    // A table or view for which SQLite reports no columns is also unusable.
    if (e.table.columns.empty()) {
        e.usable = false;
    }
}

const CatalogTable* SqliteCatalog::find(const std::string& upperName) {
    if (!loaded_) {
        refresh();
    }
    // The name is looked up as given first, which avoids a copy when the caller already passes
    // upper case, and only then upper-cased.
    auto it = entries_.find(upperName);
    if (it == entries_.end()) {
        it = entries_.find(utf8::toUpperAscii(upperName));
    }
    if (it == entries_.end()) {
        return nullptr;
    }
    Entry& e = it->second;
    if (!e.columnsRead && !readColumns(e)) {
        return nullptr;
    }
    // The pointer is into entries_ and stays valid until readTableList or invalidate clears the
    // map.
    return e.usable ? &e.table : nullptr;
}

std::optional<CatalogTable> SqliteCatalog::table(const std::string& upperName) {
    const CatalogTable* t = find(upperName);
    return t != nullptr ? std::optional<CatalogTable>(*t) : std::nullopt;
}

// The storage argument is not used: the cached table itself is lent.
const CatalogTable* SqliteCatalog::tableRef(const std::string& upperName, std::optional<CatalogTable>&) {
    return find(upperName);
}

std::optional<Catalog::RoutineInfo> SqliteCatalog::routine(const std::string& upperName) {
    // Routines come from the process-wide registry, not from the SQLite schema.
    const Routine* r = RoutineRegistry::instance().find(upperName);
    if (r == nullptr) {
        return std::nullopt;
    }
    return RoutineInfo{r->isFunction, r->returns};
}

bool SqliteCatalog::isView(const std::string& upperName) const {
    // Only entries already loaded are consulted; nothing is read here.
    const auto it = entries_.find(upperName);
    return it != entries_.end() && it->second.view;
}

}  // namespace korva::engine
