// The k_* functions: argument and result helpers, registration, k_concat and k_call.
#include <algorithm>
#include <cmath>

#include "dates.h"
#include "functions_common.h"
#include "korva/engine/routines.h"

namespace korva::engine {
namespace functions {
namespace {

// Connects SQLite's function interface to the engine's values and registers the k_* functions. The
// arg* helpers read a sqlite3_value as optional text, number, whole number or date, with NULL and
// the empty text both read as absent. The result* helpers write back and turn empty text into
// NULL. Every registered callback is wrapped by guarded, so an exception is kept in the
// connection's pendingError and SQLite sees only an error result. kCall finds a routine by name in
// RoutineRegistry and runs its body.
[[noreturn]] void invalidNumber() {
    throw Error(kInvalidNumber, "invalid number");
}

// sqlite3_value_text is called before sqlite3_value_bytes, so the count is that of the UTF-8 text
// just produced; a null pointer gives an empty view into nothing.
std::string_view valueText(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p != nullptr ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v)))
                        : std::string_view();
}

// Absent arguments add nothing, and numbers are joined as argText prints them, so k_concat('a',
// NULL, 7) gives 'a7'. All-absent input ends as empty text, which resultText turns into NULL.
void kConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string out;
    for (int i = 0; i < argc; ++i) {
        if (const auto text = argText(argv[i])) {
            out += *text;
        }
    }
    resultText(ctx, out);
}

void kCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1) {
        throw Error(kRoutineNotFound, "PLS-00201: a routine call needs the routine's name");
    }
    const auto name = argText(argv[0]);
    const Routine* routine = name ? RoutineRegistry::instance().find(*name) : nullptr;
    if (routine == nullptr) {
        throw Error(kRoutineNotFound, "PLS-00201: identifier '" + name.value_or("") + "' must be declared");
    }
    const int n = argc - 1;
    // n leaves out the name, and a negative maxArgs means no upper bound. With minArgs 1 and
    // maxArgs 2, k_call('r', 1, 2, 3) has n = 3 and is refused.
    if (n < routine->minArgs || (routine->maxArgs >= 0 && n > routine->maxArgs)) {
        throw Error(kRoutineNotFound,
                    "PLS-00306: wrong number or types of arguments in call to '" + *name + "'");
    }
    std::vector<Value> args;
    args.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i < argc; ++i) {
        // Integers and reals stay numbers, and NULL becomes a default Value, which resultValue
        // writes back as NULL. Anything else, blobs included, is copied as text bytes.
        switch (sqlite3_value_type(argv[i])) {
            case SQLITE_INTEGER:
                args.emplace_back(static_cast<int64_t>(sqlite3_value_int64(argv[i])));
                break;
            case SQLITE_FLOAT:
                args.emplace_back(sqlite3_value_double(argv[i]));
                break;
            case SQLITE_NULL:
                args.emplace_back();
                break;
            default:
                args.emplace_back(std::string(valueText(argv[i])));
                break;
        }
    }
    const RoutineBody body = routine->body;  // a copy: the routine may be replaced meanwhile
    resultValue(ctx, body ? body(implOf(ctx).owner, args) : Value{});
}

// -1 lets SQLite pass any number of arguments; k_call is not deterministic because its result
// depends on the registry.
constexpr FunctionSpec kSpecs[] = {
    {"k_concat", -1, &guarded<kConcat>, true},
    {"k_call", -1, &guarded<kCall>, false},
};

}  // namespace

Connection::Impl& implOf(sqlite3_context* ctx) {
    return *static_cast<Connection::Impl*>(sqlite3_user_data(ctx));
}

Session& sessionOf(sqlite3_context* ctx) {
    return implOf(ctx).owner.session();
}

bool isNull(sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// Integers print with std::to_string and reals with formatNumber, so 42 becomes "42"; text or
// blobs of zero bytes read as absent.
std::optional<std::string> argText(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return formatNumber(sqlite3_value_double(v));
        default: {
            const std::string_view text = valueText(v);
            if (text.empty()) {
                return std::nullopt;
            }
            return std::string(text);
        }
    }
}

// Integer storage stays an int64 alternative and real storage a double. Text goes through
// parseNumber, and a failure raises kInvalidNumber rather than reading as absent.
std::optional<Number> argNumber(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        default: {
            const std::string_view text = valueText(v);
            if (text.empty()) {
                return std::nullopt;
            }
            if (auto n = parseNumber(text)) {
                return n;
            }
            invalidNumber();
        }
    }
}

std::optional<int64_t> argInteger(sqlite3_value* v) {
    const auto n = argNumber(v);
    if (!n) {
        return std::nullopt;
    }
    if (std::holds_alternative<int64_t>(*n)) {
        return std::get<int64_t>(*n);
    }
    const double d = std::trunc(std::get<double>(*n));
    if (!std::isfinite(d)) {
        invalidNumber();
    }
    return static_cast<int64_t>(std::clamp(d, -9.2e18, 9.2e18));
}

// Numbers are day counts as they stand. Text is tried as an ISO date first, then with the
// session's date mask and the session's local time.
std::optional<double> argDate(sqlite3_context* ctx, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        default: {
            const std::string text(valueText(v));
            if (text.empty()) {
                return std::nullopt;
            }
            double days = 0.0;
            if (parseIsoDate(text, days)) {
                return days;
            }
            const Session& session = sessionOf(ctx);
            return implOf(ctx).sessionDateMask().parse(
                text, civilFromDays(localNowDays(session.clockOffsetSeconds)));
        }
    }
}

void resultText(sqlite3_context* ctx, std::string_view text) {
    if (text.empty()) {
        sqlite3_result_null(ctx);
    } else {
        sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

void resultNumber(sqlite3_context* ctx, const Number& n) {
    if (std::holds_alternative<int64_t>(n)) {
        sqlite3_result_int64(ctx, std::get<int64_t>(n));
    } else {
        sqlite3_result_double(ctx, std::get<double>(n));
    }
}

void resultDate(sqlite3_context* ctx, double days) {
    sqlite3_result_double(ctx, roundToSecond(days));
}

void resultValue(sqlite3_context* ctx, const Value& v) {
    if (v.isInteger()) {
        sqlite3_result_int64(ctx, v.integer());
    } else if (v.isReal()) {
        sqlite3_result_double(ctx, v.real());
    } else if (v.isDate()) {
        resultDate(ctx, v.date().days);
    } else if (v.isText()) {
        resultText(ctx, v.text());
    } else {
        sqlite3_result_null(ctx);
    }
}

// The exception object is kept in pendingError for the connection, while SQLite gets only its
// message, read up to the terminating zero because of -1.
void guard(Function f, sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        f(ctx, argc, argv);
    } catch (const std::exception& e) {
        implOf(ctx).pendingError = std::current_exception();
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        implOf(ctx).pendingError = std::current_exception();
        sqlite3_result_error(ctx, "unknown failure in a SQL function", -1);
    }
}

void registerSpecs(sqlite3* db, Connection::Impl* impl, const FunctionSpec* specs, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const FunctionSpec& s = specs[i];
        // SQLite keys each function by name and argument count, so one name may be registered once
        // per count.
        const int flags = SQLITE_UTF8 | (s.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, s.name, s.argCount, flags, impl, s.function, nullptr, nullptr,
                                   nullptr);
    }
}

}  // namespace functions

void registerSqliteFunctions(sqlite3* db, Connection::Impl* impl) {
    functions::registerSpecs(db, impl, functions::kSpecs, std::size(functions::kSpecs));
    functions::registerTextFunctions(db, impl);
    functions::registerNumberFunctions(db, impl);
    functions::registerDateFunctions(db, impl);
}

}  // namespace korva::engine
