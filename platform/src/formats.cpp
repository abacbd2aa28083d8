/*
 * Converts between day numbers (fractional days counted from dayZero) and calendar dates and
 * times, and formats and parses dates and decimal numbers. A number mask splits into up to three
 * semicolon-separated sections (positive, negative, zero), and each is parsed into tokens plus
 * counts of digit places. The value is rounded to fifteen significant digits at the section's most
 * decimals. The digits are then laid into the tokens with the given decimal and group separators.
 * Parsing accepts an optional sign, digits with the given decimal separator, and an exponent.
 */
#include "korva/platform/formats.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <vector>

namespace korva::platform {

namespace {

constexpr qint64 kMillisecondsPerDay = 86'400'000;

// ---- dates ----------------------------------------------------------------------------------

struct DayAndTime {
    qint64 day;      // days from day zero
    qint64 msOfDay;  // milliseconds since midnight
};

// The fraction is taken as a magnitude, so -1.25 gives day -1 at 06:00, the time counted forward
// from that day's midnight. Near midnight, 2.9999999999 rounds to 86400000 ms, which carries over
// to day 3 at 00:00.
DayAndTime splitDays(double days) {
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * kMillisecondsPerDay);
    if (ms >= kMillisecondsPerDay) {  // rounding reached the next midnight
        ms -= kMillisecondsPerDay;
        whole += days < 0 ? -1 : 1;
    }
    return {static_cast<qint64>(whole), ms};
}

// ---- number masks ---------------------------------------------------------------------------

enum class TokenKind { Zero, Hash, Point, Comma, Literal };

struct Token {
    TokenKind kind;
    QString text;
};

struct Mask {
    std::vector<Token> tokens;
    int integerPlaceholders = 0;
    int minIntegerDigits = 0;
    int maxDecimals = 0;
    int minDecimals = 0;
    bool grouping = false;
};

// Semicolons inside single or double quotes stay in their section, and the quote characters are
// kept for parseSection. "0.00;(0.00)" gives two sections, and an empty mask gives one empty
// section.
QStringList splitSections(const QString& mask) {
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(QString());
            continue;
        }
        sections.last().append(c);
    }
    return sections;
}

// Quoted text becomes one literal without its quotes, and an unclosed quote runs to the end. 0 and
// # are digit places, the first '.' starts the decimals and later ones are dropped, a ',' before
// the point turns on grouping, and any other character is a literal.
Mask parseSection(const QString& section) {
    Mask mask;
    bool afterPoint = false;
    int decimalIndex = 0;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            mask.tokens.push_back({TokenKind::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            const bool zero = c == QLatin1Char('0');
            mask.tokens.push_back({zero ? TokenKind::Zero : TokenKind::Hash, {}});
            if (afterPoint) {
                ++decimalIndex;
                // maxDecimals counts every place after the point, minDecimals only up to the last
                // '0': .0## gives 3 and 1.
                mask.maxDecimals = decimalIndex;
                if (zero) {
                    mask.minDecimals = decimalIndex;
                }
            } else {
                ++mask.integerPlaceholders;
                if (zero && mask.minIntegerDigits == 0) {
                    mask.minIntegerDigits = -mask.integerPlaceholders;  // fixed up below
                }
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            mask.tokens.push_back({TokenKind::Point, {}});
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint) {
                mask.grouping = true;
            }
            mask.tokens.push_back({TokenKind::Comma, {}});
        } else if (c != QLatin1Char('.')) {
            mask.tokens.push_back({TokenKind::Literal, QString(c)});
        }
    }
    // The first '0' of the whole part makes every digit position from there on compulsory.
    if (mask.minIntegerDigits < 0) {
        // For #,##0 the '0' is the fourth of four places, stored as -4, giving 4 - 4 + 1 = 1
        // compulsory digit. For 00.## it was stored as -1, giving 2.
        mask.minIntegerDigits = mask.integerPlaceholders + mask.minIntegerDigits + 1;
    }
    return mask;
}

struct Digits {
    QString whole;     // no leading zeros; empty for zero
    QString decimals;  // exactly `decimals` digits
    // A value that rounds to nothing at the mask's decimals counts as zero, which lets formatFloat
    // drop the sign of -0.004 under 0.00.
    bool isZero() const {
        for (const QChar c : whole + decimals) {
            if (c != QLatin1Char('0')) {
                return false;
            }
        }
        return true;
    }
};

// Fifteen significant digits, then rounding half away from zero at `decimals` places.
Digits roundedDigits(double magnitude, int decimals) {
    Digits result;
    // Zero, infinity and NaN all give an empty whole part and all-zero decimals.
    if (magnitude == 0 || !std::isfinite(magnitude)) {
        result.decimals = QString(decimals, QLatin1Char('0'));
        return result;
    }
    // Fourteen digits after the point give fifteen significant digits. The exponent plus one is
    // how many of them belong to the whole part.
    const QString scientific = QString::number(magnitude, 'e', 14);  // d.dddddddddddddde+XX
    const qsizetype ePos = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(ePos).remove(QLatin1Char('.'));
    int wholeDigits = scientific.mid(ePos + 1).toInt() + 1;
    const int keep = wholeDigits + decimals;
    // keep is how many leading digits survive. For 0.004 at 2 decimals, wholeDigits is -2 and keep
    // 0, so the 4 only decides rounding and is dropped; 0.005 rounds up to 0.01. A negative keep
    // means the value is too small even to round, and every digit goes.
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        const bool roundUp = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        if (roundUp) {
            int i = keep - 1;
            // For 9.96 at one decimal, 99 is kept, the carry turns both nines to zeros, and a 1 is
            // prepended with one more whole digit, giving 10.0.
            while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
            } else {
                digits.prepend(QLatin1Char('1'));
                ++wholeDigits;
            }
        }
    }
    // Place the digits around the decimal point.
    if (wholeDigits <= 0) {
        digits.prepend(QString(-wholeDigits, QLatin1Char('0')));
        wholeDigits = 0;
    }
    const int total = wholeDigits + decimals;
    if (digits.size() < total) {
        digits.append(QString(total - digits.size(), QLatin1Char('0')));
    }
    result.whole = digits.left(wholeDigits);
    result.decimals = digits.mid(wholeDigits, decimals);
    // A zero whole part ends up empty, which applyMask then pads to the mask's compulsory digits.
    while (result.whole.startsWith(QLatin1Char('0'))) {
        result.whole.remove(0, 1);
    }
    return result;
}

// Pads the whole part to the compulsory digits and trims trailing decimal zeros down to the
// compulsory decimals, then walks the tokens. Whole digits are matched to places from the right,
// and a group separator follows every third digit counted from the units. Comma tokens emit
// nothing themselves.
QString applyMask(const Mask& mask, const Digits& digits, const NumberSeparators& separators) {
    QString whole = digits.whole;
    if (whole.size() < mask.minIntegerDigits) {
        whole.prepend(QString(mask.minIntegerDigits - whole.size(), QLatin1Char('0')));
    }
    QString decimals = digits.decimals;
    while (decimals.size() > mask.minDecimals && decimals.endsWith(QLatin1Char('0'))) {
        decimals.chop(1);
    }

    QString out;
    const auto wholeSize = static_cast<int>(whole.size());
    // Emits the whole-part digit at `fromRight` (0 = units) with the group separator after it.
    auto emitWholeDigit = [&](int fromRight) {
        out.append(whole.at(wholeSize - 1 - fromRight));
        if (mask.grouping && fromRight > 0 && fromRight % 3 == 0) {
            out.append(separators.group);
        }
    };
    auto emitAllWhole = [&] {
        for (int p = wholeSize - 1; p >= 0; --p) {
            emitWholeDigit(p);
        }
    };

    int wholeIndex = 0;
    int decimalIndex = 0;
    bool afterPoint = false;
    for (const Token& token : mask.tokens) {
        switch (token.kind) {
            case TokenKind::Literal:
                out.append(token.text);
                break;
            case TokenKind::Comma:
                break;
            case TokenKind::Point:
                afterPoint = true;
                // A mask with no whole places, such as .00, still shows the whole part before the
                // point: 12.5 gives 12.50.
                if (mask.integerPlaceholders == 0) {
                    emitAllWhole();
                }
                // The point is left out when every decimal was trimmed, so 5 under 0.## gives 5.
                if (!decimals.isEmpty()) {
                    out.append(separators.decimal);
                }
                break;
            case TokenKind::Zero:
            case TokenKind::Hash:
                if (afterPoint) {
                    if (decimalIndex < decimals.size()) {
                        out.append(decimals.at(decimalIndex));
                    }
                    ++decimalIndex;
                } else {
                    const int fromRight = mask.integerPlaceholders - 1 - wholeIndex;
                    // Under mask 0, 1234 has fromRight 0 at the only place, so digits 1, 2 and 3
                    // come out here before the units digit.
                    if (wholeIndex == 0) {  // digits beyond the mask's positions go first
                        for (int p = wholeSize - 1; p > fromRight; --p) {
                            emitWholeDigit(p);
                        }
                    }
                    // Places beyond the value's digits emit nothing: 5 under ##0 gives 5.
                    if (fromRight < wholeSize) {
                        emitWholeDigit(fromRight);
                    }
                    ++wholeIndex;
                }
                break;
        }
    }
    // With no whole places and no point, the whole part goes after everything else.
    if (mask.integerPlaceholders == 0 && !afterPoint) {
        emitAllWhole();
    }
    return out;
}

}  // namespace

// ---- dates ------------------------------------------------------------------------------------

QDate dayZero() {
    // Day number 0 falls on this date, so 1 is the next day and -1 the day before.
    return QDate(1899, 12, 30);
}

namespace {

// A day number's calendar day and time of day, as the wall clock reads them.
QDate dateOf(const DayAndTime& parts) {
    return dayZero().addDays(parts.day);
}

QTime timeOf(const DayAndTime& parts) {
    // msOfDay is below 86400000, so the narrowing to int cannot overflow.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(parts.msOfDay));
}

QString formatDateAndTime(const QDate& date, const QTime& time) {
    const QString day = formatDate(date);
    // A time under one second counts as midnight, and only the date is shown.
    if (time.msecsSinceStartOfDay() < 1000) {
        return day;
    }
    return day + QLatin1Char(' ') + time.toString(QLatin1String(kLongTimeFormat));
}

}  // namespace

QDateTime dateTimeFromDays(double days) {
    const DayAndTime parts = splitDays(days);
    return QDateTime(dateOf(parts), timeOf(parts));
}

double daysFromDateTime(const QDateTime& dateTime) {
    // The fraction takes the sign of the day count, mirroring splitDays: day -1 at 06:00 gives
    // -1.25, which splitDays turns back into day -1 at 06:00.
    const double whole = static_cast<double>(dayZero().daysTo(dateTime.date()));
    const double fraction = dateTime.time().msecsSinceStartOfDay() / static_cast<double>(kMillisecondsPerDay);
    return whole >= 0 ? whole + fraction : whole - fraction;
}

double daysFromDate(const QDate& date) {
    return static_cast<double>(dayZero().daysTo(date));
}

QString formatDate(const QDate& date) {
    return date.toString(QLatin1String(kShortDateFormat));
}

QString formatDate(double days) {
    return formatDate(dateOf(splitDays(days)));
}

QString formatDateTime(const QDateTime& dateTime) {
    return formatDateAndTime(dateTime.date(), dateTime.time());
}

// A day number is a wall-clock reading, shown as it stands: no local date-time is made of it,
// which would consult the system's time zone for every value a screen shows.
QString formatDateTime(double days) {
    const DayAndTime parts = splitDays(days);
    return formatDateAndTime(dateOf(parts), timeOf(parts));
}

std::optional<double> parseDateTime(const QString& text) {
    // Day, month and a four-digit year separated by slashes, then optional hours:minutes with
    // optional seconds; whitespace around the text is allowed.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // QDate rejects a day past the month's end, and QTime rejects hours above 23 or minutes and
    // seconds above 59; either gives nothing.
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0);
        if (!time.isValid()) {
            return std::nullopt;
        }
    }
    return daysFromDateTime(QDateTime(date, time));
}

// ---- numbers ----------------------------------------------------------------------------------

NumberSeparators workstationSeparators() {
    // Taken from the system locale, not from any default locale set inside the application.
    const QLocale system = QLocale::system();
    return {system.decimalPoint(), system.groupSeparator()};
}

QString formatFloat(const QString& mask, double value) {
    return formatFloat(mask, value, workstationSeparators());
}

QString formatFloat(const QString& mask, double value, const NumberSeparators& separators) {
    const QStringList sections = splitSections(mask);
    const bool negative = value < 0;
    const Mask positive = parseSection(sections.at(0));

    // A negative section of its own shows the magnitude without a sign.
    if (negative && sections.size() > 1 && !sections.at(1).isEmpty()) {
        const Mask negativeMask = parseSection(sections.at(1));
        // No minus sign is added here, so -1.5 under 0.00;(0.00) gives (1.50).
        return applyMask(negativeMask, roundedDigits(-value, negativeMask.maxDecimals), separators);
    }
    // Only an exact zero uses this section; a value that merely rounds to zero goes through the
    // positive one.
    if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        const Mask zeroMask = parseSection(sections.at(2));
        return applyMask(zeroMask, roundedDigits(0, zeroMask.maxDecimals), separators);
    }
    const Digits digits = roundedDigits(std::fabs(value), positive.maxDecimals);
    const QString text = applyMask(positive, digits, separators);
    // The sign is added only when a nonzero digit remains, so -0.004 under 0.00 gives 0.00.
    return negative && !digits.isZero() ? QLatin1Char('-') + text : text;
}

std::optional<double> parseFloat(const QString& text) {
    return parseFloat(text, workstationSeparators());
}

std::optional<double> parseFloat(const QString& text, const NumberSeparators& separators) {
    const QString point = QRegularExpression::escape(separators.decimal);
    // Built on each call because it depends on the decimal separator. Group separators are not
    // accepted, so with a comma decimal, 1.234,5 fails.
    const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([+-]?)(\d+(?:%1\d*)?|%1\d+)([eE][+-]?\d+)?\s*$)").arg(point));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The sign is applied after conversion. The separator becomes '.' because std::from_chars
    // reads only that form.
    QString plain = match.captured(2) + match.captured(3);
    plain.replace(separators.decimal, QStringLiteral("."));
    const QByteArray ascii = plain.toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (error != std::errc() || end != ascii.constData() + ascii.size()) {
        return std::nullopt;  // out of range
    }
    return match.captured(1) == QLatin1String("-") ? -value : value;
}

}  // namespace korva::platform
