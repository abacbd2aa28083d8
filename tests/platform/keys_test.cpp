// Key numbers as the library's handlers see them.
#include <gtest/gtest.h>

#include "korva/platform/gtest_printers.h"

#include <QKeyEvent>

#include "korva/platform/keys.h"

namespace {

using namespace korva::platform;

// The keypad flag changes the number for digits and minus, so 5 gives 53 or 101, but not for
// Enter, which matches Return at 13; Backtab gives the same number as Tab, and a key with no
// number gives 0.
TEST(KeysTest, ToolkitKeysBecomeVirtualKeyNumbers) {
    struct Case {
        int qtKey;
        bool keypad;
        VirtualKey expected;
    };
    const Case cases[] = {
        {Qt::Key_F9, false, 120},    {Qt::Key_F10, false, 121},    {Qt::Key_F1, false, 112},
        {Qt::Key_Return, false, 13}, {Qt::Key_Enter, true, 13},    {Qt::Key_Escape, false, 27},
        {Qt::Key_A, false, 65},      {Qt::Key_Z, false, 90},       {Qt::Key_5, false, 53},
        {Qt::Key_5, true, 101},      {Qt::Key_Minus, false, 189},  {Qt::Key_Minus, true, 109},
        {Qt::Key_Delete, false, 46}, {Qt::Key_Down, false, 40},    {Qt::Key_Tab, false, 9},
        {Qt::Key_Backtab, false, 9}, {Qt::Key_VolumeUp, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(virtualKeyFromQt(c.qtKey, c.keypad), c.expected) << std::hex << c.qtKey;
    }
}

// The typed character follows the key, not the event text: keypad Enter carries a control
// character yet gives 13. A key with no text such as F10 gives a null character, and a letter
// keeps the case of its text.
TEST(KeysTest, EitherEnterTypesCarriageReturnAndSilentKeysTypeNothing) {
    const QKeyEvent keypadEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\x03"));
    EXPECT_EQ(typedCharacterOf(keypadEnter), QChar(13));
    const QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(typedCharacterOf(returnKey), QChar(13));
    const QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    EXPECT_TRUE(typedCharacterOf(f10).isNull());
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    EXPECT_EQ(typedCharacterOf(letter), QLatin1Char('A'));
}

}  // namespace
