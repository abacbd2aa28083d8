#pragma once
// Stored routines: functions and procedures registered by qualified upper-case name
// ("KORVA.PKG_KORVA.GET_EMPRESA"), callable from SQL expressions and from BEGIN ... END; blocks.
//
// The registry is per process; routines get the calling connection, so they can read and write
// its session state and run statements on it.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "korva/engine/value.h"

namespace korva::engine {

class Connection;

using RoutineBody = std::function<Value(Connection&, const std::vector<Value>& args)>;

struct Routine {
    std::string name;                    // qualified, upper case
    bool isFunction = true;              // functions return a value; procedures return null
    SqlType returns = SqlType::Unknown;  // static type of a function's result
    int minArgs = 0;
    int maxArgs = 0;                     // -1: any number
    RoutineBody body;
};

class RoutineRegistry {
public:
    static RoutineRegistry& instance();
    void add(Routine routine);                              // replaces a routine of the same name
    // The routine of that name (any case); the pointer stays valid for the life of the process.
    const Routine* find(const std::string& upperName) const;
    std::vector<std::string> names() const;                 // sorted

private:
    mutable std::mutex mutex_;
    std::map<std::string, Routine> routines_;  // by upper-case name; map nodes never move
};

}  // namespace korva::engine
