/*
 * Looks up the embedded SQL files by scanning embeddedSqlFiles in order: one lookup finds a file's
 * text by its exact name, the other lists the files whose path up to the last slash equals the
 * folder.
 */
#include <stdexcept>

#include "embedded_sql.h"

namespace korva::korvadb::detail {

std::string_view embeddedSql(std::string_view name) {
    for (const EmbeddedSql& file : embeddedSqlFiles()) {
        if (file.name == name) {
            return file.text;
        }
    }
    throw std::out_of_range("no embedded SQL file " + std::string(name));
}

std::vector<std::string_view> embeddedSqlIn(std::string_view folder) {
    std::vector<std::string_view> names;
    for (const EmbeddedSql& file : embeddedSqlFiles()) {
        // A name with no slash has an empty parent, so folder "" lists the top level. "demo"
        // matches "demo/010_reference.sql" but no file in a deeper subfolder.
        const auto slash = file.name.rfind('/');
        const std::string_view parent =
            slash == std::string_view::npos ? std::string_view{} : file.name.substr(0, slash);
        if (parent == folder) {
            names.push_back(file.name);
        }
    }
    return names;
}

}  // namespace korva::korvadb::detail
