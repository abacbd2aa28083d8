// Cutting the reader's byte stream into packets, and turning a packet into text.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include "korva/serial/com_data_packet.h"
#include "korva/serial/packet_framer.h"

namespace korva::serial {
namespace {

// The cases are built on the framer's own default limit, so they follow it if it changes.
constexpr qsizetype kLimit = PacketFramer::kDefaultMaxLine;

QByteArray repeated(char c, qsizetype count) {
    return QByteArray(count, c);
}

TEST(PacketFramer, CutsLinesWhateverTheChunks) {
    struct Case {
        const char* what;
        QList<QByteArray> chunks;
        QList<QByteArray> packets;
        int overflows;
    };
    // The stop is CR LF by default. A line of exactly kLimit bytes still passes. One byte more and
    // the whole line, its stop included, is dropped and counted as one overflow, however many
    // chunks it spans and even when its CR and LF arrive apart.
    const Case cases[] = {
        {"two lines in one chunk", {"A1\r\nB2\r\n"}, {"A1", "B2"}, 0},
        {"CR and LF in different chunks", {"A1\r", "\nB", "2\r\n"}, {"A1", "B2"}, 0},
        {"byte by byte", {"1", "2", "\r", "\n"}, {"12"}, 0},
        {"an empty line", {"\r\n"}, {""}, 0},
        {"blanks only", {"   \r\n"}, {"   "}, 0},
        {"lone CR and LF stay in the packet", {"A\rB\nC\r\n"}, {"A\rB\nC"}, 0},
        {"CR before the stop", {"A\r\r\n"}, {"A\r"}, 0},
        {"no stop yet", {"123"}, {}, 0},
        {"a line of exactly the limit", {repeated('x', kLimit) + "\r\n"}, {repeated('x', kLimit)}, 0},
        {"the limit with CR and LF apart",
         {repeated('x', kLimit) + "\r", "\nOK\r\n"},
         {repeated('x', kLimit), "OK"},
         0},
        {"one over the limit is dropped whole", {repeated('x', kLimit + 1) + "\r\nOK\r\n"}, {"OK"}, 1},
        {"over the limit in pieces",
         {repeated('x', 40000), repeated('y', 40000), "TAIL\r\nOK\r\n"},
         {"OK"},
         1},
        {"a megabyte without a line end, then lines",
         {repeated('z', 1 << 20), "\r\nA\r\nB\r\n"},
         {"A", "B"},
         1},
        {"the end of an over-long line split", {repeated('z', kLimit + 5) + "\r", "\nA\r\n"}, {"A"}, 1},
        {"two over-long lines",
         {repeated('a', kLimit + 1) + "\r\n" + repeated('b', kLimit + 1) + "\r\nC\r\n"},
         {"C"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh framer per case, so no held bytes, dropping state or overflow count carry into
        // the next case.
        PacketFramer framer;
        QList<QByteArray> packets;
        for (const QByteArray& chunk : c.chunks) {
            framer.feed(chunk, packets);
        }
        EXPECT_EQ(packets, c.packets);
        // The overflow count covers every over-long line met across all the chunks of the case, so
        // "two over-long lines" expects 2.
        EXPECT_EQ(framer.takeOverflows(), c.overflows);
    }
}

// 2000 pieces of 1000 bytes make 2,000,000 bytes with no stop. held() must never pass kLimit, so
// past the limit the framer drops bytes rather than buffering them. It stays in dropping state
// until a stop arrives, and the line after that stop comes through whole.
TEST(PacketFramer, HoldsNoMoreThanTheLimitWhileALineNeverEnds) {
    PacketFramer framer;
    QList<QByteArray> packets;
    const QByteArray piece = repeated('n', 1000);
    qsizetype mostHeld = 0;
    for (int i = 0; i < 2000; ++i) {
        framer.feed(piece, packets);
        mostHeld = std::max(mostHeld, framer.held());
    }
    EXPECT_TRUE(packets.isEmpty());
    EXPECT_LE(mostHeld, kLimit);
    EXPECT_TRUE(framer.droppingLine());
    framer.feed("\r\nNEXT\r\n", packets);
    EXPECT_EQ(packets, QList<QByteArray>{"NEXT"});
    EXPECT_FALSE(framer.droppingLine());
}

// With "#!" as the stop, a lone '#' stays in the packet. The stop is still found when its '#' ends
// one chunk and its '!' starts the next, which closes "a#b". An empty stop is refused with
// invalid_argument.
TEST(PacketFramer, OtherStopTexts) {
    PacketFramer framer("#!");
    QList<QByteArray> packets;
    framer.feed("a#b#", packets);
    framer.feed("!c#!", packets);
    EXPECT_EQ(packets, (QList<QByteArray>{"a#b", "c"}));
    EXPECT_THROW(framer.setStop({}), std::invalid_argument);
}

// Without clear the held "HALF" would join the next line and give "HALFWHOLE".
TEST(PacketFramer, ClearForgetsAPartialLine) {
    PacketFramer framer;
    QList<QByteArray> packets;
    framer.feed("HALF", packets);
    framer.clear();
    framer.feed("WHOLE\r\n", packets);
    EXPECT_EQ(packets, QList<QByteArray>{"WHOLE"});
}

// The whole packet is read as UTF-8 when it is valid; otherwise each byte becomes one Latin-1
// character, and a cut sequence counts as invalid. NUL bytes and a byte-order mark stay as
// characters. Comparing the sizes as well catches text cut short at a NUL.
TEST(PacketText, Utf8WhenValidLatin1Otherwise) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"digits", "7891234567895", QStringLiteral("7891234567895")},
        {"UTF-8", "a\xC3\xA7\xC3\xA3o", QStringLiteral("ação")},
        {"invalid UTF-8",
         "\xFF\xFE"
         "12",
         QStringLiteral("ÿþ12")},
        {"cut UTF-8 sequence", "12\xC3", QStringLiteral("12Ã")},
        {"NUL bytes kept", QByteArray("A\0B\0", 4),
         QString(QStringLiteral("A")) + QChar(0) + u'B' + QChar(0)},
        {"byte-order mark kept",
         "\xEF\xBB\xBF"
         "1",
         QString(QChar(0xFEFF)) + u'1'},
        {"empty", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = ComDataPacket::DecodePacket(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.size(), c.text.size());
    }
}

}  // namespace
}  // namespace korva::serial
