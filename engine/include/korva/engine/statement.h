#pragma once
// What every driver speaks: parameter values by name, result columns and a lazy cursor.
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "korva/engine/value.h"

namespace korva::engine {

// Parameter values by name. Names are matched without regard to case (stored upper case);
// ":1" is the parameter named "1".
class Params {
public:
    Params() = default;
    Params(std::initializer_list<std::pair<std::string, Value>> init);
    void set(const std::string& name, Value value);
    const Value* find(const std::string& name) const;  // name in any case
    bool empty() const { return values_.empty(); }

private:
    std::map<std::string, Value> values_;  // key upper case
};

struct ColumnInfo {
    std::string name;                 // as the server reports it: unquoted aliases upper case
    SqlType type = SqlType::Unknown;  // Date columns give Date values
};

// A forward-only result set. Rows are stepped lazily: nothing is read before next().
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    virtual bool next() = 0;  // false at end of data
    virtual Value value(std::size_t column) const = 0;
};

}  // namespace korva::engine
