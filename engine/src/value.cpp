/*
 * Builds a Value from text, and converts a Value to a number or to text by testing its kinds in
 * turn (integer, real, date, text), giving 0.0 or an empty string for any other kind.
 */
#include "korva/engine/value.h"

#include "number_format.h"

namespace korva::engine {

Value::Value(std::string v) {
    // An empty string leaves v_ as default-constructed instead of storing empty text.
    if (!v.empty()) {
        v_ = std::move(v);
    }
}

double Value::toDouble() const {
    if (isInteger()) {
        return static_cast<double>(integer());
    }
    if (isReal()) {
        return real();
    }
    if (isDate()) {
        // A date converts to its day count.
        return date().days;
    }
    if (isText()) {
        const auto n = parseNumber(text());
        // Text that does not parse as a number gives 0.0.
        return n ? engine::toDouble(*n) : 0.0;
    }
    return 0.0;
}

std::string Value::toText() const {
    if (isInteger()) {
        return std::to_string(integer());
    }
    if (isReal()) {
        return formatNumber(real());
    }
    if (isDate()) {
        return formatIsoDate(date().days);
    }
    if (isText()) {
        return text();
    }
    return {};
}

}  // namespace korva::engine
