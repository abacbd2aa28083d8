#pragma once
// Numbers as the server writes and reads them: decimal rounding, number-to-text with and
// without a format mask, text-to-number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korva::engine {

// A finite number as decimal digits: value = (negative ? -1 : 1) * 0.d1d2d3... * 10^exponent.
// digits has no leading or trailing zeros; zero has no digits.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
    // Decimal of a double, to 15 significant digits (what a double holds reliably).
    static Decimal fromDouble(double v);
    double toDouble() const;
    // Rounded (half away from zero) or truncated to `places` digits after the point; places may
    // be negative (tens, hundreds...).
    Decimal rounded(int places) const;
    Decimal truncated(int places) const;
    // The digit at a power of ten (0 beyond the digits).
    int digitAt(int power) const;
    bool isInteger() const { return isZero() || static_cast<int>(digits.size()) <= exponent; }
};

// A number as SQLite stores it: whole numbers as integers where they fit exactly.
using Number = std::variant<int64_t, double>;
double toDouble(const Number& n);
// A double that holds a whole number (|v| < 2^53) as an integer, else the double.
Number normalized(double v);

// Text to number: blanks around, sign, digits, point, exponent. nullopt when not a number.
std::optional<Number> parseNumber(std::string_view text);

// Number masks of TO_CHAR: 9 0 . , D G, leading FM, S (leading or trailing), MI, $, and
// trailing PR. nullopt when the mask is not a number mask. D and G take the session's
// numeric characters (decimal separator, then group separator).
std::optional<std::string> formatNumberMask(double v, std::string_view mask,
                                            std::string_view numericCharacters);

// TO_NUMBER with a mask: group separators, currency and blanks are dropped, D read as the point.
std::optional<Number> parseNumberMask(std::string_view text, std::string_view mask,
                                      std::string_view numericCharacters);

}  // namespace korva::engine
