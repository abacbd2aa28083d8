// Values, server number text, dates as days and the error text.
#include <cmath>

#include "engine_test_support.h"

namespace korva::engine::test {
namespace {

// Checks the value layer beneath the SQL functions without opening a database. It covers
// formatNumber's text for doubles, dates as fractional days counted from 1899-12-30 with their ISO
// text, and the rule that empty text is null. It also covers Value's conversions to text and
// number, the server-style prefix on errors together with the codes of application errors, and
// parameter lookup that ignores letter case.
TEST(FormatNumber, PrintsNumbersAsTheServerDoes) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2.0, "2"},
        {0.5, ".5"},
        {-0.5, "-.5"},
        {12.5, "12.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {-12.25, "-12.25"},
        {0.1 + 0.2, ".3"},
        {1e15, "1000000000000000"},
        {0.001, ".001"},
        {123456.789, "123456.789"},
        {1.0 / 3.0, ".333333333333333"},
        {1e45, "1E+45"},
    };
    // -0.0 prints "0" with no sign. 0.1 + 0.2 prints ".3" and 1/3 prints fifteen 3s, so output
    // keeps 15 significant digits and drops the binary noise past them. 1e15 is still written in
    // full, while 1e45 switches to "1E+45".
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
    }
}

TEST(Dates, CivilDatesMapToDaysSinceTheEpochOfTheClient) {
    // Day 0 is 1899-12-30 at midnight, earlier dates are negative, and the fraction is the time of
    // day: 2024-02-29 at noon is 45351.5 and 2000-01-01 06:00 is 36526.25.
    const struct {
        int y, m, d, hh, mi, ss;
        double days;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},    {1899, 12, 31, 0, 0, 0, 1.0},     {1900, 1, 1, 0, 0, 0, 2.0},
        {2024, 1, 1, 0, 0, 0, 45292.0},  {2024, 2, 29, 12, 0, 0, 45351.5}, {1899, 12, 29, 0, 0, 0, -1.0},
        {2000, 1, 1, 6, 0, 0, 36526.25},
    };
    // EXPECT_DOUBLE_EQ allows a few units of error in the last place rather than demanding exact
    // equality.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(daysFromCivil(c.y, c.m, c.d, c.hh, c.mi, c.ss), c.days)
            << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(Dates, IsoTextRoundTripsToTheSecond) {
    // The texts include a date before day 0 (1850), the first second after it, a leap day and the
    // last second of 9999, so the round trip covers negative days and the far end of the range.
    const char* texts[] = {"2024-01-01 00:00:00", "2024-02-29 23:59:59", "1899-12-30 00:00:01",
                           "1850-06-15 12:30:45", "9999-12-31 23:59:59", "2023-07-04 08:05:09"};
    for (const char* text : texts) {
        double days = 0.0;
        ASSERT_TRUE(parseIsoDate(text, days)) << text;
        EXPECT_EQ(formatIsoDate(days), text);
    }
}

TEST(Dates, FractionsOfASecondRoundToTheNearestSecond) {
    // 0.4 s rounds down and 0.6 s rounds up, also below noon (11:59:59), so formatting rounds to
    // the nearest second rather than truncating.
    const double noon = daysFromCivil(2024, 3, 10, 12, 0, 0);
    EXPECT_EQ(formatIsoDate(noon + 0.4 / 86400.0), "2024-03-10 12:00:00");
    EXPECT_EQ(formatIsoDate(noon + 0.6 / 86400.0), "2024-03-10 12:00:01");
    EXPECT_EQ(formatIsoDate(noon - 0.6 / 86400.0), "2024-03-10 11:59:59");
}

TEST(Dates, IsoParsingRefusesWhatIsNoDate) {
    // The refused texts include month 13, 30 February, 29 February in a non-leap year, unpadded
    // fields, hour 24, minute 60, another field order, and trailing characters, even a single
    // blank.
    const char* bad[] = {"",
                         "2024-13-01",
                         "2024-02-30",
                         "2023-02-29",
                         "2024-1-1",
                         "2024-01-01 24:00:00",
                         "2024-01-01 10:60",
                         "01/02/2024",
                         "2024-01-01x",
                         "2024-01-01 10:00:00 "};
    for (const char* text : bad) {
        double days = -7.0;
        EXPECT_FALSE(parseIsoDate(text, days)) << text;
    }
    double days = 0.0;
    // A date alone is accepted, and so is a 'T' separator with minutes only; the missing seconds
    // print as 00.
    EXPECT_TRUE(parseIsoDate("2024-01-01", days));
    EXPECT_TRUE(parseIsoDate("2024-01-01T10:30", days));
    EXPECT_EQ(formatIsoDate(days), "2024-01-01 10:30:00");
}

TEST(ValueTest, EmptyTextIsNull) {
    EXPECT_TRUE(Value("").isNull());
    EXPECT_TRUE(Value(std::string()).isNull());
    EXPECT_FALSE(Value(" ").isNull());
    // A Value made from empty text compares equal to the default null Value.
    EXPECT_EQ(Value(""), Value());
}

TEST(ValueTest, ConvertsToTextAndNumber) {
    const struct {
        Value value;
        const char* text;
        double number;
    } cases[] = {
        {Value(), "", 0.0},
        {Value(int64_t{42}), "42", 42.0},
        {Value(0.5), ".5", 0.5},
        {Value(Date{45292.5}), "2024-01-01 12:00:00", 45292.5},
        {Value("12.5"), "12.5", 12.5},
        {Value(" -3 "), " -3 ", -3.0},
        {Value("abc"), "abc", 0.0},
    };
    // Null gives "" and 0. A Date prints in ISO form. Text keeps its blanks as text but reads as
    // -3 as a number, and text that is no number reads as 0.0 here rather than failing.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.toText(), c.text);
        EXPECT_DOUBLE_EQ(c.value.toDouble(), c.number) << c.text;
    }
}

TEST(ErrorTest, WhatCarriesTheServerPrefix) {
    const Error e(kTableNotFound, "table or view does not exist: KORVA_PCP.LOTE_ENTRADA");
    // what() is "ORA-", the code padded to five digits, ": ", then the detail; code() gives the
    // plain number 942.
    EXPECT_STREQ(e.what(), "ORA-00942: table or view does not exist: KORVA_PCP.LOTE_ENTRADA");
    EXPECT_EQ(e.code(), 942);
    EXPECT_EQ(e.detail(), "table or view does not exist: KORVA_PCP.LOTE_ENTRADA");
    EXPECT_EQ(formatServerMessage(1, "x"), "ORA-00001: x");
}

TEST(ErrorTest, ApplicationErrorsKeepTheirCodeAndOutOfRangeCodesAreRefused) {
    try {
        raiseApplicationError(20001, "Caixa bloqueada");
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "ORA-20001: Caixa bloqueada");
    }
    // 20001 is kept as given, while 19999 and 21000 both end up raising code 21000.
    EXPECT_EQ(errorCodeOf([] { raiseApplicationError(19999, "x"); }), 21000);
    EXPECT_EQ(errorCodeOf([] { raiseApplicationError(21000, "x"); }), 21000);
}

TEST(ParamsTest, NamesMatchWithoutRegardToCase) {
    Params p{{"numero_caixa", Value("123")}, {":1", Value(int64_t{7})}};
    // ":1" is found by "1", so a leading colon is not part of the name; set then replaces the
    // value of the entry it finds regardless of case.
    ASSERT_NE(p.find("NUMERO_CAIXA"), nullptr);
    EXPECT_EQ(p.find("Numero_Caixa")->text(), "123");
    ASSERT_NE(p.find("1"), nullptr);
    EXPECT_EQ(p.find("1")->integer(), 7);
    EXPECT_EQ(p.find("OTHER"), nullptr);
    p.set("NUMERO_CAIXA", Value("9"));
    EXPECT_EQ(p.find("numero_caixa")->text(), "9");
}

}  // namespace
}  // namespace korva::engine::test
