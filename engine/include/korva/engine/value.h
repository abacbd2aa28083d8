#pragma once
// Values crossing the engine boundary.
//
// Dates are stored and exchanged as days since 30 December 1899 with the time of day as the
// fraction (the client's date-time form). In the SQLite file a DATE column holds that number as
// a REAL, rounded to the second; the declared column type "DATE" tells dates from numbers.
#include <cstdint>
#include <string>
#include <variant>

namespace korva::engine {

struct Date {
    double days = 0.0;
    friend bool operator==(const Date&, const Date&) = default;
};

// Static type of an expression or result column, as far as the translator can tell.
enum class SqlType { Unknown, Number, Text, Date };

class Value {
public:
    Value() = default;                                // null
    Value(std::nullptr_t) {}
    Value(int64_t v) : v_(v) {}
    Value(int v) : v_(static_cast<int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(Date v) : v_(v) {}
    Value(std::string v);                             // "" becomes null: the empty text is null
    Value(const char* v) : Value(std::string(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isDate() const { return std::holds_alternative<Date>(v_); }

    int64_t integer() const { return std::get<int64_t>(v_); }
    double real() const { return std::get<double>(v_); }
    const std::string& text() const { return std::get<std::string>(v_); }
    Date date() const { return std::get<Date>(v_); }

    // Conversions used by callers that do not care about the stored kind.
    double toDouble() const;          // null 0; text parsed (0 when not a number); date its days
    std::string toText() const;       // null ""; numbers as the server prints them; dates "YYYY-MM-DD HH:MM:SS"

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, int64_t, double, std::string, Date> v_;
};

// "YYYY-MM-DD HH:MM:SS" <-> days since 1899-12-30. Rounds to the second.
std::string formatIsoDate(double days);
bool parseIsoDate(const std::string& text, double& days);
double daysFromCivil(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0);

// A number as the server prints it when it turns one into text: integers without a point,
// fractions without trailing zeros and without a leading zero (0.5 -> ".5", -0.5 -> "-.5").
std::string formatNumber(double v);

}  // namespace korva::engine
