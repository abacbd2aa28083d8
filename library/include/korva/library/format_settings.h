#pragma once
// The library's format settings: its own short date format, fixed at start-up to "dd/mm/yyyy"
// whatever the workstation's regional format, and the workstation's number separators. The
// host's formats (QLocale) are never touched.
//
// Date formats are written in the toolkit's notation: d, dd day; m, mm month; yy, yyyy year;
// any other character is copied.
#include <QString>

namespace korva::library {

inline constexpr const char* kLibraryShortDateFormat = "dd/mm/yyyy";

struct TFormatSettings {
    QString ShortDateFormat;   // until start-up: the workstation's
    QString DecimalSeparator;  // the workstation's
};

TFormatSettings& FormatSettings();

// Start-up: the short date format becomes "dd/mm/yyyy".
void applyLibraryFormats();

// A toolkit-notation date format in Qt's notation ("dd/mm/yyyy" -> "dd/MM/yyyy").
QString qtDateFormat(const QString& toolkitFormat);
// The workstation's short date format in the toolkit's notation.
QString workstationShortDateFormat();

// Days since 30 December 1899 as text with the library's short date format.
QString DateToStr(double days);
// The date, then " hh:nn:ss" when the time of day is not midnight.
QString DateTimeToStr(double days);

}  // namespace korva::library
