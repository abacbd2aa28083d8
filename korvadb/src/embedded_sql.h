#pragma once
// The SQL files of korvadb/sql, carried inside the library (generated at build time).
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korva::korvadb::detail {

struct EmbeddedSql {
    std::string_view name;  // path below korvadb/sql, e.g. "070_korva_pcp.sql", "demo/010_reference.sql"
    std::string_view text;
};

// Every file, sorted by name.
std::span<const EmbeddedSql> embeddedSqlFiles();

// The text of one file; throws std::out_of_range when there is none of that name.
std::string_view embeddedSql(std::string_view name);

// The names of the files directly in `folder` ("" for the top level), sorted.
std::vector<std::string_view> embeddedSqlIn(std::string_view folder);

}  // namespace korva::korvadb::detail
