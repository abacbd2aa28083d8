// The k_* SQLite functions, called through plain SQLite on a connection's handle.
#include <ctime>

#include "engine_test_support.h"
#include "korva/engine/routines.h"

namespace korva::engine::test {
namespace {

// Runs each k_* SQLite function through raw SQL on the fixture's connection and checks the single
// value it returns, or the server error code it raises. Most tests pass a list of SQL text and
// expected Value pairs to expectCases, which runs them in order on one connection and compares
// each result with sameValue. Tests whose SQL is built by string concatenation loop over their own
// case tables instead. Session fields set on db before a query (numeric separators, date format,
// clock offset) change what the functions return. k_call reaches routines added to the
// process-wide RoutineRegistry, while the session variables those routines touch stay per
// connection.
struct FunctionCase {
    const char* sql;
    Value expected;
};

// Fixture adding two helpers to EngineTest; every query in this file goes through its db
// connection.
class SqliteFunctionsTest : public EngineTest {
protected:
    // Runs the cases in list order on the same connection, so session state a test set beforehand
    // applies to all of them. ASSERT_NO_THROW returns from this helper at the first statement that
    // throws, so the remaining cases of that list are skipped.
    void expectCases(const std::vector<FunctionCase>& cases) {
        for (const auto& c : cases) {
            // The cases share one assertion line, so this tags each failure with the statement
            // that caused it.
            SCOPED_TRACE(c.sql);
            Value actual;
            ASSERT_NO_THROW(actual = rawScalar(*db, c.sql));
            // The expected value comes first; a default Value() in a case stands for SQL NULL.
            EXPECT_TRUE(sameValue(c.expected, actual));
        }
    }
    // The server error a statement fails with ("ORA-01476" ...).
    std::string failureOf(const std::string& sql) {
        try {
            rawScalar(*db, sql);
        } catch (const std::exception& e) {
            // The first nine characters are exactly a prefix such as "ORA-01476", so the message
            // text is dropped and tests compare only the code.
            return std::string(e.what()).substr(0, 9);
        }
        // A statement that succeeds yields this marker, which matches no code, so the caller's
        // EXPECT_EQ fails and prints the statement.
        return "no failure";
    }
};

// 2024-01-05 14:07:09, a Friday.
const std::string kFriday = "k_to_date('2024-01-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS')";
// 2024-05-17 10:20:30, a Friday in the second quarter.
const std::string kMay = "k_to_date('2024-05-17 10:20:30', 'YYYY-MM-DD HH24:MI:SS')";

// NULL arguments are skipped, and an all-null or all-empty concatenation is NULL because empty
// text is null. Numbers print as formatNumber does, with no trailing ".0" and no zero before the
// point: 2.0 gives "2" and -0.25 gives "-.25". Multibyte UTF-8 text passes through unchanged.
TEST_F(SqliteFunctionsTest, ConcatSkipsNullsAndPrintsNumbersAsTheServer) {
    expectCases({
        {"SELECT k_concat('a', NULL, 'b')", Value("ab")},
        {"SELECT k_concat(NULL, NULL)", Value()},
        {"SELECT k_concat('', '')", Value()},
        {"SELECT k_concat('n=', 5, '/', 2.0, '/', 0.5, '/', -0.25)", Value("n=5/2/.5/-.25")},
        {"SELECT k_concat('Usuário: ', 'JOÃO')", Value("Usuário: JOÃO")},
    });
}

// Without FM, the result keeps one leading slot for the sign and blanks for unused 9 positions:
// 12.5 with '9999.00' gives three blanks then "12.50", eight characters in all. FM drops that
// padding and, after the point, drops the trailing zeros that 9s stand for, so 0.5 with 'FM999.99'
// gives ".5", while 12 with 'FM99.99' keeps the point as "12.". A value too wide for the mask
// becomes '#' repeated over the mask's width plus one, even under FM: '999' gives four and
// '9999.00' gives eight.
TEST_F(SqliteFunctionsTest, NumberMasks) {
    // 2.675 gives "2.68" although its double lies just below the half. Text input is parsed as a
    // number first. With no mask, output matches formatNumber. A number with a date mask is read
    // as days, so 45296.5 prints as 05/01/2024.
    expectCases({
        {"SELECT k_to_char(12.5, 'FM9999.00')", Value("12.50")},
        {"SELECT k_to_char(12.5, '9999.00')", Value("   12.50")},
        {"SELECT k_to_char(-12.5, '9999.00')", Value("  -12.50")},
        {"SELECT k_to_char(0.5, 'FM990.00')", Value("0.50")},
        {"SELECT k_to_char(0.5, 'FM999.99')", Value(".5")},
        {"SELECT k_to_char(12, 'FM99.99')", Value("12.")},
        {"SELECT k_to_char(0, '999')", Value("   0")},
        {"SELECT k_to_char(7, 'FM0000')", Value("0007")},
        {"SELECT k_to_char(1234567.891, 'FM9,999,999.99')", Value("1,234,567.89")},
        {"SELECT k_to_char(123, '9,999')", Value("   123")},
        {"SELECT k_to_char(1234.5, 'FM9G999D00')", Value("1,234.50")},
        {"SELECT k_to_char(2.675, 'FM9.99')", Value("2.68")},
        {"SELECT k_to_char(5, 'S99')", Value(" +5")},
        {"SELECT k_to_char(-5, 'FM9MI')", Value("5-")},
        {"SELECT k_to_char(12345, '999')", Value("####")},
        {"SELECT k_to_char(12345.5, 'FM9999.00')", Value("########")},
        {"SELECT k_to_char('42.10', 'FM99.00')", Value("42.10")},
        {"SELECT k_to_char(12.5)", Value("12.5")},
        {"SELECT k_to_char(3)", Value("3")},
        {"SELECT k_to_char('abc')", Value("abc")},
        {"SELECT k_to_char(NULL, '99')", Value()},
        {"SELECT k_to_char(45296.5, 'DD/MM/YYYY')", Value("05/01/2024")},
    });
}

TEST_F(SqliteFunctionsTest, NumberMasksUseTheSessionSeparators) {
    // numericCharacters holds the decimal character first and the group character second, so ",."
    // makes D a comma and G a period. Literal ',' and '.' in a mask stay as written. A mask-less
    // k_to_number then reads "12,5" as 12.5.
    db->session().numericCharacters = ",.";
    expectCases({
        {"SELECT k_to_char(1234.5, 'FM9G999D00')", Value("1.234,50")},
        {"SELECT k_to_char(1234.5, 'FM9,999.00')", Value("1,234.50")},
        {"SELECT k_to_number('1.234,5', '9G999D9')", Value(1234.5)},
        {"SELECT k_to_number('12,5')", Value(12.5)},
    });
}

TEST_F(SqliteFunctionsTest, DateMasksInAnyLetterCase) {
    // Builds the call text from a date expression and a mask, so each case reads as date, mask and
    // expected text.
    const auto on = [](const std::string& date, const char* mask) {
        return "SELECT k_to_char_date(" + date + ", '" + mask + "')";
    };
    // The SQL is built at run time, so this local table owns std::string values instead of the
    // const char* that FunctionCase holds.
    const struct {
        std::string sql;
        const char* expected;
    } cases[] = {
        {on(kFriday, "DD/MM/YYYY HH24:MI:SS"), "05/01/2024 14:07:09"},
        {on(kFriday, "dd/mm/yyyy hh24:mi:ss"), "05/01/2024 14:07:09"},
        {on(kFriday, "YY-MM-DD"), "24-01-05"},
        {on(kFriday, "HH:MI AM"), "02:07 PM"},
        {on(kFriday, "MON"), "JAN"},
        {on(kFriday, "Mon"), "Jan"},
        {on(kFriday, "mon"), "jan"},
        {on(kFriday, "MONTH"), "JANUARY  "},
        {on(kFriday, "FMMonth"), "January"},
        {on(kFriday, "DY"), "FRI"},
        {on(kFriday, "Day"), "Friday   "},
        {on(kFriday, "D"), "6"},
        {on(kFriday, "\"Dia\" DD"), "Dia 05"},
        {on(kFriday, "DDD Q J"), "005 1 2460315"},
        {on(kFriday, "FMDD/MM/YYYY"), "5/1/2024"},
        {on(kMay, "DD-MON-YYYY HH12:MI:SS pm"), "17-MAY-2024 10:20:30 am"},
        {"SELECT k_to_char_date(" + kFriday + ")", "05-JAN-24"},
        {"SELECT k_datetext(" + kFriday + ")", "05-JAN-24"},
    };
    // Month and day names follow the letter case of the mask (MON, Mon, mon). MONTH and Day are
    // blank-padded to nine characters unless FM is given. D counts Sunday as 1, so Friday is 6,
    // and DDD is the zero-padded day of the year. Quoted mask text is copied literally. Without a
    // mask, and through k_datetext, the default session format gives "05-JAN-24".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_TRUE(sameValue(Value(c.expected), rawScalar(*db, c.sql)));
    }
    // A NULL date gives NULL, not an error; it is checked apart because the table's expectations
    // are all text.
    EXPECT_TRUE(rawScalar(*db, "SELECT k_to_char_date(NULL, 'DD')").isNull());
}

TEST_F(SqliteFunctionsTest, ImplicitDateTextFollowsTheSessionFormat) {
    // A mask-less k_datetext and a mask-less k_to_date both follow dateFormat. After this change,
    // printing gives "05/01/2024 14:07" and parsing that same text gives the date back to the
    // minute. k_concat receives the formatted text, not the day count.
    db->session().dateFormat = "DD/MM/YYYY HH24:MI";
    EXPECT_TRUE(sameValue(Value("05/01/2024 14:07"), rawScalar(*db, "SELECT k_datetext(" + kFriday + ")")));
    EXPECT_TRUE(sameValue(Value("Em 05/01/2024 14:07"),
                          rawScalar(*db, "SELECT k_concat('Em ', k_datetext(" + kFriday + "))")));
    EXPECT_TRUE(sameValue(Value(daysFromCivil(2024, 1, 5, 14, 7)),
                          rawScalar(*db, "SELECT k_to_date('05/01/2024 14:07')")));
}

TEST_F(SqliteFunctionsTest, ToDateParsesWithTheMask) {
    // Parsing tolerates other separators and unpadded fields ("5-1-2024" against 'DD/MM/YYYY'),
    // and missing trailing time fields become midnight. Month names match in any case, short or
    // full. 12 AM is hour 0 and PM adds 12. RR puts 99 in 1999 and 24 in 2024. An eight-digit
    // number is matched as text against the mask, while a mask-less number is already days and
    // passes through. NULL or empty text gives NULL.
    expectCases({
        {"SELECT k_to_date('05/01/2024', 'DD/MM/YYYY')", Value(daysFromCivil(2024, 1, 5))},
        {"SELECT k_to_date('05/01/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS')",
         Value(daysFromCivil(2024, 1, 5, 14, 7, 9))},
        {"SELECT k_to_date('5-1-2024', 'DD/MM/YYYY')", Value(daysFromCivil(2024, 1, 5))},
        {"SELECT k_to_date('05/01/2024', 'DD/MM/YYYY HH24:MI:SS')", Value(daysFromCivil(2024, 1, 5))},
        {"SELECT k_to_date('05-JAN-24')", Value(daysFromCivil(2024, 1, 5))},
        {"SELECT k_to_date('17-may-1999', 'DD-MON-YYYY')", Value(daysFromCivil(1999, 5, 17))},
        {"SELECT k_to_date('17 September 2001', 'DD MONTH YYYY')", Value(daysFromCivil(2001, 9, 17))},
        {"SELECT k_to_date('05/01/2024 02:30 PM', 'DD/MM/YYYY HH:MI AM')",
         Value(daysFromCivil(2024, 1, 5, 14, 30))},
        {"SELECT k_to_date('05/01/2024 12:10 AM', 'DD/MM/YYYY HH:MI AM')",
         Value(daysFromCivil(2024, 1, 5, 0, 10))},
        {"SELECT k_to_date('01/01/99', 'DD/MM/RR')", Value(daysFromCivil(1999, 1, 1))},
        {"SELECT k_to_date('01/01/24', 'DD/MM/RR')", Value(daysFromCivil(2024, 1, 1))},
        {"SELECT k_to_date('29/02/2024', 'DD/MM/YYYY')", Value(daysFromCivil(2024, 2, 29))},
        {"SELECT k_to_date(20240105, 'YYYYMMDD')", Value(daysFromCivil(2024, 1, 5))},
        {"SELECT k_to_date(45296.25)", Value(45296.25)},
        {"SELECT k_to_date(NULL, 'DD/MM/YYYY')", Value()},
        {"SELECT k_to_date('', 'DD/MM/YYYY')", Value()},
    });
}

TEST_F(SqliteFunctionsTest, TruncOfDates) {
    const double may = daysFromCivil(2024, 5, 17, 10, 20, 30);
    (void)may;
    // 'D' goes back to the Sunday that starts the week and 'IW' to the Monday, so Friday 17 May
    // 2024 becomes 12 and 13 May; 'Q' gives 1 April. The c_str() pointers point into temporary
    // strings, which live until the end of the full expression, that is, until expectCases
    // returns.
    expectCases({
        {("SELECT k_trunc_date(" + kMay + ")").c_str(), Value(daysFromCivil(2024, 5, 17))},
        {("SELECT k_trunc_date(" + kMay + ", 'DD')").c_str(), Value(daysFromCivil(2024, 5, 17))},
        {("SELECT k_trunc_date(" + kMay + ", 'MM')").c_str(), Value(daysFromCivil(2024, 5, 1))},
        {("SELECT k_trunc_date(" + kMay + ", 'mon')").c_str(), Value(daysFromCivil(2024, 5, 1))},
        {("SELECT k_trunc_date(" + kMay + ", 'YYYY')").c_str(), Value(daysFromCivil(2024, 1, 1))},
        {("SELECT k_trunc_date(" + kMay + ", 'YEAR')").c_str(), Value(daysFromCivil(2024, 1, 1))},
        {("SELECT k_trunc_date(" + kMay + ", 'Q')").c_str(), Value(daysFromCivil(2024, 4, 1))},
        {("SELECT k_trunc_date(" + kMay + ", 'HH24')").c_str(), Value(daysFromCivil(2024, 5, 17, 10))},
        {("SELECT k_trunc_date(" + kMay + ", 'MI')").c_str(), Value(daysFromCivil(2024, 5, 17, 10, 20))},
        {("SELECT k_trunc_date(" + kMay + ", 'D')").c_str(), Value(daysFromCivil(2024, 5, 12))},
        {("SELECT k_trunc_date(" + kMay + ", 'IW')").c_str(), Value(daysFromCivil(2024, 5, 13))},
        {"SELECT k_trunc_date(NULL)", Value()},
    });
}

// Adding one second and comparing with = to the parsed 14:07:10 must give 1, so date arithmetic
// has to land on exactly the double that parsing yields. Subtracting 1.5 days goes back 36 hours,
// to 4 Jan 02:07:09. May 17 10:20:30 less May 10 midnight is 7 days plus 37230 seconds (10·3600 +
// 20·60 + 30). k_date_diff(kFriday, kMay) is negative because its first date is earlier, and a
// NULL operand gives NULL.
TEST_F(SqliteFunctionsTest, DateArithmeticIsExactToTheSecond) {
    // One second as a fraction of a day, built with k_div inside the SQL, so the step is whatever
    // that function computes for 1/86400.
    const std::string second = "k_div(k_div(k_div(1, 24), 60), 60)";
    // The SQL is built at run time, so this table owns its strings, as in the date-mask test.
    const struct {
        std::string sql;
        Value expected;
    } cases[] = {
        {"SELECT k_date_add(" + kFriday + ", " + second + ")", Value(daysFromCivil(2024, 1, 5, 14, 7, 10))},
        {"SELECT k_date_add(" + kFriday + ", " + second +
             ") = k_to_date('05/01/2024 14:07:10', "
             "'DD/MM/YYYY HH24:MI:SS')",
         Value(1)},
        {"SELECT k_date_sub(" + kFriday + ", 1.5)", Value(daysFromCivil(2024, 1, 4, 2, 7, 9))},
        {"SELECT k_date_diff(" + kFriday + ", k_date_sub(" + kFriday + ", " + second + ")) * 86400",
         Value(1)},
        {"SELECT k_date_diff(" + kFriday + ", " + kMay + ")",
         Value(-11477601.0 / 86400.0)},  // 133 days less 3:46:39
        {"SELECT k_date_diff(" + kMay + ", k_to_date('2024-05-10', 'YYYY-MM-DD')) * 86400",
         Value(7 * 86400 + 37230)},
        {"SELECT k_date_add(NULL, 1)", Value()},
        {"SELECT k_date_diff(" + kMay + ", NULL)", Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_TRUE(sameValue(c.expected, rawScalar(*db, c.sql)));
    }
}

// k_trunc_num cuts toward zero, and a negative place count cuts to tens or hundreds: -1299.9 at -2
// gives -1200. k_round_num rounds halves away from zero (15.5 to 16, -15.5 to -16, 1250 to 1300 at
// -2). It turns 2.675 and 1.005, whose doubles lie just below the half, into 2.68 and 1.01, so
// rounding follows the decimal value; 99.96 at one place carries over to 100.
TEST_F(SqliteFunctionsTest, TruncAndRoundOfNumbers) {
    expectCases({
        {"SELECT k_trunc_num(15.79)", Value(15)},
        {"SELECT k_trunc_num(15.79, 1)", Value(15.7)},
        {"SELECT k_trunc_num(-15.79)", Value(-15)},
        {"SELECT k_trunc_num(1234, -2)", Value(1200)},
        {"SELECT k_trunc_num(-1299.9, -2)", Value(-1200)},
        {"SELECT k_trunc_num(NULL)", Value()},
        {"SELECT k_round_num(15.5)", Value(16)},
        {"SELECT k_round_num(-15.5)", Value(-16)},
        {"SELECT k_round_num(2.675, 2)", Value(2.68)},
        {"SELECT k_round_num(1.005, 2)", Value(1.01)},
        {"SELECT k_round_num(1250, -2)", Value(1300)},
        {"SELECT k_round_num(-1250, -2)", Value(-1300)},
        {"SELECT k_round_num(1249, -2)", Value(1200)},
        {"SELECT k_round_num(0.4)", Value(0)},
        {"SELECT k_round_num(99.96, 1)", Value(100)},
    });
}

// Positions count characters, not UTF-8 bytes. Start 0 acts as 1, a fractional start is cut down
// (2.9 to 2), and a negative start counts from the end (-3 on "abcdef" is 'd'). A length past the
// end stops at the end. A start beyond either end, a length of zero or less, or a NULL argument
// gives NULL. A number is taken as its text, "12345".
TEST_F(SqliteFunctionsTest, SubstrCountsCharactersFromEitherEnd) {
    expectCases({
        {"SELECT k_substr('abcdef', 0, 2)", Value("ab")},
        {"SELECT k_substr('abcdef', 1, 2)", Value("ab")},
        {"SELECT k_substr('abcdef', 3)", Value("cdef")},
        {"SELECT k_substr('abcdef', -2)", Value("ef")},
        {"SELECT k_substr('abcdef', -3, 2)", Value("de")},
        {"SELECT k_substr('abcdef', 5, 100)", Value("ef")},
        {"SELECT k_substr('abcdef', 7)", Value()},
        {"SELECT k_substr('abc', -5)", Value()},
        {"SELECT k_substr('abcdef', 3, 0)", Value()},
        {"SELECT k_substr('abcdef', 2, -1)", Value()},
        {"SELECT k_substr('abcdef', 2.9, 2)", Value("bc")},
        {"SELECT k_substr('açúcar', 2, 3)", Value("çúc")},
        {"SELECT k_substr('açúcar', -1)", Value("r")},
        {"SELECT k_substr(12345, 2, 2)", Value("23")},
        {"SELECT k_substr(NULL, 1)", Value()},
        {"SELECT k_substr('abc', NULL)", Value()},
    });
}

// Case mapping reaches accented Latin letters beyond ASCII, including ÿ, Ő and Ł. ß stays as it
// is, and ÷ and ×, which sit among the accented letters in Latin-1, are left alone.
TEST_F(SqliteFunctionsTest, CaseOfAccentedLetters) {
    expectCases({
        {"SELECT k_upper('ação é ótima, não? ü ñ ç à')", Value("AÇÃO É ÓTIMA, NÃO? Ü Ñ Ç À")},
        {"SELECT k_lower('ÁÉÍÓÚ ÇÃÕ ÜÑ ÂÊÔ')", Value("áéíóú çãõ üñ âêô")},
        {"SELECT k_upper('straße ÷ ×')", Value("STRAßE ÷ ×")},
        {"SELECT k_upper('ÿ ő ł')", Value("Ÿ Ő Ł")},
        {"SELECT k_lower('Ÿ Ő Ł')", Value("ÿ ő ł")},
        {"SELECT k_upper(NULL)", Value()},
    });
}

TEST_F(SqliteFunctionsTest, TrimLengthInstrReplacePad) {
    // A result that trims or replaces down to nothing is NULL, as is k_length(''). Trim and search
    // characters may be multibyte, and positions count characters ('ã' in 'ação' is at 3). A
    // negative start searches backward from that many characters before the end: -3 on the
    // 15-character 'CORPORATE FLOOR' starts at 13, meets "OR" at 5 and then 2, and finds no third.
    // Start 0 gives 0. k_lpad cuts text longer than the target ("abcdef" to "abc"), repeats a
    // multi-character pad as far as needed ("xy" giving "xyxyx"), and takes numbers as text.
    expectCases({
        {"SELECT k_trim('  a b  ')", Value("a b")},
        {"SELECT k_trim('   ')", Value()},
        {"SELECT k_ltrim('xxabxx', 'x')", Value("abxx")},
        {"SELECT k_rtrim('xxabxx', 'x')", Value("xxab")},
        {"SELECT k_ltrim('  a ')", Value("a ")},
        {"SELECT k_rtrim('ããbã', 'ã')", Value("ããb")},
        {"SELECT k_length('ação')", Value(4)},
        {"SELECT k_length('')", Value()},
        {"SELECT k_length(NULL)", Value()},
        {"SELECT k_length(12.5)", Value(4)},
        {"SELECT k_instr('CORPORATE FLOOR', 'OR')", Value(2)},
        {"SELECT k_instr('CORPORATE FLOOR', 'OR', 3)", Value(5)},
        {"SELECT k_instr('CORPORATE FLOOR', 'OR', 3, 2)", Value(14)},
        {"SELECT k_instr('CORPORATE FLOOR', 'OR', -3, 2)", Value(2)},
        {"SELECT k_instr('CORPORATE FLOOR', 'OR', -3, 3)", Value(0)},
        {"SELECT k_instr('abc', 'z')", Value(0)},
        {"SELECT k_instr('ação', 'ã')", Value(3)},
        {"SELECT k_instr('abc', 'b', 0)", Value(0)},
        {"SELECT k_instr('abc', NULL)", Value()},
        {"SELECT k_replace('banana', 'a', 'o')", Value("bonono")},
        {"SELECT k_replace('banana', 'an')", Value("ba")},
        {"SELECT k_replace('banana', NULL)", Value("banana")},
        {"SELECT k_replace('aaa', 'a', '')", Value()},
        {"SELECT k_lpad('7', 3, '0')", Value("007")},
        {"SELECT k_rpad('ab', 5)", Value("ab   ")},
        {"SELECT k_lpad('abcdef', 3)", Value("abc")},
        {"SELECT k_lpad('ç', 3, 'ã')", Value("ããç")},
        {"SELECT k_rpad('a', 6, 'xy')", Value("axyxyx")},
        {"SELECT k_lpad('x', 0)", Value()},
        {"SELECT k_lpad(5, 3, 0)", Value("005")},
    });
}

TEST_F(SqliteFunctionsTest, DivisionModAndToNumber) {
    // k_mod takes the sign of the dividend and returns the dividend itself for a zero divisor. Its
    // result matches the decimal remainder: 5.5 mod 0.1 is 0, where a plain remainder of the two
    // doubles would leave about 0.1. k_to_number trims blanks, accepts a bare leading point and
    // exponents, applies G and D from a mask, passes numbers through, and gives NULL for empty
    // text.
    expectCases({
        {"SELECT k_div(7, 2)", Value(3.5)},
        {"SELECT k_div(6, 3)", Value(2)},
        {"SELECT k_div(1, 3)", Value(1.0 / 3.0)},
        {"SELECT k_div(NULL, 2)", Value()},
        {"SELECT k_div(1, NULL)", Value()},
        {"SELECT k_mod(7, 3)", Value(1)},
        {"SELECT k_mod(-7, 3)", Value(-1)},
        {"SELECT k_mod(7, -3)", Value(1)},
        {"SELECT k_mod(7, 0)", Value(7)},
        {"SELECT k_mod(5.5, 0.1)", Value(0)},
        {"SELECT k_mod(10.5, 3)", Value(1.5)},
        {"SELECT k_mod(NULL, 3)", Value()},
        {"SELECT k_to_number('12.5')", Value(12.5)},
        {"SELECT k_to_number(' 42 ')", Value(42)},
        {"SELECT k_to_number('-.5')", Value(-0.5)},
        {"SELECT k_to_number('1e3')", Value(1000)},
        {"SELECT k_to_number('1,234.50', '9G999D99')", Value(1234.5)},
        {"SELECT k_to_number(7)", Value(7)},
        {"SELECT k_to_number('')", Value()},
    });
}

// A bad number and a bad mask fail with different codes. Each kind of bad date field has a code of
// its own: a day past the month's end, including 29 February 2023, shares one code with day 32;
// month 13 and an unknown month name share another; text left over after the mask, hour 25 under
// HH24, hour 13 under HH and minute 61 each have one more.
TEST_F(SqliteFunctionsTest, FailuresCarryServerCodes) {
    const struct {
        std::string sql;
        const char* code;
    } cases[] = {
        {"SELECT k_div(1, 0)", "ORA-01476"},
        {"SELECT k_div(1.5, 0.0)", "ORA-01476"},
        {"SELECT k_to_number('abc')", "ORA-01722"},
        {"SELECT k_to_number('12a')", "ORA-01722"},
        {"SELECT k_substr('abc', 'x')", "ORA-01722"},
        {"SELECT k_to_char('abc', '99')", "ORA-01722"},
        {"SELECT k_to_char(5, 'abc')", "ORA-01481"},
        {"SELECT k_to_date('abc', 'DD/MM/YYYY')", "ORA-01861"},
        {"SELECT k_to_date('01-01-2024', 'DD\"x\"MM')", "ORA-01861"},
        {"SELECT k_to_date('32/01/2024', 'DD/MM/YYYY')", "ORA-01847"},
        {"SELECT k_to_date('29/02/2023', 'DD/MM/YYYY')", "ORA-01847"},
        {"SELECT k_to_date('01/13/2024', 'DD/MM/YYYY')", "ORA-01843"},
        {"SELECT k_to_date('01/01/2024 10', 'DD/MM/YYYY')", "ORA-01830"},
        {"SELECT k_to_date('01/01/2024 25:00', 'DD/MM/YYYY HH24:MI')", "ORA-01850"},
        {"SELECT k_to_date('01/01/2024 13:00', 'DD/MM/YYYY HH:MI')", "ORA-01849"},
        {"SELECT k_to_date('01/01/2024 10:61', 'DD/MM/YYYY HH24:MI')", "ORA-01851"},
        {"SELECT k_to_date('01-XYZ-2024', 'DD-MON-YYYY')", "ORA-01843"},
        {"SELECT k_to_char_date(45296, 'XX')", "ORA-01821"},
        {"SELECT k_trunc_date(45296, 'XX')", "ORA-01821"},
        {"SELECT k_instr('a', 'a', 1, 0)", "ORA-01428"},
        {"SELECT k_call('NO_SUCH.ROUTINE')", "ORA-06550"},
    };
    for (const auto& c : cases) {
        // Printing the statement shows which case a mismatched code came from.
        EXPECT_EQ(failureOf(c.sql), c.code) << c.sql;
    }
}

// localNow shifts the current time by the offset and breaks it into local calendar fields, so the
// expected value follows the machine's time zone. The offsets cover zero, hours ahead and weeks
// back.
TEST_F(SqliteFunctionsTest, SysdateIsTheLocalClockPlusTheSessionOffsetToTheSecond) {
    const auto localNow = [](double offsetSeconds) {
        const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(offsetSeconds);
        std::tm local{};
        // localtime_r fills the caller's tm. tm_year counts from 1900 and tm_mon from 0, hence the
        // +1900 and +1 below.
        localtime_r(&t, &local);
        return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec);
    };
    for (const double offset : {0.0, 3600.0 * 5, -86400.0 * 40}) {
        // The offset is set on the session before the query so that k_sysdate picks it up.
        db->session().clockOffsetSeconds = offset;
        const double sysdate = rawScalar(*db, "SELECT k_sysdate()").toDouble();
        // Two seconds, expressed in days, allows for the clock ticking between the query and
        // localNow.
        EXPECT_NEAR(sysdate, localNow(offset), 2.0 / 86400.0) << offset;
        const double seconds = sysdate * 86400.0;
        // sysdate times 86400 lying within 1e-3 of an integer means the value carries whole
        // seconds and no sub-second fraction.
        EXPECT_NEAR(seconds, std::round(seconds), 1e-3);
    }
}

TEST_F(SqliteFunctionsTest, CallDispatchesToRegisteredRoutinesWithTheCallingConnection) {
    // Each entry gives a name, a flag, a result SqlType, a minimum and a maximum argument count,
    // and a body that receives the calling Connection. ECHO's maximum of -1 accepts the four
    // arguments it is given below.
    RoutineRegistry::instance().add(
        {"TEST_FN.SESSION_COUNTER", true, SqlType::Number, 1, 1,
         [](Connection& c, const std::vector<Value>& args) {
             // On a connection's first call the counter reads as 0, so 5 and then 2 give 5 and 7.
             // The sum is stored back as an integer.
             Value& counter = c.session().variables["COUNTER"];
             counter = Value(static_cast<int64_t>(counter.toDouble() + args.at(0).toDouble()));
             return counter;
         }});
    RoutineRegistry::instance().add(
        {"TEST_FN.NEW_YEAR", true, SqlType::Date, 0, 0, [](Connection&, const std::vector<Value>&) {
             return Value(Date{daysFromCivil(2025, 1, 1, 0, 0, 1)});
         }});
    RoutineRegistry::instance().add(
        {"TEST_FN.ECHO", true, SqlType::Text, 0, -1, [](Connection&, const std::vector<Value>& args) {
             std::string out;
             for (const Value& a : args) {
                 // A null argument is spelled out as "null", because the text of a null Value is
                 // empty.
                 out += (a.isNull() ? "null" : a.toText()) + ";";
             }
             return Value(out);
         }});
    // Routine names match in any letter case, and the second call sees the first call's counter
    // because both run on db.
    expectCases({
        {"SELECT k_call('TEST_FN.SESSION_COUNTER', 5)", Value(5)},
        {"SELECT k_call('test_fn.session_counter', 2)", Value(7)},
        {"SELECT k_call('TEST_FN.NEW_YEAR')", Value(daysFromCivil(2025, 1, 1, 0, 0, 1))},
        {"SELECT k_call('TEST_FN.ECHO', 1, 'a', NULL, 2.5)", Value("1;a;null;2.5;")},
    });
    // A call with fewer arguments than the minimum of 1 fails with the same code as an unknown
    // routine.
    EXPECT_EQ(failureOf("SELECT k_call('TEST_FN.SESSION_COUNTER')"), "ORA-06550");
    // Session state belongs to the connection: another connection starts from nothing.
    auto other = Connection::open(folder.file("test.db"));
    EXPECT_TRUE(sameValue(Value(1), rawScalar(*other, "SELECT k_call('TEST_FN.SESSION_COUNTER', 1)")));
    EXPECT_TRUE(sameValue(Value(8), rawScalar(*db, "SELECT k_call('TEST_FN.SESSION_COUNTER', 1)")));
    other->close();
}

}  // namespace
}  // namespace korva::engine::test
