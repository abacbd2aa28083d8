/*
 * BulkTable checks that each row has exactly as many cells as the table has columns, and counts
 * the rows. SqliteBulkTable writes each row by binding its cells to one prepared INSERT, built
 * once in the constructor, and running it.
 */
#include "bulk_table.h"

#include <stdexcept>

namespace korva::korvadb::detail {

SqliteBulkTable::SqliteBulkTable(sqlite3* db, const std::string& table, const std::vector<std::string>& columns)
    : BulkTable(columns.size()), statement_(db, insertSql(table, columns)) {}

// For table "KORVA_PCP.LOTE_ENTRADA" and columns A, B this builds INSERT INTO
// "KORVA_PCP.LOTE_ENTRADA" (A, B) VALUES (?1, ?2); the qualified name is quoted whole, so it is a
// single identifier.
std::string SqliteBulkTable::insertSql(const std::string& table, const std::vector<std::string>& columns) {
    std::string sql = "INSERT INTO \"" + table + "\" (";
    std::string values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
        values += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    return sql + ") VALUES (" + values + ")";
}

void BulkTable::insert(std::initializer_list<Cell> cells) {
    if (cells.size() != width_) {
        throw std::logic_error("bulk insert with " + std::to_string(cells.size()) + " values for " +
                               std::to_string(width_) + " columns");
    }
    // rows_ grows only after write returns, so a row whose write throws is not counted.
    write(cells);
    ++rows_;
}

void SqliteBulkTable::write(std::initializer_list<Cell> cells) {
    int index = 1;
    for (const Cell& cell : cells) {
        // Parameters are numbered from 1 in cell order; an empty (monostate) cell is bound as
        // NULL.
        if (const auto* i = std::get_if<int64_t>(&cell.value)) {
            statement_.bind(index, *i);
        } else if (const auto* d = std::get_if<double>(&cell.value)) {
            statement_.bind(index, *d);
        } else if (const auto* s = std::get_if<std::string_view>(&cell.value)) {
            statement_.bind(index, *s);
        } else {
            statement_.bindNull(index);
        }
        ++index;
    }
    statement_.run();
}

}  // namespace korva::korvadb::detail
