/*
 * Maps the platform's system-colour names onto roles of the current application palette.
 */
#include "korva/platform/colors.h"

#include <QApplication>
#include <QPalette>

namespace korva::platform {

QColor systemColor(SystemColor color) {
    const QPalette palette = QApplication::palette();
    switch (color) {
        case SystemColor::ButtonFace:
            return palette.color(QPalette::Button);
        case SystemColor::ButtonText:
            return palette.color(QPalette::ButtonText);
        case SystemColor::Window:
            // Window and WindowText are the background and text of entry controls, so they take
            // Base and Text, while Menu takes the palette's Window role.
            return palette.color(QPalette::Base);
        case SystemColor::WindowText:
            return palette.color(QPalette::Text);
        case SystemColor::Menu:
            return palette.color(QPalette::Window);
        case SystemColor::MenuText:
            return palette.color(QPalette::WindowText);
        case SystemColor::Highlight:
            return palette.color(QPalette::Highlight);
        case SystemColor::HighlightText:
            return palette.color(QPalette::HighlightedText);
    }
    // A value outside the enum falls back to the window colour.
    return palette.color(QPalette::Window);
}

}  // namespace korva::platform
