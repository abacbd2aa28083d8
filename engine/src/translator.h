#pragma once
// Internal contract between the dialect translator (tokenizer, parser, generator) and the
// runtime (connection, SQLite functions, cursors). Not installed; modules never see it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/engine/value.h"
#include "secret_text.h"

namespace korva::engine {

// What a declared size lets a column hold: VARCHAR2(n) and CHAR(n) at most n bytes, NUMBER(p,s)
// numbers rounded to s places with at most p - s digits before the point.
struct ColumnLimit {
    enum class Kind : uint8_t { None, Text, Number };
    Kind kind = Kind::None;
    int size = 0;   // Text: bytes; Number: the precision p
    int scale = 0;  // Number: s (negative: rounded to tens, hundreds ...)
};

// The limit of a declared type as the catalog keeps it ("VARCHAR2(30)", "NUMBER(10,2)"); none for
// a type without a size.
ColumnLimit limitOfDeclared(std::string_view declared);

struct CatalogColumn {
    std::string name;                 // upper case
    SqlType type = SqlType::Unknown;  // from the declared type: NUMBER/INTEGER -> Number,
                                      // VARCHAR2/CHAR/CLOB -> Text, DATE -> Date
};

struct CatalogTable {
    std::string sqliteName;               // the name to emit, already quoted: "KORVA_PCP.LOTE_ENTRADA"
    std::vector<CatalogColumn> columns;   // in table order
    std::vector<ColumnLimit> limits;      // the columns' declared sizes, in the same order (may be
                                          // empty: no sizes known)
};

// What the translator may ask about the database while translating.
class Catalog {
public:
    virtual ~Catalog() = default;
    // Table by qualified upper-case name ("KORVA_PCP.LOTE_ENTRADA", or "X" when unqualified).
    // Unqualified names that are not found directly are not resolved further. DUAL is handled
    // by the translator and never asked.
    virtual std::optional<CatalogTable> table(const std::string& upperName) = 0;
    // The same lookup without copying the table when the catalog can lend its own: returns a
    // pointer valid until the translation ends (the catalog does not change meanwhile), or
    // nullptr when there is no such table. The default copies table() into `storage`.
    virtual const CatalogTable* tableRef(const std::string& upperName, std::optional<CatalogTable>& storage) {
        storage = table(upperName);
        return storage ? &*storage : nullptr;
    }
    // A stored routine by qualified upper-case name; nullopt when there is none.
    // Returns its static result type (Unknown when not known) and whether it is a function.
    struct RoutineInfo { bool isFunction = true; SqlType returns = SqlType::Unknown; };
    virtual std::optional<RoutineInfo> routine(const std::string& upperName) = 0;
};

// One translated statement.
struct Translation {
    enum class Kind { Query, Dml, Ddl, Block, Call, SetRole, Commit, Rollback };
    Kind kind = Kind::Query;

    // Query, Dml, Ddl: the SQLite text. Parameters appear as ?1, ?2 ... numbered by first
    // appearance; every occurrence of one name uses the same number.
    std::string sqlite;
    std::vector<std::string> paramNames;   // upper case; paramNames[i] is ?(i+1)

    // Query: the result columns with their names as the server reports them and static types.
    struct ResultColumn { std::string name; SqlType type = SqlType::Unknown; };
    std::vector<ResultColumn> columns;

    // Dml/Ddl: tables touched (qualified upper names) for access checks; Query too (read).
    std::vector<std::string> tablesRead;
    std::string tableWritten;              // Dml: the target table
    bool changesSchema = false;            // Ddl: caches must be cleared after it runs

    // Call (a procedure call, top level or inside a block): the routine and a SQLite
    // "SELECT arg1, arg2 ..." (empty when no arguments) whose row gives the argument values;
    // it uses paramNames like the other kinds.
    std::string routine;
    std::string argumentsSelect;

    // Block: its steps in order (each Dml or Call, each with its own sqlite/paramNames).
    std::vector<Translation> steps;

    // SetRole: the role name (upper case) and the password as written (never logged).
    std::string roleName;
    SecretText rolePassword;
};

// Memory that one translation after another reuses: the tokens, the upper-case copy and the
// blocks of syntax-tree nodes of the last statements. The first touch of a fresh page costs more
// than translating a long statement, so a connection keeps one. Used by one thread at a time.
class TranslationScratch {
public:
    TranslationScratch();
    ~TranslationScratch();
    TranslationScratch(const TranslationScratch&) = delete;
    TranslationScratch& operator=(const TranslationScratch&) = delete;

    // Maps now the memory a long statement needs (tokens, upper-case copy, node blocks), so that
    // the first long statement of a session does not pay for touching fresh pages.
    void prefault();
    // Overwrites what the last statement left in the memory kept for the next one (its upper-case
    // copy): after a statement that carried a password.
    void wipe() noexcept;

    struct Buffers;

private:
    friend Translation translateStatement(std::string_view sql, Catalog& catalog,
                                          TranslationScratch& scratch);
    friend std::string statementCopy(std::string_view sql, TranslationScratch& scratch);
    std::unique_ptr<Buffers> buffers_;
};

// Translates one statement (a trailing ";" is allowed; a block ends with "END;").
// Throws Error with a server-style code and a text naming the position (line and column) or the
// object at fault.
Translation translateStatement(std::string_view sql, Catalog& catalog);
// The same with the memory of earlier translations.
Translation translateStatement(std::string_view sql, Catalog& catalog, TranslationScratch& scratch);
// A copy of the statement text for a cache's key, made in the buffer that held the upper-case
// copy of the last statement when its size fits: a long statement then takes no fresh memory for
// its key (the first touch of a page costs more than the copy).
std::string statementCopy(std::string_view sql, TranslationScratch& scratch);

// Splits a script into statements: a statement ends with ";" at the end of a line (outside
// quotes and comments); a block (BEGIN/DECLARE ... END;) ends with a line holding only "/".
std::vector<std::string> splitScript(std::string_view script);

}  // namespace korva::engine
