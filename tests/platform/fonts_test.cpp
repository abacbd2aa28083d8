// The fonts the screens name resolve to the same installed fonts on every machine, whatever other
// font packages bring along.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include "korva/platform/application.h"
#include "korva/platform/font_package.h"
#include "korva/platform/fonts.h"

namespace korva::platform {
namespace {

// Pairs a family name the screens use with the family that is expected to be drawn for it.
struct NamedFamily {
    const char* named;
    const char* installed;
};

const NamedFamily kNamedFamilies[] = {
    {"MS Sans Serif", "DejaVu Sans"},        {"Tahoma", "DejaVu Sans"},          {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
};

QFont sized(const QString& family, bool bold) {
    QFont font(family);
    // A fixed pixel size makes the compared metrics independent of the screen's resolution.
    font.setPixelSize(21);
    font.setBold(bold);
    return font;
}

TEST(FontFamilies, EachNamedFamilyIsDrawnWithItsInstalledFontAndItsMetrics) {
    // The application object is obtained before any font is resolved, so the checks run with it in
    // place.
    Application::instance();
    // The sample mixes accented letters, punctuation, digits and wide glyphs, so a width
    // difference in any of them shows up in the advance.
    const QString sample = QStringLiteral("Caixa não localizada ! 1000000099 Wg");
    for (const NamedFamily& family : kNamedFamilies) {
        SCOPED_TRACE(family.named);
        EXPECT_EQ(mappedFontFamily(QString::fromLatin1(family.named)), QString::fromLatin1(family.installed));
        for (bool bold : {false, true}) {
            const QFont named = sized(QString::fromLatin1(family.named), bold);
            const QFont installed = sized(QString::fromLatin1(family.installed), bold);
            EXPECT_EQ(QFontInfo(named).family(), QString::fromLatin1(family.installed));
            // Equal height and advance show that the named family is drawn with the installed
            // font's metrics, not only reported under its name.
            EXPECT_EQ(QFontMetrics(named).height(), QFontMetrics(installed).height());
            EXPECT_EQ(QFontMetrics(named).horizontalAdvance(sample),
                      QFontMetrics(installed).horizontalAdvance(sample));
        }
    }
    // A family that is not in the table maps to itself.
    EXPECT_EQ(mappedFontFamily(QStringLiteral("DejaVu Serif")), QStringLiteral("DejaVu Serif"))
        << "a family that needs no mapping is left alone";
}

// The same checks in a process that sees an extra font package with aliases of its own.
TEST(FontFamilies, AnotherFontPackageChangesNothing) {
    // The rerun executes the same binary, so this check keeps the rerun from starting another
    // rerun.
    if (testkit::isRerunWithAnotherFontPackage()) {
        GTEST_SKIP() << "already the rerun";
    }
    // The filter selects only the named-family test, so a passing rerun reports exactly one passed
    // test.
    const testkit::FontPackageRun run =
        testkit::rerunWithAnotherFontPackage(QStringLiteral("FontFamilies.EachNamedFamily*"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The output is printed on failure, so the rerun's own messages show why it failed.
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
}

}  // namespace
}  // namespace korva::platform
