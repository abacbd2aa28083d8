#include "korva/platform/fonts.h"

#include <QCoreApplication>
#include <QFont>

namespace korva::platform {

namespace {

struct FamilyMapping {
    const char* named;
    const char* installed;  // from fonts-liberation or fonts-dejavu-core
};

// Liberation is metric-compatible with Arial, Times New Roman and Courier New. The bitmap
// "MS Sans Serif" and Tahoma have no metric twin; DejaVu Sans, of the Verdana cut that Tahoma
// narrows, is what the screens were laid out with here.
constexpr FamilyMapping kFamilies[] = {
    {"MS Sans Serif", "DejaVu Sans"},   {"Microsoft Sans Serif", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},          {"Verdana", "DejaVu Sans"},
    {"Arial", "Liberation Sans"},       {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

}  // namespace

QString mappedFontFamily(const QString& named) {
    for (const FamilyMapping& mapping : kFamilies) {
        if (named.compare(QLatin1String(mapping.named), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(mapping.installed);
        }
    }
    return named;
}

void mapFontFamilies() {
    static const bool mapped = [] {
        // A substitute is asked before the system's own fallbacks, so an alias another font
        // package brings (such as Times New Roman to Nimbus Roman) never takes over.
        for (const FamilyMapping& mapping : kFamilies) {
            QFont::insertSubstitution(QString::fromLatin1(mapping.named),
                                      QString::fromLatin1(mapping.installed));
        }
        return true;
    }();
    (void)mapped;
}

}  // namespace korva::platform

namespace {

// Before any screen asks for a font.
void mapFontFamiliesAtStartUp() {
    korva::platform::mapFontFamilies();
}
Q_COREAPP_STARTUP_FUNCTION(mapFontFamiliesAtStartUp)

}  // namespace
