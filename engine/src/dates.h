#pragma once
// Dates as the server handles them: days since 1899-12-30 with the time of day as the
// fraction, to the second. Date masks (TO_CHAR, TO_DATE, TRUNC) with the English names.
#include <string>
#include <string_view>

namespace korva::engine {

struct CivilTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

double roundToSecond(double days);
CivilTime civilFromDays(double days);
double daysFromCivilTime(const CivilTime& t);
int daysInMonth(int year, int month);
// 0 = Sunday ... 6 = Saturday.
int dayOfWeek(double days);

// The local clock plus an offset, to the second.
double localNowDays(double offsetSeconds);

// TO_CHAR(date, mask). Throws Error(1821) on an element it does not know.
std::string formatDateMask(double days, std::string_view mask);
// TO_DATE(text, mask). Missing year and month default to now's, a missing day to 1.
// Throws Error 1861 when the text does not fit the mask, or the range error of a field.
double parseDateMask(std::string_view text, std::string_view mask, const CivilTime& now);
// TRUNC(date, unit): DD (default), MM, YYYY, Q, HH, MI, D/DY/DAY, IW, WW, W.
double truncDate(double days, std::string_view unit);

}  // namespace korva::engine
