#pragma once
// Key codes as the library's handlers see them: the workstation's virtual-key numbers, so that a
// handler reads "F10 is 121" whatever the toolkit calls the key.
#include <QChar>
#include <QtGlobal>

class QKeyEvent;

namespace korva::platform {

using VirtualKey = quint16;

inline constexpr VirtualKey vkBack = 8;
inline constexpr VirtualKey vkTab = 9;
inline constexpr VirtualKey vkReturn = 13;
inline constexpr VirtualKey vkEscape = 27;
inline constexpr VirtualKey vkSpace = 32;
inline constexpr VirtualKey vkLeft = 37;
inline constexpr VirtualKey vkUp = 38;
inline constexpr VirtualKey vkRight = 39;
inline constexpr VirtualKey vkDown = 40;
inline constexpr VirtualKey vkDelete = 46;
inline constexpr VirtualKey vkF1 = 112;
inline constexpr VirtualKey vkF9 = 120;
inline constexpr VirtualKey vkF10 = 121;
inline constexpr VirtualKey vkF12 = 123;

// The virtual-key number of a toolkit key (Qt::Key plus the keypad flag); 0 when it has none.
VirtualKey virtualKeyFromQt(int qtKey, bool keypad = false);
VirtualKey virtualKeyOf(const QKeyEvent& event);

// The character a key press types, as a character handler sees it: Enter gives 13 whichever
// Enter key was pressed; a key that types nothing gives the null character.
QChar typedCharacterOf(const QKeyEvent& event);

}  // namespace korva::platform
