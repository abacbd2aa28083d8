// A mask and a value as a statement may give them to TO_CHAR, TO_DATE, TO_NUMBER and TRUNC:
// every pair ends in a result or a korva::engine::Error, never in a crash or undefined
// behaviour, whatever the date (the value read as a number of days, SYSDATE + 1e300 included).
//
// Input: the mask, a 0x1F byte, the value text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dates.h"
#include "korva/engine/error.h"
#include "number_format.h"

namespace {

using korva::engine::Error;

void check(bool ok) {
    if (!ok)
        std::abort();
}

template <class F>
void orError(F&& f) {
    try {
        f();
    } catch (const Error&) {
    }
}

void dates(std::string_view mask, std::string_view value, double days) {
    const korva::engine::CivilTime now{2026, 12, 15, 9, 30, 0};
    orError([&] {
        const korva::engine::DateMask parsed(mask);
        (void)parsed.format(days);
        // Only a date of the server's range (4712 BC to 9999) is taken apart.
        check(days > -2415021.0 && days < 2958466.0);
        (void)parsed.format(45000.5);
        const double read = parsed.parse(value, now);
        check(std::isfinite(read));
    });
    orError([&] { (void)korva::engine::truncDate(days, mask); });
    orError([&] { (void)korva::engine::formatDateMask(-693593.0, mask); });
}

void numbers(std::string_view mask, std::string_view value, double number) {
    for (std::string_view separators : {std::string_view(".,"), std::string_view(",.")}) {
        (void)korva::engine::formatNumberMask(number, mask, separators);
        (void)korva::engine::formatNumberMask(-0.5, mask, separators);
        if (const auto read = korva::engine::parseNumberMask(value, mask, separators)) {
            check(std::isfinite(korva::engine::toDouble(*read)));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\x1f');
    const std::string_view mask = input.substr(0, cut);
    const std::string_view value = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    double number = 1234.5;
    if (const auto parsed = korva::engine::parseNumber(value))
        number = korva::engine::toDouble(*parsed);
    orError([&] { dates(mask, value, number); });
    orError([&] { numbers(mask, value, number); });
    return 0;
}
