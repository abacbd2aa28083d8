// The sound player and the beep, counted as an operator would hear them.
#include <gtest/gtest.h>

#include "korva/platform/gtest_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "korva/platform/sound.h"

namespace {

using namespace korva::platform;

// KORVA_SOUNDS_DIR is pasted next to a string literal, so it must itself expand to a quoted path.
const QString kErrorTone = QStringLiteral(KORVA_SOUNDS_DIR "/Erro.wav");
const QString kOkTone = QStringLiteral(KORVA_SOUNDS_DIR "/Ok.wav");

class SoundTest : public ::testing::Test {
protected:
    // The counters are shared by every player and beep, so they are zeroed before each test.
    void SetUp() override { SoundCounters::reset(); }
};

// Two plays of the error tone and one of the ok tone are counted per file and in total; plays add
// nothing to the beep count.
TEST_F(SoundTest, PlaysAreCountedByFile) {
    SoundPlayer error;
    error.setFileName(kErrorTone);
    SoundPlayer ok;
    ok.setFileName(kOkTone);
    ASSERT_TRUE(error.fileExists());
    error.open();
    ok.open();
    error.play();
    error.play();
    ok.play();
    EXPECT_EQ(SoundCounters::plays(kErrorTone), 2);
    EXPECT_EQ(SoundCounters::plays(kOkTone), 1);
    EXPECT_EQ(SoundCounters::totalPlays(), 3);
    EXPECT_EQ(SoundCounters::beeps(), 0);
    // The same file named another way is the same sound.
    EXPECT_EQ(SoundCounters::plays(QDir(KORVA_SOUNDS_DIR).filePath(QStringLiteral("../sounds/Erro.wav"))), 2);
}

// A missing file makes open throw; play throws until the player is opened and again after close,
// and a refused play counts nothing.
TEST_F(SoundTest, PlayerRefusesWhatItCannotDo) {
    SoundPlayer player;
    player.setFileName(QStringLiteral("C:\\Work\\Erro.wav"));
    EXPECT_FALSE(player.fileExists());
    EXPECT_THROW(player.open(), SoundError);
    EXPECT_THROW(player.play(), SoundError) << "not open";
    EXPECT_EQ(SoundCounters::totalPlays(), 0);

    player.setFileName(kErrorTone);
    player.open();
    player.close();
    EXPECT_THROW(player.play(), SoundError) << "closed again";
}

// Each case is written to its own .wav file and opened, and only the unchanged tone opens. The
// truncated case keeps half the tone, and the compressed case overwrites the two bytes at offset
// 20, the format code of a standard wave header. A refused open must leave the player closed.
TEST_F(SoundTest, OnlyWaveFilesOpen) {
    QTemporaryDir folder;
    const QByteArray tone = [] {
        QFile file(kOkTone);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(tone.isEmpty());
    struct Case {
        const char* name;
        QByteArray content;
        bool opens;
    };
    const Case cases[] = {
        {"the generated tone", tone, true},
        {"empty", QByteArray(), false},
        {"text", QByteArray("RIFF but not really a wave file"), false},
        {"truncated data chunk", tone.left(tone.size() / 2), false},
        {"compressed samples", QByteArray(tone).replace(20, 2, QByteArray("\x02\x00", 2)), false},
    };
    for (const Case& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".wav"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        SoundPlayer player;
        player.setFileName(path);
        if (c.opens) {
            EXPECT_NO_THROW(player.open()) << c.name;
            EXPECT_TRUE(player.isOpen()) << c.name;
        } else {
            EXPECT_THROW(player.open(), SoundError) << c.name;
            EXPECT_FALSE(player.isOpen()) << c.name;
        }
    }
}

// Beeps have their own counter and add nothing to the plays.
TEST_F(SoundTest, BeepsAreCounted) {
    beep();
    beep();
    EXPECT_EQ(SoundCounters::beeps(), 2);
    EXPECT_EQ(SoundCounters::totalPlays(), 0);
}

}  // namespace
