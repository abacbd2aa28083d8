/*
 * Converts between doubles and the server's text form of numbers through Decimal, which holds a
 * sign, a digit string and a power of ten with at most 15 significant digits. formatNumber and
 * formatNumberMask both start from Decimal::fromDouble, round with Decimal::rounded and read
 * single places back with digitAt. The mask path first turns the TO_CHAR mask into a NumberMask
 * with parseMask. parseNumber checks the text against a strict grammar before handing it to
 * std::from_chars, and parseNumberMask strips the mask's decoration and then reuses it. Whole
 * results come back as int64_t through normalized.
 */
#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "korva/engine/value.h"

namespace korva::engine {
namespace {

// fromDouble asks to_chars for this many significant digits: one before the point and 14 after it
// in scientific form.
constexpr int kSignificantDigits = 15;
// Below 2^53 every whole number is exact in a double, so normalized's conversion to int64_t loses
// nothing under this limit.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

// Restores the rule that digits has no trailing zeros. When nothing is left, as after rounding
// 0.004 to two places, the value becomes the canonical zero, which also clears the sign.
void stripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    if (d.digits.empty()) {
        d = Decimal{};
    }
}

// Digits as plain text with the point where it belongs (no sign).
std::string plainDigits(const Decimal& d) {
    const int size = static_cast<int>(d.digits.size());
    // Example: digits "5" with exponent -1 (0.05) gives ".05"; no zero is written before the
    // point.
    if (d.exponent <= 0) {
        return "." + std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
    }
    // Example: digits "12" with exponent 4 gives "1200".
    if (size <= d.exponent) {
        return d.digits + std::string(static_cast<std::size_t>(d.exponent - size), '0');
    }
    // Example: digits "12345" with exponent 3 gives "123.45".
    return d.digits.substr(0, static_cast<std::size_t>(d.exponent)) + "." +
           d.digits.substr(static_cast<std::size_t>(d.exponent));
}

// Writes one digit before the point and shifts the exponent down by one to match, so digits "15"
// with exponent 51 give "1.5E+50". The value must be non-zero, since digits[0] is read.
std::string scientificDigits(const Decimal& d) {
    std::string out(1, d.digits[0]);
    if (d.digits.size() > 1) {
        out += "." + d.digits.substr(1);
    }
    const int e = d.exponent - 1;
    out += e < 0 ? "E-" : "E+";
    out += std::to_string(std::abs(e));
    return out;
}

// Only space, tab, carriage return and newline count as blanks. An all-blank text gives an empty
// view, which parseNumber then rejects for having no digit.
std::string_view trimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

// Compares s from pos with a word already in upper case, ignoring case on the s side only. Returns
// false when the word would run past the end.
bool startsWithNoCase(std::string_view s, std::size_t pos, std::string_view word) {
    if (pos + word.size() > s.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (upper(s[pos + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// The parts of a TO_CHAR number mask, in the only order parseMask accepts: FM, S, $, integer
// positions, a point with fraction positions, then one of MI, PR or a trailing S.
struct NumberMask {
    bool fm = false;
    bool leadingSign = false;    // S before the digits
    bool trailingSign = false;   // S after the digits
    bool trailingMinus = false;  // MI
    bool angleBrackets = false;  // PR
    bool dollar = false;
    std::string intPart;   // '9', '0', ',' and 'G'
    char point = 0;        // '.', 'D' or 0
    std::string fracPart;  // '9' and '0'
    // Counts the characters after FM. A value that overflows prints width + 1 '#' characters.
    int width = 0;
};

// Returns nullopt when characters are left over, when no 9 or 0 appears, or when the integer part
// starts with a separator. For example, "FM9,990.00MI" parses, while "99X" and ",999" do not.
std::optional<NumberMask> parseMask(std::string_view text) {
    NumberMask m;
    std::size_t i = 0;
    if (startsWithNoCase(text, i, "FM")) {
        m.fm = true;
        i += 2;
    }
    m.width = static_cast<int>(text.size() - i);
    if (i < text.size() && upper(text[i]) == 'S') {
        m.leadingSign = true;
        ++i;
    }
    if (i < text.size() && text[i] == '$') {
        m.dollar = true;
        ++i;
    }
    for (; i < text.size(); ++i) {
        const char c = upper(text[i]);
        if (c == '9' || c == '0' || c == ',' || c == 'G') {
            m.intPart += c;
        } else {
            break;
        }
    }
    if (i < text.size() && (text[i] == '.' || upper(text[i]) == 'D')) {
        // '.' passes through upper unchanged and 'd' becomes 'D', so the formatter only has to
        // check for 'D'.
        m.point = upper(text[i]);
        for (++i; i < text.size() && (text[i] == '9' || text[i] == '0'); ++i) {
            m.fracPart += text[i];
        }
    }
    if (startsWithNoCase(text, i, "MI")) {
        m.trailingMinus = true;
        i += 2;
    } else if (startsWithNoCase(text, i, "PR")) {
        m.angleBrackets = true;
        i += 2;
    } else if (!m.leadingSign && i < text.size() && upper(text[i]) == 'S') {
        m.trailingSign = true;
        ++i;
    }
    const bool hasDigit = m.intPart.find_first_of("90") != std::string::npos || !m.fracPart.empty();
    if (i != text.size() || !hasDigit) {
        return std::nullopt;
    }
    if (!m.intPart.empty() && (m.intPart.front() == ',' || m.intPart.front() == 'G')) {
        return std::nullopt;  // a group separator needs a digit before it
    }
    return m;
}

// Index 0 of the session's numeric characters is the decimal separator and index 1 the group
// separator. A shorter string falls back to the given character.
char separator(std::string_view numericCharacters, std::size_t index, char fallback) {
    return numericCharacters.size() > index ? numericCharacters[index] : fallback;
}

}  // namespace

// Zero, the infinities and NaN all give the zero Decimal. Example: 123.45 prints as
// "1.23450000000000e+02". Dropping the point gives "123450000000000". The exponent becomes 2 + 1 =
// 3, because Decimal puts the point before the first digit. Stripping the zeros leaves "12345".
Decimal Decimal::fromDouble(double v) {
    Decimal d;
    if (v == 0.0 || !std::isfinite(v)) {
        return d;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                                   kSignificantDigits - 1);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = text.find('e');
    d.negative = v < 0;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            d.digits += c;
        }
    }
    int exp10 = 0;
    const auto expText = text.substr(e + 1);
    // from_chars for integers does not take a leading '+', so it is skipped; a leading '-' is
    // parsed as usual.
    std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(), exp10);
    d.exponent = exp10 + 1;
    stripTrailingZeros(d);
    return d;
}

// Rebuilds the text in the 0.digits e exponent layout that Decimal uses, and lets from_chars do
// the rounding to binary.
double Decimal::toDouble() const {
    if (isZero()) {
        return 0.0;
    }
    const std::string text = (negative ? "-0." : "0.") + digits + "e" + std::to_string(exponent);
    double v = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

Decimal Decimal::rounded(int places) const {
    const int keep = exponent + places;
    if (isZero() || keep >= static_cast<int>(digits.size())) {
        return *this;
    }
    if (keep < 0) {
        return Decimal{};
    }
    Decimal out;
    out.negative = negative;
    out.exponent = exponent;
    out.digits = digits.substr(0, static_cast<std::size_t>(keep));
    // Rounds half away from zero. Only the first dropped digit is looked at, and the sign plays no
    // part, because digits hold the magnitude.
    if (digits[static_cast<std::size_t>(keep)] >= '5') {
        // Carry: trailing 9s become 0. If every kept digit was 9, a new leading 1 raises the
        // exponent, so 9.996 to two places becomes digits "1" with exponent 2, which is 10.
        int i = keep - 1;
        for (; i >= 0 && out.digits[static_cast<std::size_t>(i)] == '9'; --i) {
            out.digits[static_cast<std::size_t>(i)] = '0';
        }
        if (i >= 0) {
            ++out.digits[static_cast<std::size_t>(i)];
        } else {
            out.digits.insert(out.digits.begin(), '1');
            ++out.exponent;
        }
    }
    stripTrailingZeros(out);
    return out;
}

// Drops the digits past the place without any carry. When no digit before that place survives, the
// result is zero, as for 0.09 truncated to one place.
Decimal Decimal::truncated(int places) const {
    const int keep = exponent + places;
    if (isZero() || keep >= static_cast<int>(digits.size())) {
        return *this;
    }
    if (keep <= 0) {
        return Decimal{};
    }
    Decimal out = *this;
    out.digits.resize(static_cast<std::size_t>(keep));
    stripTrailingZeros(out);
    return out;
}

// Maps a power of ten to a position in digits. For 123.45 (exponent 3), power 2 is index 1 ('1')
// and power -1 is index 4 ('4'). Powers outside the digits read as 0, which supplies the leading
// and trailing zeros a mask asks for.
int Decimal::digitAt(int power) const {
    const int index = exponent - power;  // 1-based
    if (index < 1 || index > static_cast<int>(digits.size())) {
        return 0;
    }
    return digits[static_cast<std::size_t>(index - 1)] - '0';
}

double toDouble(const Number& n) {
    return std::holds_alternative<int64_t>(n) ? static_cast<double>(std::get<int64_t>(n))
                                              : std::get<double>(n);
}

// Whole doubles such as 5.0 or 1e3 become int64_t. 2.5, NaN, the infinities and whole values of
// 2^53 or more stay double.
Number normalized(double v) {
    if (std::isfinite(v) && std::fabs(v) < kExactIntegerLimit && v == std::trunc(v)) {
        return static_cast<int64_t>(v);
    }
    return v;
}

// Writes at most 15 significant digits, with no zero before the point: 0.25 gives ".25" and -1200
// gives "-1200".
std::string formatNumber(double v) {
    if (std::isnan(v)) {
        return "Nan";
    }
    if (std::isinf(v)) {
        return v < 0 ? "-Inf" : "Inf";
    }
    const Decimal d = Decimal::fromDouble(v);
    if (d.isZero()) {
        return "0";
    }
    // Like the server, very large and very small magnitudes switch to scientific notation.
    const bool scientific = d.exponent > 40 || d.exponent < -39;
    return (d.negative ? "-" : "") + (scientific ? scientificDigits(d) : plainDigits(d));
}

// Accepts an optional sign, digits with an optional point (at least one digit in all), and an
// optional exponent that must carry digits. "5.", ".5" and "1e3" pass; ".", "1e" and "1 2" do not.
std::optional<Number> parseNumber(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    std::size_t digitCount = 0;
    bool integral = true;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        ++digitCount;
    }
    if (i < s.size() && s[i] == '.') {
        integral = false;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            ++digitCount;
        }
    }
    if (digitCount == 0) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        integral = false;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        const std::size_t expStart = i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        }
        if (i == expStart) {
            return std::nullopt;
        }
    }
    if (i != s.size()) {
        return std::nullopt;
    }
    const std::string_view unsignedText = (s[0] == '+') ? s.substr(1) : s;
    // Text with no point and no exponent is tried as int64_t first. A value too large for it, such
    // as 9223372036854775808, falls through to the double path.
    if (integral) {
        int64_t n = 0;
        const auto res = std::from_chars(unsignedText.data(), unsignedText.data() + unsignedText.size(), n);
        if (res.ec == std::errc{} && res.ptr == unsignedText.data() + unsignedText.size()) {
            return n;
        }
    }
    double v = 0.0;
    std::string copy(unsignedText);
    // from_chars does not accept a missing integer part, so "-.5" becomes "-0.5" and ".5" becomes
    // "0.5".
    if (copy.size() > 1 && copy[0] == '-' && copy[1] == '.') {
        copy.insert(1, "0");
    } else if (!copy.empty() && copy[0] == '.') {
        copy.insert(0, "0");
    }
    const auto res = std::from_chars(copy.data(), copy.data() + copy.size(), v);
    // Only a syntax failure gives nullopt here; result_out_of_range is let through to normalized.
    if (res.ec != std::errc{} && res.ec != std::errc::result_out_of_range) {
        return std::nullopt;
    }
    return normalized(v);
}

// Rounds to the number of fraction positions, lays out the integer positions from the highest
// power of ten down, then adds the point, the fraction and the sign decoration. Example: 12 with
// "9,999" leaves the first 9 blank, and the comma too, since no digit precedes it. With the sign
// slot the result is "   12".
std::optional<std::string> formatNumberMask(double v, std::string_view maskText,
                                            std::string_view numericCharacters) {
    const auto parsed = parseMask(maskText);
    if (!parsed || !std::isfinite(v)) {
        return std::nullopt;
    }
    const NumberMask& m = *parsed;
    const int places = static_cast<int>(m.fracPart.size());
    const Decimal d = Decimal::fromDouble(v).rounded(places);
    // A value that rounds to zero, such as -0.001 with two places, prints without a minus.
    const bool negative = d.negative && !d.isZero();
    const int intDigits = d.isZero() ? 0 : std::max(0, d.exponent);
    int intPositions = 0;
    for (char c : m.intPart) {
        intPositions += (c == '9' || c == '0') ? 1 : 0;
    }
    // Too many integer digits fill the field with '#': 1234 with "999" gives "####".
    if (intDigits > intPositions) {
        return std::string(static_cast<std::size_t>(m.width + 1), '#');
    }
    // Every integer position from the first '0' of the mask onward prints a digit, so "0999"
    // writes 5 as "0005".
    const auto zeroFrom = m.intPart.find('0');

    // Integer part, left to right; positions left of the first printed digit stay blank.
    std::string intText;
    int blanks = 0;
    int power = intPositions;
    bool printedDigit = false;
    for (std::size_t k = 0; k < m.intPart.size(); ++k) {
        const char c = m.intPart[k];
        if (c == '9' || c == '0') {
            --power;
            // power counts down from intPositions - 1 to 0, so at each digit position it names the
            // place whose digit is printed.
            if (power < intDigits || (zeroFrom != std::string::npos && k >= zeroFrom)) {
                intText += static_cast<char>('0' + d.digitAt(power));
                printedDigit = true;
            } else {
                ++blanks;
            }
        } else if (printedDigit) {
            // ',' always prints a comma, while 'G' prints the session's group separator. A
            // separator that comes before the first printed digit becomes a blank.
            intText += (c == 'G') ? separator(numericCharacters, 1, ',') : ',';
        } else {
            ++blanks;
        }
    }

    std::string fracText;
    for (int j = 0; j < places; ++j) {
        fracText += static_cast<char>('0' + d.digitAt(-(j + 1)));
    }
    // FM drops trailing zeros only under '9' fraction positions; '0' positions keep theirs. So 1.5
    // with "FM9.90" stays "1.50", and with "FM9.99" gives "1.5".
    if (m.fm) {
        std::size_t keep = fracText.size();
        while (keep > 0 && m.fracPart[keep - 1] == '9' && fracText[keep - 1] == '0') {
            --keep;
        }
        fracText.resize(keep);
    }
    // The digit takes one blank position. A value below one that has fraction digits gets no units
    // digit: 0.5 with "999.99" prints ".50" after the blanks.
    if (!printedDigit && fracText.empty() && intPositions > 0) {
        intText = "0";  // zero prints one digit in the units place
        --blanks;
    }

    std::string body = m.dollar ? "$" : "";
    body += intText;
    if (m.point != 0) {
        body += (m.point == 'D') ? separator(numericCharacters, 0, '.') : '.';
    }
    body += fracText;

    // Without FM, blank padding keeps the field at a fixed width; the branches below then add the
    // sign slot.
    std::string out = m.fm ? "" : std::string(static_cast<std::size_t>(std::max(0, blanks)), ' ');
    // PR wraps a negative value in angle brackets and pads a positive one with a blank on each
    // side. S always writes a sign. MI and the default write '-', or a blank when FM is not set.
    if (m.angleBrackets) {
        out += negative ? "<" + body + ">" : (m.fm ? body : " " + body + " ");
    } else if (m.leadingSign) {
        out += (negative ? "-" : "+") + body;
    } else if (m.trailingSign) {
        out += body + (negative ? "-" : "+");
    } else if (m.trailingMinus) {
        out += body + (negative ? "-" : (m.fm ? "" : " "));
    } else {
        out += (negative ? "-" : (m.fm ? "" : " ")) + body;
    }
    return out;
}

// The mask only decides which separator characters apply: any D or G anywhere in it selects the
// session's characters. Angle brackets or a trailing '-' make the result negative. Group
// separators, '$' and blanks are removed and the decimal character becomes '.', so "1,234.50-"
// reads as -1234.5.
std::optional<Number> parseNumberMask(std::string_view text, std::string_view mask,
                                      std::string_view numericCharacters) {
    bool usesD = false;
    bool usesG = false;
    for (char c : mask) {
        usesD = usesD || upper(c) == 'D';
        usesG = usesG || upper(c) == 'G';
    }
    const char decimal = usesD ? separator(numericCharacters, 0, '.') : '.';
    const char group = usesG ? separator(numericCharacters, 1, ',') : ',';
    std::string clean;
    bool negative = false;
    std::string_view s = trimBlanks(text);
    if (s.size() >= 2 && s.front() == '<' && s.back() == '>') {
        negative = true;
        s = s.substr(1, s.size() - 2);
    } else if (!s.empty() && s.back() == '-') {
        negative = true;
        s.remove_suffix(1);
    }
    for (char c : s) {
        if (c == group || c == '$' || c == ' ') {
            continue;
        }
        clean += (c == decimal) ? '.' : c;
    }
    auto n = parseNumber(clean);
    if (!n || !negative) {
        return n;
    }
    if (std::holds_alternative<int64_t>(*n)) {
        return -std::get<int64_t>(*n);
    }
    return -std::get<double>(*n);
}

}  // namespace korva::engine
