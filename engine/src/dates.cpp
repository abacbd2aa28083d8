/*
 * Converts the engine's date value to and from calendar fields and applies date masks to it; the
 * value is a double counting days since 1899-12-30, with the time of day as the fraction. Every
 * step that takes a value apart goes through totalSeconds, which refuses values outside the date
 * range and rounds to whole seconds. The seconds are then split into a day number and a second of
 * the day. A DateMask tokenizes its mask once. format walks the tokens against one CivilTime, and
 * parse feeds them through readToken, which pulls fields from a DateReader into ParsedFields
 * before they are defaulted, range-checked and combined.
 */
#include "dates.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "korva/engine/error.h"
#include "korva/engine/value.h"

namespace korva::engine {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kUnixEpochDays = 25569;       // 1970-01-01 in days since 1899-12-30
constexpr int64_t kJulianDayOfEpoch = 2415019;  // Julian day number of 1899-12-30

constexpr std::array<const char*, 12> kMonthNames = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                     "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                     "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
constexpr std::array<const char*, 7> kDayNames = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                                  "THURSDAY", "FRIDAY", "SATURDAY"};
constexpr std::size_t kLongestName = 9;  // SEPTEMBER, WEDNESDAY

int64_t floorDiv(int64_t a, int64_t b) {
    // Rounds the quotient toward negative infinity rather than zero: floorDiv(-1, 86400) gives 0 -
    // 1 = -1, so a second before 1899-12-30 falls on the day before, not on day 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t unixDaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so the leap day is the last day of its year. An era is a 400-year
    // cycle of 146097 days, and 719468 moves the count to 1970-01-01. Tracing 1970-01-01: y
    // becomes 1969, era is 4, yoe is 369, doy is 306 and doe is 135080, so 4 * 146097 + 135080 -
    // 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = floorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of unixDaysFromCivil. z is shifted to count from the March-based origin, then split
// into an era and a day of the era. The day of the era becomes a year of the era by taking out the
// leap days counted so far. The day within that year then becomes a month counted from March.
void civilFromUnixDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so mp values 10 and 11 are January and February, which belong
    // to the following calendar year; hence the year is raised by one for months up to 2.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
}

// The server's dates run from 4712 BC to the end of 9999; arithmetic may leave that range
// (SYSDATE + 1e300), and nothing outside it is a date to take apart.
constexpr double kFirstDay = -2415020.0;  // before 4712 BC, January 1
constexpr double kEndDay = 2958466.0;     // 10000-01-01

[[noreturn]] void yearOutOfRange() {
    throw Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
}

// The range is half-open, so the last second of 9999-12-31 is accepted but 10000-01-01 itself is
// not.
bool inDateRange(double days) {
    return days >= kFirstDay && days < kEndDay;  // false for NaN too
}

// Values outside the date range throw Error 1841, so every caller that takes a value apart refuses
// them. Inside the range, days * 86400 is rounded to the nearest whole second, with halves rounded
// away from zero, so 0.25 gives 21600 (06:00).
int64_t totalSeconds(double days) {
    if (!inDateRange(days)) {
        yearOutOfRange();
    }
    return std::llround(days * static_cast<double>(kSecondsPerDay));
}

// Floors rather than truncates: -0.25 days is -21600 seconds and gives day -1 (1899-12-29 at
// 18:00), where truncation would give day 0.
int64_t dayNumber(double days) {
    return floorDiv(totalSeconds(days), kSecondsPerDay);
}

double fromDayAndSeconds(int64_t dayNum, int64_t seconds) {
    // Day and seconds are added as whole seconds before the single division, so seconds beyond one
    // day simply carry into the next day.
    return static_cast<double>(dayNum * kSecondsPerDay + seconds) / static_cast<double>(kSecondsPerDay);
}

int dayOfYear(const CivilTime& t) {
    // 1-based: January 1 gives 0 + 1 = 1, and December 31 of a leap year gives 366.
    return static_cast<int>(unixDaysFromCivil(t.year, t.month, t.day) - unixDaysFromCivil(t.year, 1, 1)) + 1;
}

bool isLeap(int y) {
    // Gregorian rule: 1900 is not a leap year and 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// --- mask elements ---

using Element = DateElement;
using Token = DateToken;

struct ElementName {
    const char* name;
    Element element;
};

// Searched in this order, and the first match wins, so each name must come before any shorter name
// that is its prefix: DDD precedes DD and D, HH24 precedes HH, and SSSSS precedes SS. A mask
// written MONDAY therefore reads as MON followed by DAY.
constexpr ElementName kElements[] = {
    {"SYYYY", Element::Year4},       {"YYYY", Element::Year4},
    {"YYY", Element::Year3},         {"YY", Element::Year2},
    {"Y", Element::Year1},           {"RRRR", Element::RoundYear4},
    {"RR", Element::RoundYear2},     {"MONTH", Element::MonthName},
    {"MON", Element::MonthAbbrev},   {"MM", Element::Month},
    {"MI", Element::Minute},         {"DAY", Element::DayName},
    {"DDD", Element::DayOfYear},     {"DD", Element::Day},
    {"DY", Element::DayAbbrev},      {"D", Element::DayOfWeek},
    {"HH24", Element::Hour24},       {"HH12", Element::Hour12},
    {"HH", Element::Hour12},         {"SSSSS", Element::SecondOfDay},
    {"SS", Element::Second},         {"A.M.", Element::MeridianDots},
    {"P.M.", Element::MeridianDots}, {"AM", Element::Meridian},
    {"PM", Element::Meridian},       {"FM", Element::FillMode},
    {"FX", Element::ExactMode},      {"J", Element::Julian},
    {"Q", Element::Quarter},         {"WW", Element::WeekOfYear},
    {"IW", Element::IsoWeek},        {"W", Element::WeekOfMonth},
};

char upperChar(char c) {
    // ASCII only; every other byte passes unchanged, so case-blind matching covers English letters
    // alone.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns false instead of reading past the end when fewer than word.size() characters remain
// after pos.
bool matchesNoCase(std::string_view s, std::size_t pos, std::string_view word) {
    if (pos + word.size() > s.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (upperChar(s[pos + i]) != upperChar(word[i])) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void unknownFormat(std::string_view mask) {
    throw Error(1821, "date format not recognized: " + std::string(mask));
}

// Quoted text becomes one token without its quotes, and an unclosed quote rejects the whole mask.
// A letter that starts no known element also rejects it with Error 1821. Every other character,
// such as '-', '/' or a blank, becomes a one-character Literal. Matching ignores case, but each
// token keeps its text as written for styled.
std::vector<Token> tokenize(std::string_view mask) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (pos < mask.size()) {
        const char c = mask[pos];
        if (c == '"') {
            const auto end = mask.find('"', pos + 1);
            if (end == std::string_view::npos) {
                unknownFormat(mask);
            }
            tokens.push_back({Element::Quoted, std::string(mask.substr(pos + 1, end - pos - 1))});
            pos = end + 1;
            continue;
        }
        bool matched = false;
        for (const auto& e : kElements) {
            const std::string_view name(e.name);
            if (matchesNoCase(mask, pos, name)) {
                tokens.push_back({e.element, std::string(mask.substr(pos, name.size()))});
                pos += name.size();
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        if (isAsciiLetter(c)) {
            unknownFormat(mask);
        }
        tokens.push_back({Element::Literal, std::string(1, c)});
        ++pos;
    }
    return tokens;
}

// Names follow the letter case of the element as written: "MON" -> JAN, "Mon" -> Jan, "mon" -> jan.
std::string styled(std::string_view name, std::string_view written) {
    // Case comes from the first two letters as written. A lower first letter lowers the whole
    // name, a lower second letter lowers all but the first, and otherwise the name stays upper
    // case. So "Month" gives "January" and "mONTH" gives "january".
    std::string out(name);
    const bool firstLower = !written.empty() && written[0] >= 'a' && written[0] <= 'z';
    const bool secondLower = written.size() > 1 && written[1] >= 'a' && written[1] <= 'z';
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool lower = firstLower || (i > 0 && secondLower);
        if (lower && out[i] >= 'A' && out[i] <= 'Z') {
            out[i] = static_cast<char>(out[i] + 0x20);
        }
    }
    return out;
}

// Fill mode drops the leading zeros: (5, 2, false) gives "05" and (5, 2, true) gives "5". A
// negative value keeps its sign in front of the zeros, so -5 with width 4 gives "-0005".
std::string padNumber(int64_t value, int width, bool fill) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (!fill && static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return (value < 0 ? "-" : "") + digits;
}

// Zero-pads first and then keeps only the last count digits, whatever the fill mode: 2024 with
// count 2 gives "24", and 5 with count 3 gives "005".
std::string lastDigits(int year, int count) {
    std::string digits = std::to_string(year);
    if (static_cast<int>(digits.size()) < count) {
        digits.insert(0, static_cast<std::size_t>(count) - digits.size(), '0');
    }
    return digits.substr(digits.size() - static_cast<std::size_t>(count));
}

// Outside fill mode a name is blank-padded to nine characters, the longest name, so "MAY" is
// followed by six blanks and later columns line up.
std::string padName(std::string name, bool fill) {
    if (!fill && name.size() < kLongestName) {
        name.append(kLongestName - name.size(), ' ');
    }
    return name;
}

// Finds the Thursday of the Monday-based week that holds the day; that Thursday's day of year
// gives the week number. Example: 2021-01-01 is a Friday, so weekdayFromMonday is 4 and the
// Thursday is 2020-12-31, day 366, giving (366 - 1) / 7 + 1 = 53. Only the week is returned, not
// the year it belongs to.
int isoWeek(double days) {
    const int64_t dn = dayNumber(days);
    const int weekdayFromMonday = (dayOfWeek(days) + 6) % 7;
    const int64_t thursday = dn - weekdayFromMonday + 3;
    const CivilTime t = civilFromDays(static_cast<double>(thursday));
    return (dayOfYear(t) - 1) / 7 + 1;
}

// --- parsing ---

struct ParsedFields {
    // Optional fields tell a field absent from the text apart from one given as zero, so parse can
    // default the absent ones. Hour, minute and second default to 0 directly.
    std::optional<int> year, month, day, dayOfYear, julian, secondOfDay;
    int hour = 0, minute = 0, second = 0;
    // Set by HH, HH12 or an AM/PM element. pm stays empty when no meridian was read, and parse
    // then counts the hour as AM.
    bool twelveHour = false;
    std::optional<bool> pm;
    // Digits actually read for the year, and which element read them; resolveYear uses both.
    int yearDigits = 4;
    Element yearElement = Element::Year4;
};

[[noreturn]] void mismatch() {
    throw Error(kDateFormat, "literal does not match format string");
}

// Reads a date text left to right for readToken from one position. The number, name and word
// readers skip blanks before reading; readSeparator does not.
class DateReader {
public:
    explicit DateReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    void skipBlanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ') {
            ++pos_;
        }
    }
    // Consumes trailing blanks as it checks, so both parse's loop and its final check treat blanks
    // at the end as no text.
    bool restIsBlank() {
        skipBlanks();
        return atEnd();
    }

    // Reads at most maxDigits digits and stops early at the first non-digit, so the mask DD-MM
    // reads the text "7-4" as 7 and then 4. If no digit is read at all, it throws the mismatch
    // error.
    int readNumber(int maxDigits, int* digitsRead = nullptr) {
        skipBlanks();
        int value = 0;
        int count = 0;
        while (count < maxDigits && pos_ < text_.size() && isDigit(text_[pos_])) {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
            ++count;
        }
        if (count == 0) {
            mismatch();
        }
        if (digitsRead != nullptr) {
            *digitsRead = count;
        }
        return value;
    }

    // Index of the first name matched (full names first, then the first three letters).
    template <std::size_t N>
    std::optional<int> readName(const std::array<const char*, N>& names) {
        // Full names are tried for every entry before any abbreviation, so "JUNE" is read whole.
        // Trying "JUN" first would stop after three letters and leave the "E" unread. The index
        // returned is 0-based.
        skipBlanks();
        for (std::size_t i = 0; i < N; ++i) {
            if (matchesNoCase(text_, pos_, names[i])) {
                pos_ += std::string_view(names[i]).size();
                return static_cast<int>(i);
            }
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (matchesNoCase(text_, pos_, std::string_view(names[i]).substr(0, 3))) {
                pos_ += 3;
                return static_cast<int>(i);
            }
        }
        return std::nullopt;
    }

    // When nothing matches, only the leading blanks are consumed, so the caller can try another
    // word at the same place.
    bool readWord(std::string_view word) {
        skipBlanks();
        if (matchesNoCase(text_, pos_, word)) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    // A separator of the mask matches itself or any run of punctuation and blanks.
    void readSeparator(char c) {
        // A letter or digit in the mask must match exactly. Any other mask character matches
        // itself, or else a run of non-alphanumeric characters of any length, including none. So
        // "YYYY-MM-DD" accepts "2024/01/15" and also "20240115", because YYYY stops after four
        // digits.
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return;
        }
        if (isAsciiLetter(c) || isDigit(c)) {
            mismatch();
        }
        while (pos_ < text_.size() && !isAsciiLetter(text_[pos_]) && !isDigit(text_[pos_])) {
            ++pos_;
        }
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Stores each element's value in f. Weekday, quarter and week elements are read only to move past
// their text; their values are dropped, so they cannot contradict the date. FM and FX read
// nothing.
void readToken(const Token& token, DateReader& in, ParsedFields& f) {
    int digits = 0;
    switch (token.element) {
        case Element::Literal:
            in.readSeparator(token.text[0]);
            break;
        case Element::Quoted:
            if (!in.readWord(token.text)) {
                mismatch();
            }
            break;
        case Element::Year4:
        case Element::Year3:
        case Element::Year2:
        case Element::Year1:
        case Element::RoundYear4:
        case Element::RoundYear2: {
            // SYYYY, YYYY, RRRR and RR all read up to four digits, so RR also accepts a full year;
            // yearDigits then tells resolveYear whether the year was written in full.
            const int maxDigits = token.element == Element::Year3   ? 3
                                  : token.element == Element::Year2 ? 2
                                  : token.element == Element::Year1 ? 1
                                                                    : 4;
            f.year = in.readNumber(maxDigits, &digits);
            f.yearDigits = digits;
            f.yearElement = token.element;
            break;
        }
        case Element::Month:
            f.month = in.readNumber(2);
            break;
        case Element::MonthAbbrev:
        case Element::MonthName: {
            const auto m = in.readName(kMonthNames);
            if (!m) {
                throw Error(1843, "not a valid month");
            }
            // readName's index is 0-based, so January, at index 0, becomes month 1.
            f.month = *m + 1;
            break;
        }
        case Element::Day:
            f.day = in.readNumber(2);
            break;
        case Element::DayOfYear:
            f.dayOfYear = in.readNumber(3);
            break;
        case Element::DayAbbrev:
        case Element::DayName:
            if (!in.readName(kDayNames)) {
                throw Error(1846, "not a valid day of the week");
            }
            break;
        case Element::DayOfWeek:
        case Element::Quarter:
            in.readNumber(1);
            break;
        case Element::WeekOfYear:
        case Element::IsoWeek:
        case Element::WeekOfMonth:
            in.readNumber(2);
            break;
        case Element::Hour24:
            f.hour = in.readNumber(2);
            break;
        case Element::Hour12:
            // The range is checked in parse, because an AM/PM element may come after the hour in
            // the mask.
            f.hour = in.readNumber(2);
            f.twelveHour = true;
            break;
        case Element::Minute:
            f.minute = in.readNumber(2);
            break;
        case Element::Second:
            f.second = in.readNumber(2);
            break;
        case Element::SecondOfDay:
            f.secondOfDay = in.readNumber(5);
            break;
        case Element::Meridian:
        case Element::MeridianDots:
            // Either spelling is accepted for either element. "AM" is tried first, and the text
            // "A.M." fails that try because its second character is a dot.
            if (in.readWord("AM") || in.readWord("A.M.")) {
                f.pm = false;
            } else if (in.readWord("PM") || in.readWord("P.M.")) {
                f.pm = true;
            } else {
                throw Error(1855, "AM/A.M. or PM/P.M. required");
            }
            f.twelveHour = true;
            break;
        case Element::Julian:
            f.julian = in.readNumber(7);
            break;
        case Element::FillMode:
        case Element::ExactMode:
            break;
    }
}

// With no year in the text, the current year is used. Y, YY and YYY replace the last one, two or
// three digits of the current year, so with now in 2024, YY and 5 give 2005. Every other element
// uses the number as read, so YYYY given 24 is the year 24.
int resolveYear(const ParsedFields& f, const CivilTime& now) {
    if (!f.year) {
        return now.year;
    }
    const int y = *f.year;
    switch (f.yearElement) {
        case Element::Year3:
            return now.year / 1000 * 1000 + y;
        case Element::Year2:
            return now.year / 100 * 100 + y;
        case Element::Year1:
            return now.year / 10 * 10 + y;
        case Element::RoundYear2:
        case Element::RoundYear4: {
            if (f.yearDigits > 2) {
                return y;
            }
            // Two-digit years land in the century that keeps them within 50 years of now.
            const int century = now.year / 100 * 100;
            const int nowTwo = now.year % 100;
            if (nowTwo < 50) {
                // Example: in 2024, 49 gives 2049 and 50 gives 1950; in 2070, 10 gives 2110 and 75
                // gives 2075.
                return y < 50 ? century + y : century - 100 + y;
            }
            return y < 50 ? century + 100 + y : century + y;
        }
        default:
            return y;
    }
}

}  // namespace

double roundToSecond(double days) {
    if (!inDateRange(days)) {
        return days;  // stored and read back as it is; only taking it apart is refused
    }
    // Inside the range the value is snapped to the nearest second, so later reads of it round the
    // same way.
    return static_cast<double>(totalSeconds(days)) / static_cast<double>(kSecondsPerDay);
}

// The floor division keeps sod in 0..86399 for negative values too. For example, 1.75 days is
// 151200 seconds: day 1 (1899-12-31) and 64800 seconds, which is 18:00:00. Subtracting
// kUnixEpochDays rebases the day onto 1970-01-01 for civilFromUnixDays.
CivilTime civilFromDays(double days) {
    const int64_t total = totalSeconds(days);
    const int64_t dn = floorDiv(total, kSecondsPerDay);
    const int64_t sod = total - dn * kSecondsPerDay;
    CivilTime t;
    civilFromUnixDays(dn - kUnixEpochDays, t.year, t.month, t.day);
    t.hour = static_cast<int>(sod / 3600);
    t.minute = static_cast<int>(sod / 60 % 60);
    t.second = static_cast<int>(sod % 60);
    return t;
}

double daysFromCivilTime(const CivilTime& t) {
    return daysFromCivil(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Adding kUnixEpochDays moves the day number from 1970-01-01 to 1899-12-30. Month and day are not
// range-checked here; parse and parseIsoDate check them against daysInMonth first.
double daysFromCivil(int y, int m, int d, int hh, int mi, int ss) {
    const int64_t dn =
        unixDaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + kUnixEpochDays;
    return fromDayAndSeconds(dn, int64_t{hh} * 3600 + int64_t{mi} * 60 + ss);
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1..12 gives 0, so a check of "day > daysInMonth" fails for every day.
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// The extra + 7 before the last modulo keeps the result in 0..6 for days before 1899-12-30, where
// % yields a negative remainder.
int dayOfWeek(double days) {
    const int64_t dn = dayNumber(days);
    return static_cast<int>(((dn + 6) % 7 + 7) % 7);  // 1899-12-30 was a Saturday
}

// The offset is added to the UTC seconds, the sum is floored to a whole second, and it is split in
// the process's local time zone by localtime_r, so the result holds local wall-clock fields.
double localNowDays(double offsetSeconds) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(now).count() + offsetSeconds;
    const auto t = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    localtime_r(&t, &local);
    return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec);
}

// An out-of-range value throws Error 1841 through civilFromDays. Years print with at least four
// digits.
std::string formatIsoDate(double days) {
    const CivilTime t = civilFromDays(days);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

// Accepts YYYY-MM-DD with exact digit counts. It may be followed by a blank or T, then HH:MM, then
// optionally :SS. Any other text, any trailing character or an impossible field returns false
// instead of throwing, and leaves days unchanged. For example, "2024-02-30" fails because
// daysInMonth(2024, 2) is 29.
bool parseIsoDate(const std::string& text, double& days) {
    std::size_t pos = 0;
    const auto number = [&](std::size_t width, int& out) {
        if (pos + width > text.size()) {
            return false;
        }
        out = 0;
        for (std::size_t i = 0; i < width; ++i) {
            if (!isDigit(text[pos + i])) {
                return false;
            }
            out = out * 10 + (text[pos + i] - '0');
        }
        pos += width;
        return true;
    };
    const auto expect = [&](char c) { return pos < text.size() && text[pos++] == c; };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!number(4, y) || !expect('-') || !number(2, mo) || !expect('-') || !number(2, d)) {
        return false;
    }
    if (pos < text.size()) {
        if ((text[pos] != ' ' && text[pos] != 'T') || !(++pos, number(2, h)) || !expect(':') ||
            !number(2, mi)) {
            return false;
        }
        if (pos < text.size() && (!expect(':') || !number(2, s))) {
            return false;
        }
    }
    if (pos != text.size() || y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 ||
        mi > 59 || s > 59) {
        return false;
    }
    days = daysFromCivil(y, mo, d, h, mi, s);
    return true;
}

// Tokenizing in the constructor makes an unknown element fail when the mask is built, and lets one
// DateMask format or parse many values without tokenizing again.
DateMask::DateMask(std::string_view mask) : text_(mask), tokens_(tokenize(mask)) {}

// Builds and discards a DateMask on every call.
std::string formatDateMask(double days, std::string_view mask) {
    return DateMask(mask).format(days);
}

double parseDateMask(std::string_view text, std::string_view mask, const CivilTime& now) {
    return DateMask(mask).parse(text, now);
}

// The value is taken apart once, before any output, so an out-of-range value throws first. fill
// starts off and each FM toggles it, so a second FM turns padding back on for the elements after
// it. Y, YY, YYY, D, Q, W and the name abbreviations ignore fill.
std::string DateMask::format(double days) const {
    const CivilTime t = civilFromDays(days);
    bool fill = false;
    std::string out;
    for (const Token& token : tokens_) {
        switch (token.element) {
            case Element::Literal:
            case Element::Quoted:
                out += token.text;
                break;
            case Element::Year4:
            case Element::RoundYear4:
                out += padNumber(t.year, 4, fill);
                break;
            case Element::Year3:
                out += lastDigits(t.year, 3);
                break;
            case Element::Year2:
            case Element::RoundYear2:
                out += lastDigits(t.year, 2);
                break;
            case Element::Year1:
                out += lastDigits(t.year, 1);
                break;
            case Element::Month:
                out += padNumber(t.month, 2, fill);
                break;
            case Element::MonthAbbrev:
                // kMonthNames is 0-based, hence t.month - 1. Abbreviations are the first three
                // letters and are never blank-padded.
                out += styled(std::string_view(kMonthNames[t.month - 1]).substr(0, 3), token.text);
                break;
            case Element::MonthName:
                out += padName(styled(kMonthNames[t.month - 1], token.text), fill);
                break;
            case Element::Day:
                out += padNumber(t.day, 2, fill);
                break;
            case Element::DayOfYear:
                out += padNumber(dayOfYear(t), 3, fill);
                break;
            case Element::DayAbbrev:
                out += styled(std::string_view(kDayNames[dayOfWeek(days)]).substr(0, 3), token.text);
                break;
            case Element::DayName:
                out += padName(styled(kDayNames[dayOfWeek(days)], token.text), fill);
                break;
            case Element::DayOfWeek:
                // D counts from 1, so Sunday gives 1 and Saturday 7.
                out += std::to_string(dayOfWeek(days) + 1);
                break;
            case Element::Hour24:
                out += padNumber(t.hour, 2, fill);
                break;
            case Element::Hour12:
                // Hours 0 and 12 both print as 12, and 13 prints as 1.
                out += padNumber(t.hour % 12 == 0 ? 12 : t.hour % 12, 2, fill);
                break;
            case Element::Minute:
                out += padNumber(t.minute, 2, fill);
                break;
            case Element::Second:
                out += padNumber(t.second, 2, fill);
                break;
            case Element::SecondOfDay:
                out += padNumber(t.hour * 3600 + t.minute * 60 + t.second, 5, fill);
                break;
            case Element::Meridian:
                out += styled(t.hour < 12 ? "AM" : "PM", token.text);
                break;
            case Element::MeridianDots:
                out += styled(t.hour < 12 ? "A.M." : "P.M.", token.text);
                break;
            case Element::Julian:
                // Whole days only; the time of day is dropped.
                out += padNumber(dayNumber(days) + kJulianDayOfEpoch, 7, fill);
                break;
            case Element::Quarter:
                out += std::to_string((t.month - 1) / 3 + 1);
                break;
            case Element::WeekOfYear:
                // WW counts blocks of seven days from January 1, not calendar weeks: days 1 to 7
                // are week 1, and day 8 starts week 2.
                out += padNumber((dayOfYear(t) - 1) / 7 + 1, 2, fill);
                break;
            case Element::IsoWeek:
                out += padNumber(isoWeek(days), 2, fill);
                break;
            case Element::WeekOfMonth:
                // Same count within the month: days 1 to 7 are week 1.
                out += std::to_string((t.day - 1) / 7 + 1);
                break;
            case Element::FillMode:
                fill = !fill;
                break;
            case Element::ExactMode:
                break;
        }
    }
    return out;
}

// Tokens are read in order until the text runs out, and the rest of the mask is skipped. So "2024"
// against "YYYY-MM-DD" takes the month from now and uses day 1. Text left after the last token
// throws Error 1830.
double DateMask::parse(std::string_view text, const CivilTime& now) const {
    ParsedFields f;
    DateReader in(text);
    for (const Token& token : tokens_) {
        if (in.restIsBlank()) {
            break;  // the text may stop before the mask does
        }
        readToken(token, in, f);
    }
    if (!in.restIsBlank()) {
        throw Error(1830, "date format picture ends before converting entire input string");
    }
    // A Julian day fixes the date alone, and any year, month or day read is ignored. Hour, minute
    // and second are used as read, without the 12-hour or SSSSS handling below.
    if (f.julian) {
        return static_cast<double>(*f.julian - kJulianDayOfEpoch) +
               static_cast<double>(f.hour * 3600 + f.minute * 60 + f.second) / kSecondsPerDay;
    }
    CivilTime t;
    t.year = resolveYear(f, now);
    if (t.year < 1 || t.year > 9999) {
        yearOutOfRange();
    }
    t.month = f.month.value_or(now.month);
    if (t.month < 1 || t.month > 12) {
        throw Error(1843, "not a valid month");
    }
    t.day = f.day.value_or(1);
    // DDD overrides any month and day read. Day 60 is 59 days after January 1, which is February
    // 29 in 2024 and March 1 in 2023.
    if (f.dayOfYear) {
        const int yearLength = isLeap(t.year) ? 366 : 365;
        if (*f.dayOfYear < 1 || *f.dayOfYear > yearLength) {
            throw Error(1848, "day of year must be between 1 and 365 (366 for leap year)");
        }
        const CivilTime first{t.year, 1, 1};
        const CivilTime resolved = civilFromDays(daysFromCivilTime(first) + (*f.dayOfYear - 1));
        t.month = resolved.month;
        t.day = resolved.day;
    }
    if (t.day < 1 || t.day > daysInMonth(t.year, t.month)) {
        throw Error(1847, "day of month must be between 1 and last day of month");
    }
    // SSSSS overrides any hour, minute and second read, including 12-hour ones: 45296 gives
    // 12:34:56.
    if (f.secondOfDay) {
        if (*f.secondOfDay > 86399) {
            throw Error(1853, "seconds in day must be between 0 and 86399");
        }
        f.hour = *f.secondOfDay / 3600;
        f.minute = *f.secondOfDay / 60 % 60;
        f.second = *f.secondOfDay % 60;
    } else if (f.twelveHour) {
        if (f.hour < 1 || f.hour > 12) {
            throw Error(1849, "hour must be between 1 and 12");
        }
        // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13. Without an AM/PM element the hour
        // counts as AM.
        f.hour = f.hour % 12 + (f.pm.value_or(false) ? 12 : 0);
    }
    if (f.hour > 23) {
        throw Error(1850, "hour must be between 0 and 23");
    }
    if (f.minute > 59) {
        throw Error(1851, "minutes must be between 0 and 59");
    }
    if (f.second > 59) {
        throw Error(1852, "seconds must be between 0 and 59");
    }
    t.hour = f.hour;
    t.minute = f.minute;
    t.second = f.second;
    return daysFromCivilTime(t);
}

// The unit is uppercased, so "mm" and "MM" mean the same, and an empty unit truncates to the day
// like DD. HH and MI rebuild the value from civil fields, dropping the smaller fields.
double truncDate(double days, std::string_view unitText) {
    std::string unit;
    for (char c : unitText) {
        unit += upperChar(c);
    }
    const CivilTime t = civilFromDays(days);
    const auto dayStart = static_cast<double>(dayNumber(days));
    if (unit.empty() || unit == "DD" || unit == "DDD" || unit == "J") {
        return dayStart;
    }
    if (unit == "MM" || unit == "MON" || unit == "MONTH" || unit == "RM") {
        return daysFromCivil(t.year, t.month, 1);
    }
    if (unit == "YYYY" || unit == "SYYYY" || unit == "YEAR" || unit == "SYEAR" || unit == "YYY" ||
        unit == "YY" || unit == "Y" || unit == "RRRR" || unit == "RR") {
        return daysFromCivil(t.year, 1, 1);
    }
    if (unit == "Q") {
        return daysFromCivil(t.year, (t.month - 1) / 3 * 3 + 1, 1);
    }
    if (unit == "HH" || unit == "HH12" || unit == "HH24") {
        return daysFromCivil(t.year, t.month, t.day, t.hour);
    }
    if (unit == "MI") {
        return daysFromCivil(t.year, t.month, t.day, t.hour, t.minute);
    }
    if (unit == "D" || unit == "DY" || unit == "DAY") {
        // Goes back to the latest Sunday, since dayOfWeek counts Sunday as 0.
        return dayStart - dayOfWeek(days);
    }
    if (unit == "IW") {
        // (dayOfWeek + 6) % 7 counts days since Monday, so a Sunday goes back 6 days.
        return dayStart - (dayOfWeek(days) + 6) % 7;
    }
    if (unit == "WW") {
        const double jan1 = daysFromCivil(t.year, 1, 1);
        // WW weeks start on the weekday of January 1. With January 1, 2024 a Monday, January 10 is
        // 9 days after it and 9 % 7 = 2, so the result is January 8.
        return dayStart - static_cast<double>(static_cast<int64_t>(dayStart - jan1) % 7);
    }
    if (unit == "W") {
        const double first = daysFromCivil(t.year, t.month, 1);
        // Same rule counted from the first of the month.
        return dayStart - static_cast<double>(static_cast<int64_t>(dayStart - first) % 7);
    }
    // An unknown unit throws Error 1821, quoting the unit as written.
    unknownFormat(unitText);
}

}  // namespace korva::engine
