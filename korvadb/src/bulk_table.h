#pragma once
// Prepared INSERTs into one table on the raw handle, for the plant-scale loader.
#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "raw_sqlite.h"

namespace korva::korvadb::detail {

// One value to insert. Dates are days since 1899-12-30 (doubles), as the engine stores them.
struct Cell {
    std::variant<std::monostate, int64_t, double, std::string_view> value;
    Cell() = default;
    Cell(std::nullptr_t) {}
    Cell(int v) : value(static_cast<int64_t>(v)) {}
    Cell(int64_t v) : value(v) {}
    Cell(double v) : value(v) {}
    Cell(std::string_view v) : value(v) {}
    Cell(const char* v) : value(std::string_view(v)) {}
    Cell(const std::string& v) : value(std::string_view(v)) {}
};

class BulkTable {
public:
    // `table` is the qualified name, e.g. "KORVA_PCP.LOTE_ENTRADA".
    BulkTable(sqlite3* db, const std::string& table, std::vector<std::string> columns);
    void insert(std::initializer_list<Cell> cells);
    int64_t rows() const { return rows_; }

private:
    static std::string insertSql(const std::string& table, const std::vector<std::string>& columns);
    std::size_t width_;
    RawStatement statement_;
    int64_t rows_ = 0;
};

}  // namespace korva::korvadb::detail
