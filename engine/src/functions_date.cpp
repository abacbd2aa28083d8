// Date functions: implicit date-to-text, TO_CHAR of dates, TO_DATE, TRUNC of dates, SYSDATE.
#include <cmath>

#include "dates.h"
#include "functions_common.h"

namespace korva::engine::functions {
namespace {

// Integers this large are no day counts (year 9999 is day 2958465): TO_DATE(20240131, 'YYYYMMDD').
constexpr int64_t kFirstNonDayNumber = 3000000;

CivilTime sessionNow(sqlite3_context* ctx) {
    return civilFromDays(localNowDays(sessionOf(ctx).clockOffsetSeconds));
}

// Applies the mask given as argument `index` (or the session's format when there is none).
// Masks are read once per connection: a statement runs with the same few masks again and again.
template <typename Use>
auto withMask(sqlite3_context* ctx, int argc, sqlite3_value** argv, int index, Use use) {
    if (index >= argc) {
        return use(implOf(ctx).sessionDateMask());
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[index]));
    const std::string_view text(p != nullptr ? p : "",
                                static_cast<std::size_t>(sqlite3_value_bytes(argv[index])));
    return use(implOf(ctx).dateMask(text));
}

void kDateText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        double days = 0.0;
        const std::string text = *argText(argv[0]);
        resultText(ctx, parseIsoDate(text, days) ? implOf(ctx).sessionDateMask().format(days) : text);
        return;
    }
    resultText(ctx, implOf(ctx).sessionDateMask().format(sqlite3_value_double(argv[0])));
}

void kToCharDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto days = argDate(ctx, argv[0]);
    if (!days || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, withMask(ctx, argc, argv, 1, [&](const DateMask& mask) { return mask.format(*days); }));
}

void kToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_FLOAT ||
        (type == SQLITE_INTEGER && (argc == 1 || sqlite3_value_int64(argv[0]) < kFirstNonDayNumber))) {
        resultDate(ctx, sqlite3_value_double(argv[0]));  // already a date
        return;
    }
    const std::string text = *argText(argv[0]);
    const CivilTime now = sessionNow(ctx);
    resultDate(ctx,
               withMask(ctx, argc, argv, 1, [&](const DateMask& mask) { return mask.parse(text, now); }));
}

void kTruncDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto days = argDate(ctx, argv[0]);
    if (!days || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    resultDate(ctx, truncDate(*days, argc > 1 ? *argText(argv[1]) : std::string()));
}

// Date arithmetic to the second: REAL days lose the last bits of a second near day 45000, so
// that "d + 1/24/60/60 = next second" would not hold with plain + and -.
void kDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto days = argDate(ctx, argv[0]);
    const auto n = argNumber(argv[1]);
    if (!days || !n) {
        sqlite3_result_null(ctx);
        return;
    }
    resultDate(ctx, *days + toDouble(*n));
}

void kDateSub(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto days = argDate(ctx, argv[0]);
    const auto n = argNumber(argv[1]);
    if (!days || !n) {
        sqlite3_result_null(ctx);
        return;
    }
    resultDate(ctx, *days - toDouble(*n));
}

void kDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto a = argDate(ctx, argv[0]);
    const auto b = argDate(ctx, argv[1]);
    if (!a || !b) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto seconds = std::llround(*a * 86400.0) - std::llround(*b * 86400.0);
    resultNumber(ctx, normalized(static_cast<double>(seconds) / 86400.0));
}

void kSysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultDate(ctx, localNowDays(sessionOf(ctx).clockOffsetSeconds));
}

constexpr FunctionSpec kSpecs[] = {
    {"k_datetext", 1, &guarded<kDateText>, true},       {"k_to_char_date", 1, &guarded<kToCharDate>, true},
    {"k_to_char_date", 2, &guarded<kToCharDate>, true}, {"k_to_date", 1, &guarded<kToDate>, true},
    {"k_to_date", 2, &guarded<kToDate>, true},          {"k_trunc_date", 1, &guarded<kTruncDate>, true},
    {"k_trunc_date", 2, &guarded<kTruncDate>, true},    {"k_sysdate", 0, &guarded<kSysdate>, false},
    {"k_date_add", 2, &guarded<kDateAdd>, true},        {"k_date_sub", 2, &guarded<kDateSub>, true},
    {"k_date_diff", 2, &guarded<kDateDiff>, true},
};

}  // namespace

void registerDateFunctions(sqlite3* db, Connection::Impl* impl) {
    registerSpecs(db, impl, kSpecs, std::size(kSpecs));
}

}  // namespace korva::engine::functions
