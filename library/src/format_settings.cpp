/*
 * Keeps the library's date formats in one settings record, built on first use from the
 * workstation's locale and switched to the library's short date format by applyLibraryFormats.
 * Formats are stored with m for month, the toolkit's notation, and are turned into Qt's M only
 * when a date is written.
 */
#include "korva/library/format_settings.h"

#include <QLocale>

#include "korva/platform/formats.h"

namespace korva::library {

TFormatSettings& FormatSettings() {
    // The decimal separator is taken from the workstation once, on the first call.
    static TFormatSettings settings{workstationShortDateFormat(), platform::workstationSeparators().decimal};
    return settings;
}

void applyLibraryFormats() {
    FormatSettings().ShortDateFormat = QString::fromLatin1(kLibraryShortDateFormat);
}

QString qtDateFormat(const QString& toolkitFormat) {
    QString format = toolkitFormat;
    // Every m becomes M, so "dd/mm/yyyy" gives "dd/MM/yyyy".
    format.replace(QLatin1Char('m'), QLatin1Char('M'));
    return format;
}

QString workstationShortDateFormat() {
    // Qt writes months with M; the toolkit with m. Minutes do not occur in a date format.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    format.replace(QLatin1Char('M'), QLatin1Char('m'));
    return format;
}

QString DateToStr(double days) {
    return platform::dateTimeFromDays(days).date().toString(qtDateFormat(FormatSettings().ShortDateFormat));
}

QString DateTimeToStr(double days) {
    const QDateTime moment = platform::dateTimeFromDays(days);
    const QString date = moment.date().toString(qtDateFormat(FormatSettings().ShortDateFormat));
    // A value at exactly midnight prints as the date alone, with no time part.
    if (moment.time() == QTime(0, 0)) {
        return date;
    }
    return date + QLatin1Char(' ') + moment.time().toString(QStringLiteral("hh:mm:ss"));
}

}  // namespace korva::library
