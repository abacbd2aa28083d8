/*
 * Turns the rows of a leased SQLite statement into engine Values. SqliteCursor steps the statement
 * through the connection's step(), which throws a failure left pending by a SQLite callback or the
 * mapped SQLite error. As soon as a step yields no row, it gives the lease back so the cached
 * statement can serve again. columnValue converts each column by its SQLite storage class and the
 * column's declared SqlType.
 */
#include "connection_impl.h"
#include "dates.h"
#include "number_format.h"

namespace korva::engine {
namespace {

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // Text is fetched before its byte count so the count matches the text form, and the count
    // keeps embedded NUL bytes; a null pointer gives an empty string.
    return p != nullptr ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                        : std::string();
}

// Text that does not parse stays text rather than failing: "abc" in a Number column comes back as
// the string "abc".
Value textValue(std::string text, SqlType type) {
    if (type == SqlType::Date) {
        double days = 0.0;
        if (parseIsoDate(text, days)) {
            return Date{days};
        }
    } else if (type == SqlType::Number) {
        if (const auto n = parseNumber(text)) {
            return std::holds_alternative<int64_t>(*n) ? Value(std::get<int64_t>(*n))
                                                       : Value(std::get<double>(*n));
        }
    }
    return Value(std::move(text));
}

class SqliteCursor final : public Cursor {
public:
    SqliteCursor(std::shared_ptr<Connection> keepAlive, Connection::Impl* impl, StatementLease lease,
                 std::shared_ptr<const std::vector<ColumnInfo>> columns)
        : keepAlive_(std::move(keepAlive)),
          impl_(impl),
          lease_(std::move(lease)),
          columns_(std::move(columns)) {}

    const std::vector<ColumnInfo>& columns() const override { return *columns_; }

    bool next() override {
        if (done_) {
            return false;
        }
        // Throws if the connection was closed while the cursor was still open.
        impl_->ensureOpen();
        hasRow_ = impl_->step(lease_.get()) == SQLITE_ROW;
        if (!hasRow_) {
            done_ = true;
            lease_.release();  // ends the read at once and lets the statement serve again
        }
        return hasRow_;
    }

    Value value(std::size_t column) const override {
        // Reading before the first next(), or after next() has returned false, throws 1002.
        if (!hasRow_) {
            throw Error(1002, "fetch out of sequence: the cursor has no current row");
        }
        if (column >= columns_->size()) {
            throw Error(1007, "variable not in select list: column " + std::to_string(column));
        }
        return columnValue(lease_.get(), static_cast<int>(column), (*columns_)[column].type);
    }

private:
    // Holding the Connection keeps impl_ and the leased statement valid for as long as the cursor
    // lives.
    std::shared_ptr<Connection> keepAlive_;
    Connection::Impl* impl_;
    StatementLease lease_;
    std::shared_ptr<const std::vector<ColumnInfo>> columns_;
    bool hasRow_ = false;
    bool done_ = false;
};

}  // namespace

Value columnValue(sqlite3_stmt* stmt, int column, SqlType type) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER: {
            const int64_t n = sqlite3_column_int64(stmt, column);
            if (type == SqlType::Date) {
                // An integer in a Date column is taken directly as the day count.
                return Date{static_cast<double>(n)};
            }
            return type == SqlType::Text ? Value(std::to_string(n)) : Value(n);
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(stmt, column);
            if (type == SqlType::Date) {
                return Date{roundToSecond(d)};
            }
            return type == SqlType::Text ? Value(formatNumber(d)) : Value(d);
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            return textValue(columnText(stmt, column), type);
        // SQL NULL yields an empty Value.
        default:
            return {};
    }
}

std::unique_ptr<Cursor> makeCursor(std::shared_ptr<Connection> keepAlive, Connection::Impl* impl,
                                   StatementLease lease,
                                   std::shared_ptr<const std::vector<ColumnInfo>> columns) {
    return std::make_unique<SqliteCursor>(std::move(keepAlive), impl, std::move(lease), std::move(columns));
}

}  // namespace korva::engine
