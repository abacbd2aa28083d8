/*
 * Converts between the engine's values and the text the server sends and accepts. bindValue turns
 * a value into a parameter's text and type OID. readValue turns a result column's text into a
 * value, switching on the kind that sqlTypeOf gives for the column's OID: number, date, or text
 * for any OID it does not list.
 */
#include "server_values.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korva::server {
namespace {

// Type OIDs of the server's catalogue (fixed since its first releases).
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

// Reads an integer text as an integer and anything else as a double. "42" has no '.', 'e' or 'E',
// so from_chars takes all of it. An out-of-range "99999999999999999999" makes from_chars fail and
// falls through to strtod.
engine::Value number(const char* text) {
    const std::size_t length = std::strlen(text);
    if (std::strpbrk(text, ".eE") == nullptr) {
        int64_t whole = 0;
        const auto [end, error] = std::from_chars(text, text + length, whole);
        if (error == std::errc() && end == text + length)
            return engine::Value(whole);
    }
    // strtod also reads exponent forms, so "1e3" gives 1000.0 and, passing the test below, returns
    // the integer 1000. The 9e15 bound keeps the cast inside int64 and below 2^53, where a double
    // still holds every integer exactly; 1e20 stays a real.
    const double real = std::strtod(text, nullptr);
    // A numeric with a zero fraction ("5.00") is the whole number it holds.
    if (real == static_cast<double>(static_cast<int64_t>(real)) && std::abs(real) < 9e15) {
        return engine::Value(static_cast<int64_t>(real));
    }
    return engine::Value(real);
}

}  // namespace

// Null binds with no text. Integers and reals both go as numeric; "%.17g" gives enough digits for
// the text to read back as the same double. Dates go as timestamps, and every other value goes as
// text with OID 0.
BoundValue bindValue(const engine::Value& value) {
    if (value.isNull())
        return {};
    if (value.isInteger())
        return {std::to_string(value.integer()), kNumeric};
    if (value.isReal()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", value.real());
        return {std::string(buffer), kNumeric};
    }
    if (value.isDate())
        return {engine::formatIsoDate(value.date().days), kTimestamp};
    return {value.text(), 0};
}

engine::SqlType sqlTypeOf(Oid type) {
    switch (type) {
        case kBool:
        case kInt8:
        case kInt2:
        case kInt4:
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return engine::SqlType::Number;
        case kDate:
        case kTimestamp:
        case kTimestampTz:
            return engine::SqlType::Date;
        default:
            return engine::SqlType::Text;
    }
}

engine::Value readValue(const char* text, Oid type) {
    switch (sqlTypeOf(type)) {
        case engine::SqlType::Number:
            // Booleans arrive as 't' or 'f' and become 1 or 0; any other first character also
            // gives 0.
            if (type == kBool)
                return engine::Value(int64_t{text[0] == 't' ? 1 : 0});
            return number(text);
        case engine::SqlType::Date: {
            double days = 0;
            // "YYYY-MM-DD HH:MM:SS" (a date alone has no time; a zone or fraction is dropped).
            std::string iso(text, std::min<std::size_t>(std::strlen(text), 19));
            // A date-only column gives ten characters and gets a midnight time, so parseIsoDate
            // sees one form. Text it cannot parse comes back unchanged as text.
            if (iso.size() == 10)
                iso += " 00:00:00";
            if (engine::parseIsoDate(iso, days))
                return engine::Value(engine::Date{days});
            return engine::Value(std::string(text));
        }
        default:
            return engine::Value(std::string(text));
    }
}

}  // namespace korva::server
