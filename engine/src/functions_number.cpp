// Number functions: TO_CHAR of numbers, TO_NUMBER, TRUNC, ROUND, division and MOD.
#include <algorithm>
#include <cmath>

#include "dates.h"
#include "functions_common.h"

namespace korva::engine::functions {
namespace {

// Numeric SQL functions built on the shared helpers. Each callback reads its arguments with
// argNumber or argText, answers NULL when one is absent and throws Error for bad input. Integers
// stay exact through scaleInteger and integer MOD, while reals go through Decimal, so rounding and
// MOD work in decimal digits. TO_CHAR and TO_NUMBER use the session's numericCharacters.
// kMaxPlaces bounds the decimals for which MOD scales both operands to integers.
constexpr int kMaxPlaces = 9;  // MOD works exactly in integers up to this many decimals

[[noreturn]] void invalidNumber() {
    throw Error(kInvalidNumber, "invalid number");
}

std::string numericCharacters(sqlite3_context* ctx) {
    return sessionOf(ctx).numericCharacters;
}

// With one argument the value prints as argText gives it. With a mask, text that is not a number
// but is an ISO date uses the date mask. Numbers try the number mask, then a date mask, whose
// Error is reported as 1481.
void kToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc == 1) {
        resultText(ctx, *argText(argv[0]));
        return;
    }
    const auto mask = *argText(argv[1]);
    std::optional<Number> n;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const std::string text = *argText(argv[0]);
        n = parseNumber(text);
        double days = 0.0;
        if (!n && parseIsoDate(text, days)) {
            resultText(ctx, formatDateMask(days, mask));  // a date that arrived as text
            return;
        }
        if (!n) {
            invalidNumber();
        }
    } else {
        n = argNumber(argv[0]);
    }
    const double v = toDouble(*n);
    if (const auto text = formatNumberMask(v, mask, numericCharacters(ctx))) {
        resultText(ctx, *text);
        return;
    }
    // Not a number mask: a date whose static type was unknown, printed with a date mask.
    try {
        resultText(ctx, formatDateMask(v, mask));
    } catch (const Error&) {
        throw Error(1481, "invalid number format model: " + mask);
    }
}

// Without a mask, a failed parse is retried with the session's decimal character replaced by '.'.
// With numericCharacters ",.", if '3,5' does not parse it is retried as '3.5'.
void kToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        resultNumber(ctx, *argNumber(argv[0]));
        return;
    }
    const std::string text = *argText(argv[0]);
    const std::string separators = numericCharacters(ctx);
    std::optional<Number> n;
    if (argc > 1) {
        n = parseNumberMask(text, *argText(argv[1]), separators);
    } else {
        n = parseNumber(text);
        if (!n && !separators.empty() && separators[0] != '.') {
            std::string local = text;
            for (char& c : local) {
                if (c == separators[0]) {
                    c = '.';
                }
            }
            n = parseNumber(local);
        }
    }
    if (!n) {
        invalidNumber();
    }
    resultNumber(ctx, *n);
}

int64_t powerOfTen(int64_t exponent) {
    int64_t p = 1;
    // Multiplying stops before p could overflow, so every exponent above 18 gives 10^18; exponent
    // 3 gives 1000.
    for (int64_t i = 0; i < exponent && p < INT64_MAX / 10; ++i) {
        p *= 10;
    }
    return p;
}

// Rounds or truncates an integer to 10^-places (places < 0).
int64_t scaleInteger(int64_t n, int64_t places, bool round) {
    // An int64 has at most 19 digits, so scaling to 10^19 or coarser returns 0 without forming
    // that power.
    if (places <= -19) {
        return 0;
    }
    const int64_t p = powerOfTen(-places);
    const int64_t q = n / p;
    const int64_t r = n % p;
    int64_t result = q;
    // Division truncates towards zero, so q is the truncated result. Rounding adds one unit away
    // from zero when |r| is at least half of p. For n = -1250 and places = -2: p = 100, q = -12, r
    // = -50, and 100 >= 100 gives -1300. Truncating gives -1200.
    if (round && (r >= 0 ? r : -r) * 2 >= p) {
        result += n < 0 ? -1 : 1;
    }
    return result * p;
}

// Places defaults to 0, and an integer with places >= 0 is returned as it is. Reals go through
// Decimal with places clamped to ±400 so it fits an int. NaN and infinities are returned
// unchanged.
void scaleNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool round) {
    const auto n = argNumber(argv[0]);
    const auto places = argc > 1 ? argInteger(argv[1]) : std::optional<int64_t>(0);
    if (!n || !places) {
        sqlite3_result_null(ctx);
        return;
    }
    if (std::holds_alternative<int64_t>(*n)) {
        const int64_t v = std::get<int64_t>(*n);
        resultNumber(ctx, *places >= 0 ? v : scaleInteger(v, *places, round));
        return;
    }
    const double v = std::get<double>(*n);
    if (!std::isfinite(v)) {
        resultNumber(ctx, v);
        return;
    }
    const int p = static_cast<int>(std::clamp<int64_t>(*places, -400, 400));
    const Decimal d = Decimal::fromDouble(v);
    resultNumber(ctx, normalized((round ? d.rounded(p) : d.truncated(p)).toDouble()));
}

void kTruncNum(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    scaleNumber(ctx, argc, argv, false);
}
void kRoundNum(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    scaleNumber(ctx, argc, argv, true);
}

void kDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto a = argNumber(argv[0]);
    const auto b = argNumber(argv[1]);
    if (!a || !b) {
        sqlite3_result_null(ctx);
        return;
    }
    const double divisor = toDouble(*b);
    if (divisor == 0.0) {
        throw Error(kDivisorIsZero, "divisor is equal to zero");
    }
    resultNumber(ctx, normalized(toDouble(*a) / divisor));
}

int fractionDigits(double v) {
    const Decimal d = Decimal::fromDouble(v);
    // Digits past the exponent are fraction digits, never fewer than zero.
    return std::max(0, static_cast<int>(d.digits.size()) - d.exponent);
}

void kMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto a = argNumber(argv[0]);
    const auto b = argNumber(argv[1]);
    if (!a || !b) {
        sqlite3_result_null(ctx);
        return;
    }
    if (std::holds_alternative<int64_t>(*a) && std::holds_alternative<int64_t>(*b)) {
        const int64_t x = std::get<int64_t>(*a);
        const int64_t y = std::get<int64_t>(*b);
        // MOD(x, 0) is x. A divisor of -1 always gives 0 and is kept out of %, where INT64_MIN %
        // -1 would overflow.
        resultNumber(ctx, (y == 0 || y == -1) ? (y == 0 ? x : 0) : x % y);
        return;
    }
    const double x = toDouble(*a);
    const double y = toDouble(*b);
    if (y == 0.0) {
        resultNumber(ctx, normalized(x));
        return;
    }
    // In decimals, as the server computes it: MOD(5.5, 0.1) is 0, not a binary remainder.
    const int places = std::max(fractionDigits(x), fractionDigits(y));
    const double scale = std::pow(10.0, places);
    // For MOD(5.5, 0.1): places = 1, scale = 10, ix = 55, iy = 1, and 55 % 1 = 0. The 9e15 bounds
    // keep both scaled values below 2^53, where doubles hold integers exactly; otherwise fmod is
    // used.
    if (places <= kMaxPlaces && std::fabs(x) * scale < 9e15 && std::fabs(y) * scale < 9e15) {
        const auto ix = static_cast<int64_t>(std::llround(x * scale));
        const auto iy = static_cast<int64_t>(std::llround(y * scale));
        resultNumber(ctx, normalized(Decimal::fromDouble(static_cast<double>(ix % iy) / scale).toDouble()));
        return;
    }
    resultNumber(ctx, normalized(std::fmod(x, y)));
}

[[noreturn]] void precisionExceeded() {
    throw Error(kPrecisionExceeded, "value larger than specified precision allowed for this column");
}

int digitsOf(int64_t n) {
    // Negating as unsigned keeps INT64_MIN defined; zero has no digits, so it fits any precision.
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    int digits = 0;
    for (; magnitude > 0; magnitude /= 10) ++digits;
    return digits;
}

// k_fit_number(value, precision, scale): the value a NUMBER(precision, scale) column stores,
// rounded to its scale; refused when more digits than the precision remain before the point.
void kFitNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // For NUMBER(5, 2), wholeDigits is 3: 1234.5 rounds to scale 2, keeps four digits before the
    // point and is refused. With a negative scale the integer is rounded first. NUMBER(3, -2)
    // allows 5 whole digits, and 123456 becomes 123500, which has 6 and is refused.
    const auto n = argNumber(argv[0]);
    if (!n) {
        sqlite3_result_null(ctx);
        return;
    }
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    const int wholeDigits = precision - scale;
    if (std::holds_alternative<int64_t>(*n)) {
        const int64_t v = scale >= 0 ? std::get<int64_t>(*n) : scaleInteger(std::get<int64_t>(*n), scale, true);
        if (digitsOf(v) > wholeDigits) precisionExceeded();
        sqlite3_result_int64(ctx, v);
        return;
    }
    const double v = std::get<double>(*n);
    if (!std::isfinite(v)) precisionExceeded();
    const Decimal d = Decimal::fromDouble(v).rounded(std::clamp(scale, -400, 400));
    if (!d.isZero() && d.exponent > wholeDigits) precisionExceeded();
    resultNumber(ctx, normalized(d.toDouble()));
}

constexpr FunctionSpec kSpecs[] = {
    {"k_fit_number", 3, &guarded<kFitNumber>, true},
    {"k_to_char", 1, &guarded<kToChar>, true},
    {"k_to_char", 2, &guarded<kToChar>, true},
    {"k_to_number", 1, &guarded<kToNumber>, true},
    {"k_to_number", 2, &guarded<kToNumber>, true},
    {"k_trunc_num", 1, &guarded<kTruncNum>, true},
    {"k_trunc_num", 2, &guarded<kTruncNum>, true},
    {"k_round_num", 1, &guarded<kRoundNum>, true},
    {"k_round_num", 2, &guarded<kRoundNum>, true},
    {"k_div", 2, &guarded<kDiv>, true},
    {"k_mod", 2, &guarded<kMod>, true},
};

}  // namespace

void registerNumberFunctions(sqlite3* db, Connection::Impl* impl) {
    registerSpecs(db, impl, kSpecs, std::size(kSpecs));
}

}  // namespace korva::engine::functions
