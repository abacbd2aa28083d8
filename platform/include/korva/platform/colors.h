#pragma once
// The workstation's named colours, taken from the toolkit's palette.
#include <QColor>

namespace korva::platform {

enum class SystemColor {
    ButtonFace,  // dialog and button background
    ButtonText,
    Window,  // background of edit boxes and lists
    WindowText,
    Menu,  // menu background
    MenuText,
    Highlight,
    HighlightText,
};

QColor systemColor(SystemColor color);

// Fixed colours the screens use by name.
inline const QColor kNavy{0, 0, 128};
inline const QColor kWhite{255, 255, 255};
inline const QColor kBlack{0, 0, 0};

}  // namespace korva::platform
