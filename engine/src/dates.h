#pragma once
// Dates as the server handles them: days since 1899-12-30 with the time of day as the
// fraction, to the second. Date masks (TO_CHAR, TO_DATE, TRUNC) with the English names.
#include <string>
#include <string_view>
#include <vector>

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

enum class DateElement {
    Literal,
    Quoted,
    Year4,
    Year3,
    Year2,
    Year1,
    RoundYear4,
    RoundYear2,
    Month,
    MonthAbbrev,
    MonthName,
    Day,
    DayOfYear,
    DayAbbrev,
    DayName,
    DayOfWeek,
    Hour24,
    Hour12,
    Minute,
    Second,
    SecondOfDay,
    Meridian,
    MeridianDots,
    Julian,
    Quarter,
    WeekOfYear,
    IsoWeek,
    WeekOfMonth,
    FillMode,
    ExactMode
};

struct DateToken {
    DateElement element = DateElement::Literal;
    std::string text;  // literal or quoted text; for names, the element as written (for its case)
};

// A date mask read once and applied to many values. Throws Error(1821) on an element it does
// not know.
class DateMask {
public:
    explicit DateMask(std::string_view mask);
    const std::string& text() const { return text_; }
    std::string format(double days) const;
    // Missing year and month default to now's, a missing day to 1. Throws Error 1861 when the
    // text does not fit the mask, or the range error of a field.
    double parse(std::string_view text, const CivilTime& now) const;

private:
    std::string text_;
    std::vector<DateToken> tokens_;
};

// TO_CHAR(date, mask). Throws Error(1821) on an element it does not know.
std::string formatDateMask(double days, std::string_view mask);
// TO_DATE(text, mask). Missing year and month default to now's, a missing day to 1.
// Throws Error 1861 when the text does not fit the mask, or the range error of a field.
double parseDateMask(std::string_view text, std::string_view mask, const CivilTime& now);
// TRUNC(date, unit): DD (default), MM, YYYY, Q, HH, MI, D/DY/DAY, IW, WW, W.
double truncDate(double days, std::string_view unit);

}  // namespace korva::engine
