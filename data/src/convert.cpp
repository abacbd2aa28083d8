/*
 * Converts between the engine's server values and the client's strings, numbers and day counts.
 * Readers such as valueAsFloat and valueAsLargeInt accept nulls, integers, reals, dates and
 * numeric text, and throw ClientError when text does not parse. convertTo builds on them to coerce
 * a value to a declared TFieldType. Dates are read in two text forms, day-first and ISO, and
 * day-first is tried first. Number text is checked by hand before from_chars, so only plain
 * decimal forms pass.
 */
#include "convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "korva/data/error.h"

namespace korva::data {

namespace {

// Strips spaces, tabs, CR and LF from both ends; any other whitespace stays and makes a number
// fail.
std::string_view trimBlanks(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads exactly `width` (or, when width is 0, one or two) digits at pos.
bool readNumberPart(std::string_view text, size_t& pos, size_t maxWidth, int& out) {
    // Takes at least one and at most maxWidth digits. With a width of 2, "7/" and "07/" both give
    // 7, while "123/" stops after "12" and the caller then fails on the expected "/". At most four
    // digits never overflow the int.
    size_t start = pos;
    while (pos < text.size() && pos - start < maxWidth && isDigit(text[pos])) {
        ++pos;
    }
    if (pos == start) {
        return false;
    }
    std::from_chars(text.data() + start, text.data() + pos, out);
    return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Hours, minutes and seconds need only upper bounds because readNumberPart never yields a
// negative. February gets 29 days in leap years, so 29/02/2000 passes and 29/02/1900 fails.
bool validCivil(int y, int m, int d, int hh, int mi, int ss) {
    static const int daysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || hh > 23 || mi > 59 || ss > 59) {
        return false;
    }
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= daysInMonth[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Day and month take one or two digits and the year one to four. When anything follows the date,
// it must be a space, hh:nn and an optional :ss, each part one or two digits.
std::optional<double> parseDayFirst(std::string_view text) {
    size_t pos = 0;
    int d = 0, m = 0, y = 0, hh = 0, mi = 0, ss = 0;
    if (!readNumberPart(text, pos, 2, d) || !expect(text, pos, '/') || !readNumberPart(text, pos, 2, m) ||
        !expect(text, pos, '/') || !readNumberPart(text, pos, 4, y)) {
        return std::nullopt;
    }
    if (pos < text.size()) {
        if (!expect(text, pos, ' ') || !readNumberPart(text, pos, 2, hh) || !expect(text, pos, ':') ||
            !readNumberPart(text, pos, 2, mi)) {
            return std::nullopt;
        }
        // A colon with no digits after it fails; without a colon the seconds stay 0, so
        // "07/03/2024 9:05" is 9:05:00.
        if (expect(text, pos, ':') && !readNumberPart(text, pos, 2, ss)) {
            return std::nullopt;
        }
    }
    // Any leftover text fails the whole date, e.g. "07/03/2024 09:05:30.5" stops before ".5".
    if (pos != text.size() || !validCivil(y, m, d, hh, mi, ss)) {
        return std::nullopt;
    }
    return engine::daysFromCivil(y, m, d, hh, mi, ss);
}

}  // namespace

// Works from the floor, so negative values follow the same rule. -2.5 has floor -3 and fraction
// 0.5; fmod(-3, 2) is -1, so the result is -2. 3.5 has floor 3 and gives 4.
double roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction < 0.5) {
        return floor;
    }
    if (fraction > 0.5) {
        return floor + 1.0;
    }
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::optional<double> parseNumber(std::string_view text) {
    text = trimBlanks(text);
    // from_chars takes no leading "+", so one is stripped here; "+-5" would then read as -5, so it
    // is refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // from_chars would also take "inf" and "nan"; a number starts with a digit, "." or "-".
    const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    // A lone "-" is its own first character and fails; "-.5" and ".5" go on to from_chars.
    if (!isDigit(first) && first != '.') {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12abc" fails; text out of double range such as "1e999"
    // fails through the reported error.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string formatFloat(double value) {
    if (value == 0.0) {
        return "0";  // also for -0
    }
    char buffer[64];
    // %.15g keeps 15 significant digits and switches to exponent form from 1e15 up or below 1e-4,
    // so 0.1 + 0.2 prints "0.3" and 1e15 prints "1e+15".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string formatDateTime(double days) {
    const std::string iso = engine::formatIsoDate(days);  // YYYY-MM-DD HH:MM:SS
    // Takes day, month and year from fixed positions of the ISO text, e.g. "2024-03-07 09:05:00"
    // gives "07/03/2024 09:05:00"; at midnight the time part is dropped.
    std::string result = iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
    const std::string time = iso.substr(11);
    if (time != "00:00:00") {
        result += " " + time;
    }
    return result;
}

std::optional<double> parseDateTime(std::string_view text) {
    text = trimBlanks(text);
    if (auto days = parseDayFirst(text)) {
        return days;
    }
    std::string iso(text);
    // A bare "yyyy-mm-dd" is ten characters long and gets a midnight time, so the engine parser
    // sees the full form.
    if (iso.size() == 10) {
        iso += " 00:00:00";
    }
    double days = 0.0;
    if (engine::parseIsoDate(iso, days)) {
        return days;
    }
    return std::nullopt;
}

// Null, text, integer and real are tested in turn, and whatever is left is read as a date.
// Integers keep all their digits, while reals go through formatFloat.
std::string valueAsString(const engine::Value& value) {
    if (value.isNull()) {
        return "";
    }
    if (value.isText()) {
        return value.text();
    }
    if (value.isInteger()) {
        return std::to_string(value.integer());
    }
    if (value.isReal()) {
        return formatFloat(value.real());
    }
    return formatDateTime(value.date().days);
}

double valueAsFloat(const engine::Value& value) {
    if (value.isNull()) {
        return 0.0;
    }
    if (value.isInteger()) {
        return static_cast<double>(value.integer());
    }
    if (value.isReal()) {
        return value.real();
    }
    if (value.isDate()) {
        return value.date().days;
    }
    // Only text is left at this point, so text that is not a number throws.
    if (auto number = parseNumber(value.text())) {
        return *number;
    }
    throw ClientError("'" + value.text() + "' is not a valid floating point value");
}

int64_t valueAsLargeInt(const engine::Value& value) {
    if (value.isInteger()) {
        return value.integer();
    }
    double number = 0.0;
    // Text is parsed here rather than through valueAsFloat so that its error names an integer;
    // null goes through valueAsFloat and reads 0.
    if (value.isText()) {
        auto parsed = parseNumber(value.text());
        if (!parsed) {
            throw ClientError("'" + value.text() + "' is not a valid integer value");
        }
        number = *parsed;
    } else {
        number = valueAsFloat(value);
    }
    // Rounding comes before the range test, e.g. "2.5" gives 2 and 3.5 gives 4. The negated test
    // also refuses NaN, since every comparison with NaN is false.
    const double rounded = roundHalfEven(number);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
        throw ClientError("'" + valueAsString(value) + "' is not a valid integer value");
    }
    return static_cast<int64_t>(rounded);
}

int32_t valueAsInteger(const engine::Value& value) {
    const int64_t whole = valueAsLargeInt(value);
    // The 64-bit result is narrowed only after a range check, so 2147483648 throws while
    // -2147483648 passes.
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
        throw ClientError("'" + valueAsString(value) + "' is not a valid integer value");
    }
    return static_cast<int32_t>(whole);
}

double valueAsDateTime(const engine::Value& value) {
    if (value.isNull()) {
        return 0.0;
    }
    if (value.isDate()) {
        return value.date().days;
    }
    if (value.isText()) {
        if (auto days = parseDateTime(value.text())) {
            return *days;
        }
        throw ClientError("'" + value.text() + "' is not a valid date and time");
    }
    // Integers and reals are taken as day counts as they stand, so 45000 reads as 45000 days.
    return valueAsFloat(value);
}

namespace {

engine::Value numberValue(double number) {
    // Whole numbers below 9e15 in magnitude are exactly representable and become integer values,
    // so text "42" under ftFloat is stored as integer 42 while "2.5" stays real.
    if (std::trunc(number) == number && std::fabs(number) < 9.0e15) {
        return engine::Value(static_cast<int64_t>(number));
    }
    return engine::Value(number);
}

}  // namespace

engine::Value convertTo(const engine::Value& value, TFieldType type) {
    // Null stays null whatever the type, so a declared type never turns a null into a zero or an
    // empty text.
    if (value.isNull()) {
        return value;
    }
    switch (type) {
        case TFieldType::ftUnknown:
            return value;
        case TFieldType::ftString:
            return engine::Value(valueAsString(value));
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
            // ftSmallint gets the same 32-bit range check as ftInteger and is stored as a 64-bit
            // integer.
            return engine::Value(static_cast<int64_t>(valueAsInteger(value)));
        case TFieldType::ftLargeint:
            return engine::Value(valueAsLargeInt(value));
        case TFieldType::ftBoolean:
            // Any nonzero number becomes 1 and zero becomes 0; text that is not a number throws
            // from valueAsFloat.
            return engine::Value(static_cast<int64_t>(valueAsFloat(value) != 0.0 ? 1 : 0));
        case TFieldType::ftFloat:
            // Integers and reals pass unchanged; only text and dates are turned into numbers.
            return value.isText() || value.isDate() ? numberValue(valueAsFloat(value)) : value;
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            return engine::Value(engine::Date{valueAsDateTime(value)});
    }
    return value;
}

TFieldType fieldTypeOf(engine::SqlType type) {
    switch (type) {
        // Every number column maps to ftFloat, whether whole or not.
        case engine::SqlType::Number:
            return TFieldType::ftFloat;
        case engine::SqlType::Text:
            return TFieldType::ftString;
        case engine::SqlType::Date:
            return TFieldType::ftDateTime;
        case engine::SqlType::Unknown:
            break;
    }
    // SqlType::Unknown and any value outside the listed cases end here.
    return TFieldType::ftUnknown;
}

bool sameName(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded; every other byte, including the bytes of multibyte
    // characters, must match exactly.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace korva::data
