// Text functions by characters (UTF-8): SUBSTR, UPPER, LOWER, TRIM, LENGTH, INSTR, REPLACE, LPAD, RPAD.
#include <algorithm>
#include <set>

#include "functions_common.h"
#include "utf8.h"

namespace korva::engine::functions {
namespace {

constexpr int64_t kMaxPadLength = 32767;  // the server's longest text

// Position 0 acts as 1, and a negative position counts from the end: for five characters, -2
// starts at 4. A missing length is INT64_MAX. A length below 1, or a start outside 1..n, gives
// NULL.
void kSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto text = argText(argv[0]);
    const auto pos = argInteger(argv[1]);
    const auto len = argc > 2 ? argInteger(argv[2]) : std::optional<int64_t>(INT64_MAX);
    if (!text || !pos || !len || *len < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto offsets = utf8::charOffsets(*text);
    const auto n = static_cast<int64_t>(offsets.size()) - 1;
    const int64_t start = *pos > 0 ? *pos : (*pos == 0 ? 1 : n + *pos + 1);
    if (start < 1 || start > n) {
        sqlite3_result_null(ctx);
        return;
    }
    // Comparing len with the characters left avoids computing start - 1 + INT64_MAX. For 'héllo',
    // start 2 and len 3 give end 4, bytes offsets[1] to offsets[4], 'éll'.
    const int64_t end = (*len >= n - start + 1) ? n : start - 1 + *len;
    const std::size_t from = offsets[static_cast<std::size_t>(start - 1)];
    const std::size_t to = offsets[static_cast<std::size_t>(end)];
    resultText(ctx, std::string_view(*text).substr(from, to - from));
}

void kUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto text = argText(argv[0]);
    resultText(ctx, text ? utf8::toUpper(*text) : std::string());
}

void kLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto text = argText(argv[0]);
    resultText(ctx, text ? utf8::toLower(*text) : std::string());
}

enum class Side { Left = 1, Right = 2, Both = 3 };

// The set defaults to a single space and holds whole UTF-8 characters. Its views point into
// setText, and those of chars into text; both live until the function returns. Trimming every
// character gives NULL.
void trimSet(sqlite3_context* ctx, int argc, sqlite3_value** argv, Side side) {
    const auto text = argText(argv[0]);
    const auto setText = argc > 1 ? argText(argv[1]) : std::optional<std::string>(" ");
    if (!text || !setText) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto setChars = utf8::chars(*setText);
    const std::set<std::string_view> set(setChars.begin(), setChars.end());
    const auto chars = utf8::chars(*text);
    std::size_t first = 0;
    std::size_t last = chars.size();
    if (static_cast<int>(side) & static_cast<int>(Side::Left)) {
        while (first < last && set.count(chars[first]) != 0) {
            ++first;
        }
    }
    if (static_cast<int>(side) & static_cast<int>(Side::Right)) {
        while (last > first && set.count(chars[last - 1]) != 0) {
            --last;
        }
    }
    if (first == last) {
        sqlite3_result_null(ctx);
        return;
    }
    // Byte bounds come from the views' pointers into *text, so multi-byte characters stay whole.
    const std::size_t from = static_cast<std::size_t>(chars[first].data() - text->data());
    const std::size_t to =
        static_cast<std::size_t>(chars[last - 1].data() - text->data()) + chars[last - 1].size();
    resultText(ctx, std::string_view(*text).substr(from, to - from));
}

void kTrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    trimSet(ctx, argc, argv, Side::Both);
}
void kLtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    trimSet(ctx, argc, argv, Side::Left);
}
void kRtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    trimSet(ctx, argc, argv, Side::Right);
}

void kLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto text = argText(argv[0]);
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, static_cast<int64_t>(utf8::length(*text)));
}

// Character position (1-based) of a byte offset.
int64_t charPosition(const std::vector<std::size_t>& offsets, std::size_t byte) {
    return std::lower_bound(offsets.begin(), offsets.end(), byte) - offsets.begin() + 1;
}

// An occurrence below 1 raises 1428. A start of 0, or one beyond either end, finds nothing and
// gives 0.
void kInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto text = argText(argv[0]);
    const auto sub = argText(argv[1]);
    const auto pos = argc > 2 ? argInteger(argv[2]) : std::optional<int64_t>(1);
    const auto occurrence = argc > 3 ? argInteger(argv[3]) : std::optional<int64_t>(1);
    if (!text || !sub || !pos || !occurrence) {
        sqlite3_result_null(ctx);
        return;
    }
    if (*occurrence < 1) {
        throw Error(1428, "argument '" + std::to_string(*occurrence) + "' is out of range");
    }
    const auto offsets = utf8::charOffsets(*text);
    const auto n = static_cast<int64_t>(offsets.size()) - 1;
    const std::string_view hay(*text);
    int64_t found = 0;
    if (*pos > 0 && *pos <= n) {
        std::size_t from = offsets[static_cast<std::size_t>(*pos - 1)];
        for (int64_t k = 0; k < *occurrence; ++k) {
            const auto at = hay.find(*sub, from);
            if (at == std::string_view::npos) {
                found = 0;
                break;
            }
            found = charPosition(offsets, at);
            // The next search begins one character after the start of the match, so overlapping
            // matches count: 'aaa' with 'aa' and occurrence 2 gives 2.
            from = at + utf8::charLength(hay, at);
        }
    } else if (*pos < 0 && -*pos <= n) {
        // Backwards: the match must start at or before the position counted from the end.
        std::size_t from = offsets[static_cast<std::size_t>(n + *pos)];
        for (int64_t k = 0; k < *occurrence; ++k) {
            // Position -1 starts the search at the last character's first byte, and rfind accepts
            // matches starting at or before from.
            const auto at = hay.rfind(*sub, from);
            if (at == std::string_view::npos) {
                found = 0;
                break;
            }
            found = charPosition(offsets, at);
            // No match can start before byte 0, so a further requested occurrence means none.
            if (at == 0) {
                if (k + 1 < *occurrence) {
                    found = 0;
                }
                break;
            }
            from = at - 1;
        }
    }
    sqlite3_result_int64(ctx, found);
}

// A missing or NULL replacement deletes each match, and an absent search returns the text
// unchanged. Since '' reads as absent, find is never given an empty pattern, which would match at
// every position.
void kReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto text = argText(argv[0]);
    const auto search = argText(argv[1]);
    const auto replacement = argc > 2 ? argText(argv[2]) : std::nullopt;
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!search) {
        resultText(ctx, *text);
        return;
    }
    std::string out;
    std::size_t from = 0;
    for (auto at = text->find(*search); at != std::string::npos; at = text->find(*search, from)) {
        out.append(*text, from, at - from);
        out += replacement.value_or("");
        from = at + search->size();
    }
    out.append(*text, from);
    resultText(ctx, out);
}

// Width counts characters and is capped at kMaxPadLength. Longer text is cut to width characters,
// so LPAD('hello', 3) gives 'hel'. Otherwise the pad characters repeat: 'x' left-padded to 5 with
// 'ab' gives 'ababx'. padText is never empty here, because '' reads as absent.
void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
    const auto text = argText(argv[0]);
    const auto width = argInteger(argv[1]);
    const auto padText = argc > 2 ? argText(argv[2]) : std::optional<std::string>(" ");
    if (!text || !width || !padText || *width < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto target = static_cast<std::size_t>(std::min(*width, kMaxPadLength));
    const auto offsets = utf8::charOffsets(*text);
    const std::size_t n = offsets.size() - 1;
    if (n >= target) {
        resultText(ctx, std::string_view(*text).substr(0, offsets[target]));
        return;
    }
    const auto padChars = utf8::chars(*padText);
    std::string filler;
    for (std::size_t i = 0; i < target - n; ++i) {
        filler += padChars[i % padChars.size()];
    }
    resultText(ctx, left ? filler + *text : *text + filler);
}

void kLpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    pad(ctx, argc, argv, true);
}
void kRpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    pad(ctx, argc, argv, false);
}

// k_fit_text(value, bytes, column): the value unchanged when its text fits a VARCHAR2(bytes) or
// CHAR(bytes) column; the column is named in the refusal as "SCHEMA"."TABLE"."COLUMN".
void kFitText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto text = argText(argv[0]);
    const int64_t maximum = sqlite3_value_int64(argv[1]);
    if (text && static_cast<int64_t>(text->size()) > maximum) {
        const auto column = argText(argv[2]);
        throw Error(kValueTooLarge, "value too large for column " + column.value_or("") + " (actual: " +
                                        std::to_string(text->size()) + ", maximum: " + std::to_string(maximum) +
                                        ")");
    }
    sqlite3_result_value(ctx, argv[0]);
}

constexpr FunctionSpec kSpecs[] = {
    {"k_fit_text", 3, &guarded<kFitText>, true},
    {"k_substr", 2, &guarded<kSubstr>, true},   {"k_substr", 3, &guarded<kSubstr>, true},
    {"k_upper", 1, &guarded<kUpper>, true},     {"k_lower", 1, &guarded<kLower>, true},
    {"k_trim", 1, &guarded<kTrim>, true},       {"k_trim", 2, &guarded<kTrim>, true},
    {"k_ltrim", 1, &guarded<kLtrim>, true},     {"k_ltrim", 2, &guarded<kLtrim>, true},
    {"k_rtrim", 1, &guarded<kRtrim>, true},     {"k_rtrim", 2, &guarded<kRtrim>, true},
    {"k_length", 1, &guarded<kLength>, true},   {"k_instr", 2, &guarded<kInstr>, true},
    {"k_instr", 3, &guarded<kInstr>, true},     {"k_instr", 4, &guarded<kInstr>, true},
    {"k_replace", 2, &guarded<kReplace>, true}, {"k_replace", 3, &guarded<kReplace>, true},
    {"k_lpad", 2, &guarded<kLpad>, true},       {"k_lpad", 3, &guarded<kLpad>, true},
    {"k_rpad", 2, &guarded<kRpad>, true},       {"k_rpad", 3, &guarded<kRpad>, true},
};

}  // namespace

void registerTextFunctions(sqlite3* db, Connection::Impl* impl) {
    registerSpecs(db, impl, kSpecs, std::size(kSpecs));
}

}  // namespace korva::engine::functions
