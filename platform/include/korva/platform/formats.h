#pragma once
// Dates and numbers as the library writes them.
//
// Date-times are days since 30 December 1899, the fraction being the time of day (for days
// before that date the fraction still counts forward from midnight). Dates are written
// "dd/mm/yyyy" whatever the workstation's regional format.
//
// Numbers follow display masks such as "##,###,##0.000": '0' a digit always shown, '#' a digit
// shown when significant, '.' the place of the decimal separator, ',' anywhere in the whole part
// groups thousands, text in quotes and any other character is copied as it stands, and up to
// three sections separated by ';' serve positive, negative and zero values. Values are rounded
// half away from zero at fifteen significant digits. The separators are the workstation's.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace korva::platform {

inline constexpr double kSecondsPerDay = 86400.0;

// The library's short date format in the toolkit's notation.
inline constexpr const char* kShortDateFormat = "dd/MM/yyyy";
inline constexpr const char* kLongTimeFormat = "hh:mm:ss";

QDate dayZero();  // 30 December 1899

QDateTime dateTimeFromDays(double days);  // local wall-clock time, to the millisecond
double daysFromDateTime(const QDateTime& dateTime);
double daysFromDate(const QDate& date);

// "dd/mm/yyyy".
QString formatDate(const QDate& date);
QString formatDate(double days);
// "dd/mm/yyyy", followed by " hh:mm:ss" when the time of day is not midnight.
QString formatDateTime(double days);
QString formatDateTime(const QDateTime& dateTime);
// Reads "d/m/yyyy" with an optional " h:m" or " h:m:s"; nothing when the text is no such date.
std::optional<double> parseDateTime(const QString& text);

struct NumberSeparators {
    QString decimal;
    QString group;
};

// The separators of the workstation's regional settings.
NumberSeparators workstationSeparators();

QString formatFloat(const QString& mask, double value);
QString formatFloat(const QString& mask, double value, const NumberSeparators& separators);

// Reads a number written with the given decimal separator (no thousands separators), with an
// optional sign and exponent and blanks around it; nothing when the text is no such number.
std::optional<double> parseFloat(const QString& text);
std::optional<double> parseFloat(const QString& text, const NumberSeparators& separators);

}  // namespace korva::platform
