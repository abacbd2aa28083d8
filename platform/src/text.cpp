/*
 * Upper-cases text either by ASCII rules only or by a locale's rules.
 */
#include "korva/platform/text.h"

namespace korva::platform {

QString upperAsciiOnly(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        // Only a–z change, so "ação" becomes "AçãO".
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - ('a' - 'A'));
        }
    }
    return result;
}

QString upperLocale(const QString& text) {
    return upperLocale(text, QLocale::system());
}

QString upperLocale(const QString& text, const QLocale& locale) {
    return locale.toUpper(text);
}

}  // namespace korva::platform
