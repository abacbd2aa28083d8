/*
 * Keeps one process-wide table of routines keyed by their ASCII upper-cased names, with every
 * access under one mutex. add replaces any routine with the same key. find hands out a pointer
 * into the table that is read after the lock is released.
 */
#include "korva/engine/routines.h"

#include "utf8.h"

namespace korva::engine {

RoutineRegistry& RoutineRegistry::instance() {
    static RoutineRegistry registry;
    return registry;
}

void RoutineRegistry::add(Routine routine) {
    routine.name = utf8::toUpperAscii(routine.name);
    const std::lock_guard lock(mutex_);
    const std::string key = routine.name;
    routines_.insert_or_assign(key, std::move(routine));
}

const Routine* RoutineRegistry::find(const std::string& upperName) const {
    const std::lock_guard lock(mutex_);
    auto it = routines_.find(upperName);
    if (it == routines_.end()) {
        // A name not yet upper case, such as "calc_tax", misses the first lookup and is then found
        // as "CALC_TAX".
        it = routines_.find(utf8::toUpperAscii(upperName));
    }
    return it == routines_.end() ? nullptr : &it->second;
}

std::vector<std::string> RoutineRegistry::names() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(routines_.size());
    for (const auto& [name, routine] : routines_) {
        out.push_back(name);
    }
    return out;
}

}  // namespace korva::engine
