// Dates in dd/mm/yyyy whatever the regional format, days since 30/12/1899, and display masks
// with the workstation's separators.
#include <gtest/gtest.h>

#include "korva/platform/gtest_printers.h"

#include <QLocale>
#include <cmath>

#include "korva/platform/formats.h"

namespace {

using namespace korva::platform;

const NumberSeparators kBrazil{QStringLiteral(","), QStringLiteral(".")};
const NumberSeparators kUnitedStates{QStringLiteral("."), QStringLiteral(",")};
const NumberSeparators kFrance{QStringLiteral(","), QString(QChar(0x202F))};

TEST(DatesTest, DaysAndDateTimes) {
    struct Case {
        double days;
        QDateTime dateTime;
        const char* date;
        const char* dateTime_;
    };
    const Case cases[] = {
        {0, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "30/12/1899", "30/12/1899"},
        {2, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), "01/01/1900", "01/01/1900"},
        {45356, QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "05/03/2024", "05/03/2024"},
        {45356.5, QDateTime(QDate(2024, 3, 5), QTime(12, 0)), "05/03/2024", "05/03/2024 12:00:00"},
        {45356.75, QDateTime(QDate(2024, 3, 5), QTime(18, 0)), "05/03/2024", "05/03/2024 18:00:00"},
        // Before day zero the fraction still counts forward from midnight.
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0)), "29/12/1899", "29/12/1899 06:00:00"},
        // A fraction a hair short of midnight is the next day.
        {45356.999999999, QDateTime(QDate(2024, 3, 6), QTime(0, 0)), "06/03/2024", "06/03/2024"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateTimeFromDays(c.days), c.dateTime) << c.days;
        EXPECT_EQ(formatDate(c.days), QString::fromLatin1(c.date)) << c.days;
        EXPECT_EQ(formatDateTime(c.days), QString::fromLatin1(c.dateTime_)) << c.days;
        // The moments hold whole seconds, so the expected count is the case rounded to the nearest
        // second: 45356.999999999 times 86400 rounds to exactly 45357 days, which is also why that
        // case's moment is 06/03/2024 at midnight.
        EXPECT_NEAR(daysFromDateTime(c.dateTime), std::round(c.days * 86400) / 86400, 1e-9) << c.days;
    }
}

// Each moment goes to a day count and back and must come out equal, seconds included; the set
// covers a leap day, one second past midnight and a date before day zero.
TEST(DatesTest, DateTimesRoundTripToTheSecond) {
    for (const QDateTime& moment :
         {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), QDateTime(QDate(1999, 12, 31), QTime(0, 0, 1)),
          QDateTime(QDate(1850, 6, 15), QTime(13, 14, 15)), QDateTime(QDate(2099, 1, 1), QTime(7, 30, 45))}) {
        EXPECT_EQ(dateTimeFromDays(daysFromDateTime(moment)), moment) << moment.toString().toStdString();
    }
}

TEST(DatesTest, ShortDateFormatIgnoresTheRegionalFormat) {
    // The test program runs under a German regional setting (dd.MM.yy); the default locale is
    // then made American (M/d/yy) as well.
    const QLocale previous;
    // An American default would turn 05/03 into 3/5 if the functions consulted it, so the fixed
    // dd/MM/yyyy texts show they do not. A failed EXPECT does not end the test, so the restore of
    // the captured default is still reached.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(formatDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2024, 12, 1), QTime(9, 5, 7))),
              QStringLiteral("01/12/2024 09:05:07"));
    QLocale::setDefault(previous);
}

// Accepted are one- or two-digit day and month, spaces around the text, and a time with or without
// seconds, where 18:00 adds 0.75; refused are an impossible date, year-first order, hour 25, empty
// text and a two-digit year.
TEST(DatesTest, ParsesTheShortFormatAndRefusesOthers) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"05/03/2024", 45356},
        {" 5/3/2024 ", 45356},
        {"05/03/2024 18:00", 45356.75},
        {"05/03/2024 12:00:00", 45356.5},
        {"31/02/2024", std::nullopt},
        {"2024-03-05", std::nullopt},
        {"05/03/2024 25:00", std::nullopt},
        {"", std::nullopt},
        {"05/03/24", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = parseDateTime(QString::fromLatin1(c.text));
        // ASSERT ends the test when presence differs, so the dereferences below run only when both
        // sides hold a value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_NEAR(*parsed, *c.expected, 1e-9) << c.text;
        }
    }
}

// One formatFloat call: the mask, the value, explicit separators and the exact text expected.
struct MaskCase {
    const char* mask;
    double value;
    NumberSeparators separators;
    QString expected;
};

class NumberMaskTest : public ::testing::TestWithParam<MaskCase> {};

// The separators are passed explicitly, so these cases do not depend on the workstation's regional
// setting. The 1.005 case is held as a double slightly below 1.005 and reaches 1,01 only by
// rounding its fifteen-digit form.
TEST_P(NumberMaskTest, Formats) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(formatFloat(QString::fromLatin1(c.mask), c.value, c.separators), c.expected)
        << c.mask << " " << c.value;
}

// In these cases 0 is a digit always shown, # one shown only when needed, a comma in the integer
// part turns grouping on, and the dot places the decimal separator; quoted text is copied and
// semicolons split positive, negative and zero sections. 999.9996 rounds to 1000.000 and gains a
// group; -0.0004 rounds to zero and loses its sign. Names are case0, case1 and so on, since the
// parameter has no printable name.
INSTANTIATE_TEST_SUITE_P(
    Masks, NumberMaskTest,
    ::testing::Values(
        MaskCase{"##,###,##0.000", 12345.6789, kBrazil, QStringLiteral("12.345,679")},
        MaskCase{"##,###,##0.000", 12345.6789, kUnitedStates, QStringLiteral("12,345.679")},
        MaskCase{"##,###,##0.000", 1234567.5, kFrance, QStringLiteral("1\u202F234\u202F567,500")},
        MaskCase{"##,###,##0.000", 0, kBrazil, QStringLiteral("0,000")},
        MaskCase{"##,###,##0.000", 0.4, kBrazil, QStringLiteral("0,400")},
        MaskCase{"##,###,##0.000", -1234.5, kBrazil, QStringLiteral("-1.234,500")},
        MaskCase{"##,###,##0.000", -0.0004, kBrazil, QStringLiteral("0,000")},  // no sign on a zero
        MaskCase{"##,###,##0.000", 999.9996, kBrazil, QStringLiteral("1.000,000")},
        // More digits than the mask has places: they all show, grouped.
        MaskCase{"##,###,##0.000", 123456789012.0, kBrazil, QStringLiteral("123.456.789.012,000")},
        MaskCase{"0", 2.5, kBrazil, QStringLiteral("3")},  // half away from zero
        MaskCase{"0", -2.5, kBrazil, QStringLiteral("-3")},
        MaskCase{"0.00", 1.005, kBrazil, QStringLiteral("1,01")},  // at fifteen significant digits
        MaskCase{"#,##0.##", 1000, kBrazil, QStringLiteral("1.000")},
        MaskCase{"#,##0.##", 1000.5, kBrazil, QStringLiteral("1.000,5")},
        MaskCase{"#.##", 0.5, kBrazil, QStringLiteral(",5")},
        MaskCase{"000", 7, kBrazil, QStringLiteral("007")},
        MaskCase{"Total:,0", 1234, kBrazil, QStringLiteral("Total:1.234")},
        MaskCase{"0.0 'kg'", 5, kBrazil, QStringLiteral("5,0 kg")},
        MaskCase{"0.00;(0.00);\"zero\"", -5, kBrazil, QStringLiteral("(5,00)")},
        MaskCase{"0.00;(0.00);\"zero\"", 0, kBrazil, QStringLiteral("zero")},
        MaskCase{"0.00;(0.00);\"zero\"", 5, kBrazil, QStringLiteral("5,00")}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Without explicit separators both calls use the system's. The test is skipped when the system
// decimal point is not a comma, since the expected texts would then differ; with dot for grouping,
// 1.25 is refused rather than read as 125.
TEST(NumberMaskTest, WorkstationSeparatorsAreTheRegionalOnes) {
    // The test program runs under a German regional setting: decimal comma, dot for thousands.
    if (QLocale::system().decimalPoint() != QStringLiteral(",")) {
        GTEST_SKIP() << "regional setting not applied: " << QLocale::system().name().toStdString();
    }
    EXPECT_EQ(formatFloat(QStringLiteral("##,###,##0.000"), 12345.6789), QStringLiteral("12.345,679"));
    EXPECT_EQ(parseFloat(QStringLiteral("1,25")), 1.25);
    EXPECT_EQ(parseFloat(QStringLiteral("1.25")), std::nullopt);
}

// Only the decimal separator of the given set is understood: a sign, a leading separator as in ,5
// and an exponent are read, while the group separator, an inner space, other text and a value
// beyond double range such as 1e999 give no value.
TEST(NumberParseTest, ReadsNumbersWithTheDecimalSeparatorOnly) {
    struct Case {
        const char* text;
        NumberSeparators separators;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1,5", kBrazil, 1.5},          {" -2,25 ", kBrazil, -2.25},
        {",5", kBrazil, 0.5},           {"+3", kBrazil, 3},
        {"1e3", kBrazil, 1000},         {"2,5E-1", kBrazil, 0.25},
        {"1.5", kBrazil, std::nullopt}, {"1.000,5", kBrazil, std::nullopt},
        {"1.5", kUnitedStates, 1.5},    {"1,5", kUnitedStates, std::nullopt},
        {"", kBrazil, std::nullopt},    {"abc", kBrazil, std::nullopt},
        {"1 2", kBrazil, std::nullopt}, {"1e999", kBrazil, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseFloat(QString::fromLatin1(c.text), c.separators), c.expected) << c.text;
    }
}

}  // namespace
