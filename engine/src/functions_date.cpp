// Date functions: implicit date-to-text, TO_CHAR of dates, TO_DATE, TRUNC of dates, SYSDATE.
#include "dates.h"
#include "functions_common.h"

namespace korva::engine::functions {
namespace {

// Integers this large are no day counts (year 9999 is day 2958465): TO_DATE(20240131, 'YYYYMMDD').
constexpr int64_t kFirstNonDayNumber = 3000000;

CivilTime sessionNow(sqlite3_context* ctx) {
    return civilFromDays(localNowDays(sessionOf(ctx).clockOffsetSeconds));
}

void kDateText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        double days = 0.0;
        const std::string text = *argText(argv[0]);
        resultText(ctx, parseIsoDate(text, days) ? formatDateMask(days, sessionOf(ctx).dateFormat) : text);
        return;
    }
    resultText(ctx, formatDateMask(sqlite3_value_double(argv[0]), sessionOf(ctx).dateFormat));
}

void kToCharDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto days = argDate(ctx, argv[0]);
    if (!days || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string mask = argc > 1 ? *argText(argv[1]) : sessionOf(ctx).dateFormat;
    resultText(ctx, formatDateMask(*days, mask));
}

void kToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string mask = argc > 1 ? *argText(argv[1]) : sessionOf(ctx).dateFormat;
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_FLOAT || (type == SQLITE_INTEGER && (argc == 1 || sqlite3_value_int64(argv[0]) <
                                                                              kFirstNonDayNumber))) {
        resultDate(ctx, sqlite3_value_double(argv[0]));  // already a date
        return;
    }
    resultDate(ctx, parseDateMask(*argText(argv[0]), mask, sessionNow(ctx)));
}

void kTruncDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto days = argDate(ctx, argv[0]);
    if (!days || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    resultDate(ctx, truncDate(*days, argc > 1 ? *argText(argv[1]) : std::string()));
}

void kSysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultDate(ctx, localNowDays(sessionOf(ctx).clockOffsetSeconds));
}

constexpr FunctionSpec kSpecs[] = {
    {"k_datetext", 1, &guarded<kDateText>, true},
    {"k_to_char_date", 1, &guarded<kToCharDate>, true},
    {"k_to_char_date", 2, &guarded<kToCharDate>, true},
    {"k_to_date", 1, &guarded<kToDate>, true},
    {"k_to_date", 2, &guarded<kToDate>, true},
    {"k_trunc_date", 1, &guarded<kTruncDate>, true},
    {"k_trunc_date", 2, &guarded<kTruncDate>, true},
    {"k_sysdate", 0, &guarded<kSysdate>, false},
};

}  // namespace

void registerDateFunctions(sqlite3* db, Connection::Impl* impl) { registerSpecs(db, impl, kSpecs, std::size(kSpecs)); }

}  // namespace korva::engine::functions
