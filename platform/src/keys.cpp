/*
 * Translates Qt key codes into numeric VirtualKey codes and reads the key code and typed character
 * from a QKeyEvent. virtualKeyOf passes the event's key and keypad flag to virtualKeyFromQt. That
 * function tries keypad keys first, then digits and letters, then function keys, then the
 * named-key table, and returns 0 for anything unmapped.
 */
#include "korva/platform/keys.h"

#include <QKeyEvent>

namespace korva::platform {

namespace {

struct KeyPair {
    int qtKey;
    VirtualKey virtualKey;
};

constexpr KeyPair kNamedKeys[] = {
    {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},      {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},      {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},       {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},         {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},       {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},        {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},          {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},        {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},      {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},        {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Semicolon, 186},  {Qt::Key_Equal, 187},
    {Qt::Key_Comma, 188},      {Qt::Key_Minus, 189},
    {Qt::Key_Period, 190},     {Qt::Key_Slash, 191},
    {Qt::Key_QuoteLeft, 192},  {Qt::Key_BracketLeft, 219},
    {Qt::Key_Backslash, 220},  {Qt::Key_BracketRight, 221},
    {Qt::Key_Apostrophe, 222},
};

// Consulted only for keypad events. Keypad keys missing here fall through to the general rules, so
// keypad Enter still maps through kNamedKeys to 13.
constexpr KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111},
};

}  // namespace

VirtualKey virtualKeyFromQt(int qtKey, bool keypad) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
            // Keypad digits get their own range: keypad 5 gives 96 + 5 = 101.
            return static_cast<VirtualKey>(96 + (qtKey - Qt::Key_0));
        }
        for (const auto& pair : kKeypadKeys) {
            if (pair.qtKey == qtKey) {
                return pair.virtualKey;
            }
        }
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return static_cast<VirtualKey>(qtKey);  // digits and letters share their ASCII numbers
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // F1 to F24 map onto a run that starts at 112, so F3 gives 112 + 2 = 114.
        return static_cast<VirtualKey>(112 + (qtKey - Qt::Key_F1));
    }
    for (const auto& pair : kNamedKeys) {
        if (pair.qtKey == qtKey) {
            return pair.virtualKey;
        }
    }
    return 0;
}

VirtualKey virtualKeyOf(const QKeyEvent& event) {
    return virtualKeyFromQt(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

QChar typedCharacterOf(const QKeyEvent& event) {
    // Return and Enter both report character 13, whatever text the event carries.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        return QChar(13);
    }
    const QString text = event.text();
    // Keys without text, such as arrows or modifiers, give a null QChar; for multi-character text
    // only the first character is kept.
    return text.isEmpty() ? QChar() : text.front();
}

}  // namespace korva::platform
