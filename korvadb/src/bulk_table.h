#pragma once
// The tables the plant-scale loader writes in bulk: prepared INSERTs on the raw handle of a file,
// or COPY on a server.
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
    virtual ~BulkTable() = default;
    void insert(std::initializer_list<Cell> cells);
    int64_t rows() const { return rows_; }

protected:
    explicit BulkTable(std::size_t width) : width_(width) {}
    virtual void write(std::initializer_list<Cell> cells) = 0;

private:
    std::size_t width_;
    int64_t rows_ = 0;
};

// INSERTs into a table of a database file.
class SqliteBulkTable final : public BulkTable {
public:
    // `table` is the qualified name, e.g. "KORVA_PCP.LOTE_ENTRADA".
    SqliteBulkTable(sqlite3* db, const std::string& table, const std::vector<std::string>& columns);

private:
    void write(std::initializer_list<Cell> cells) override;
    static std::string insertSql(const std::string& table, const std::vector<std::string>& columns);
    RawStatement statement_;
};

}  // namespace korva::korvadb::detail
