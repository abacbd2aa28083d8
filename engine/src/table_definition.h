#pragma once
// Column names and declared types read straight from the CREATE TABLE text SQLite keeps in its
// schema table: far cheaper than a PRAGMA per table. Only plain forms are read; anything else
// is left to SQLite (the caller asks PRAGMA table_info instead).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::engine {

struct DeclaredColumn {
    std::string name;  // as SQLite reports it: without its quotes
    std::string_view type;  // the declared type as written ("NUMBER(10,2)"), a view of the text read
};

// The columns of a CREATE TABLE statement in table order, as PRAGMA table_info lists them (types
// view `sql`, which must outlive them; an empty type when none is declared); nullopt
// when the text is not a plain table definition (virtual table, generated column, a comment
// inside a type, quoted type names ...).
std::optional<std::vector<DeclaredColumn>> columnsOfCreateTable(std::string_view sql);

}  // namespace korva::engine
