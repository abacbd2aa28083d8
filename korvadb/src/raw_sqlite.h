#pragma once
// A thin owner of one prepared SQLite statement on a connection's raw handle, for the bulk loader
// and for the security lookups that run before any policy is in place.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva::korvadb::detail {

class RawStatement {
public:
    RawStatement(sqlite3* db, std::string_view sql);
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    void bindNull(int index);
    void bind(int index, int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view value);
    void bindOptional(int index, std::optional<int64_t> value);

    bool step();   // true while a row is available
    void run();    // steps a statement that returns no rows, then resets it
    void reset();  // ready for new bindings (bindings are cleared too)

    bool isNull(int column) const;
    int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;

private:
    void check(int rc, const char* what) const;
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs statements that return nothing (";"-separated); throws std::runtime_error on failure.
void rawExec(sqlite3* db, const std::string& sql);

// True when the file holds a table of that exact SQLite name (main or temp schema).
bool rawTableExists(sqlite3* db, const std::string& sqliteName, bool temp = false);

}  // namespace korva::korvadb::detail
