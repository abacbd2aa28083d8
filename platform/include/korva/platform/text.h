#pragma once
// The two upper-casings of the library. Each routine uses the one it calls for.
#include <QLocale>
#include <QString>

namespace korva::platform {

// Changes only the letters a to z; accented and other letters keep their case.
QString upperAsciiOnly(const QString& text);

// The locale's upper-casing, accented letters included.
QString upperLocale(const QString& text);
QString upperLocale(const QString& text, const QLocale& locale);

}  // namespace korva::platform
