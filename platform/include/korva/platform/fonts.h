#pragma once
// The screens name the fonts of the workstations they were drawn for ("MS Sans Serif", "Tahoma",
// "Times New Roman", "Arial"). Linux has none of them, and what it falls back to depends on
// whatever fonts a machine happens to have. Each named family is mapped here to a font that
// scripts/setup installs, metric-compatible where one exists, so that a screen lays out the
// same on every machine.
#include <QString>

namespace korva::platform {

// The installed family a named family is drawn with; the family itself when it is not mapped.
QString mappedFontFamily(const QString& named);

// Makes every mapped family resolve to its installed font in this process. Idempotent; runs by
// itself when the application object is made.
void mapFontFamilies();

}  // namespace korva::platform
