// The two upper-casings.
#include <gtest/gtest.h>

#include "korva/platform/gtest_printers.h"

#include <QLocale>

#include "korva/platform/text.h"

namespace {

using namespace korva::platform;

// upperAsciiOnly changes only a to z, leaving accented letters and ñ as they are, while
// upperLocale raises them too. The call without a locale uses the workstation's, which must give
// the same result as Brazilian Portuguese.
TEST(TextTest, BothUpperCasings) {
    struct Case {
        const char* text;
        const char* asciiOnly;
        const char* locale;
    };
    const Case cases[] = {
        {"com3", "COM3", "COM3"},
        {"ímpar", "íMPAR", "ÍMPAR"},
        {"ação da câmara", "AçãO DA CâMARA", "AÇÃO DA CÂMARA"},
        {"Já ÉRA", "Já ÉRA", "JÁ ÉRA"},
        {"", "", ""},
        {"123-xyz_ñ", "123-XYZ_ñ", "123-XYZ_Ñ"},
    };
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(upperAsciiOnly(text), QString::fromUtf8(c.asciiOnly)) << c.text;
        EXPECT_EQ(upperLocale(text, portuguese), QString::fromUtf8(c.locale)) << c.text;
        EXPECT_EQ(upperLocale(text), QString::fromUtf8(c.locale)) << "workstation locale: " << c.text;
    }
}

}  // namespace
