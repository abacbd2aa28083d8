// The reader's port and packet framer on a real pseudo-terminal pair.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <thread>

#include "korva/serial/com_data_packet.h"
#include "korva/serial/com_port.h"
#include "pty_pair.h"

namespace korva::serial {
namespace {

using namespace std::chrono_literals;
using testing::PtyPair;
using testing::spin;
using testing::waitUntil;

// The object name ComPort2 is also the section read from PORT.INI, as SerialReaderSettings shows.
// The port is given the pseudo-terminal path directly. Each packet from the framer is appended to
// received_.
class SerialReader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.start()) << "socat could not make a pseudo-terminal pair";
        port_.setObjectName(QStringLiteral("ComPort2"));
        port_.Settings().port = pty_.portEnd();
        packets_.SetComPort(&port_);
        // Setting the stop on AfterOpen means each Open, including a reopen after the device was
        // lost, frames on CR LF.
        QObject::connect(&port_, &ComPort::AfterOpen, [this] { packets_.SetStopString("\r\n"); });
        QObject::connect(&packets_, &ComDataPacket::Packet,
                         [this](const QString& text) { received_.append(text); });
    }

    void TearDown() override { port_.Close(); }

    // Waits with the event loop running, up to the default 10 s of waitUntil.
    bool receive(qsizetype count) {
        return waitUntil([&] { return received_.size() >= count; });
    }

    // Sends from a thread of its own, as a device does, while the test runs the event loop.
    void sendInBackground(QByteArray bytes) {
        // send blocks once the pseudo-terminal buffer is full, and it empties only when the port
        // reads, which needs the event loop on the test thread. A large send therefore runs on its
        // own thread.
        writer_ = std::thread([this, bytes] { sent_ = pty_.send(bytes); });
    }
    // The event loop keeps running until the writer reports, for up to 60 s, so the join does not
    // hang on a writer that waits for reads. With no writer started, this returns false.
    bool finishSending() {
        if (writer_.joinable()) {
            waitUntil([&] { return sent_.has_value(); }, 60s);
            writer_.join();
        }
        return sent_.value_or(false);
    }

    PtyPair pty_;
    ComPort port_;
    ComDataPacket packets_;
    QStringList received_;
    std::thread writer_;
    std::optional<bool> sent_;
};

// "00012" arrives behind the first line and its rest comes later, with CR and LF in separate
// writes. The 100 ms spins make each piece a read of its own. An empty line and a line of blanks
// are both packets.
TEST_F(SerialReader, EachLineIsOnePacketWithoutItsEnd) {
    port_.Open();
    ASSERT_TRUE(port_.Connected());
    ASSERT_TRUE(pty_.send("7891000100017\r\n00012"));
    ASSERT_TRUE(receive(1));
    spin(100ms);
    ASSERT_TRUE(pty_.send("345\r"));
    spin(100ms);
    ASSERT_TRUE(pty_.send("\n\r\n   \r\n"));
    ASSERT_TRUE(receive(4));
    EXPECT_EQ(received_, (QStringList{"7891000100017", "00012345", "", "   "}));
}

// The handler runs a nested event loop until all 8 bytes of "SECOND\r\n" are waiting. SECOND must
// not be delivered inside that loop: received_ still holds only FIRST and the depth never passes
// 1. It comes after the handler returns.
TEST_F(SerialReader, AHandlerEndsBeforeTheNextPacket) {
    int depth = 0;
    int deepest = 0;
    QObject::connect(&packets_, &ComDataPacket::Packet, [&](const QString& text) {
        deepest = std::max(deepest, ++depth);
        if (text == QLatin1String("FIRST")) {
            // A modal dialog's loop while the reader goes on sending.
            EXPECT_TRUE(pty_.send("SECOND\r\n"));
            waitUntil([&] { return port_.BytesAvailable() >= 8; });
            spin(100ms);
            EXPECT_EQ(received_, QStringList{"FIRST"});
        }
        --depth;
    });
    port_.Open();
    ASSERT_TRUE(pty_.send("FIRST\r\n"));
    ASSERT_TRUE(receive(2));
    EXPECT_EQ(received_, (QStringList{"FIRST", "SECOND"}));
    EXPECT_EQ(deepest, 1);
}

// ClearBuffer in the handler drops DURING and the "HALF" the framer already held. AFTER then
// arrives alone, not as "HALFAFTER".
TEST_F(SerialReader, ClearingTheInputInAHandlerDropsWhatArrivedMeanwhile) {
    QObject::connect(&packets_, &ComDataPacket::Packet, [&](const QString& text) {
        if (text == QLatin1String("FIRST")) {
            port_.SetDiscardNull(true);
            EXPECT_TRUE(pty_.send("DURING\r\n"));
            waitUntil([&] { return port_.BytesAvailable() >= 8; });
            port_.ClearBuffer(true, true);
            port_.SetDiscardNull(false);
        }
    });
    port_.Open();
    // The start of a line that came with the first one goes with the cleared input too.
    ASSERT_TRUE(pty_.send("FIRST\r\nHALF"));
    ASSERT_TRUE(receive(1));
    spin(200ms);
    ASSERT_TRUE(pty_.send("AFTER\r\n"));
    ASSERT_TRUE(receive(2));
    EXPECT_EQ(received_, (QStringList{"FIRST", "AFTER"}));
}

// packets_ is detached so only `own` frames. `own` deletes itself while handling DESTROY and
// attaches packets_ again; NEXT must then arrive through packets_ and the fixture's handler.
TEST_F(SerialReader, AHandlerMayDestroyTheFramerOrCloseThePort) {
    packets_.SetComPort(nullptr);
    auto* own = new ComDataPacket;
    own->SetComPort(&port_);
    QObject::connect(own, &ComDataPacket::Packet, [&](const QString& text) {
        received_.append(text);
        if (text == QLatin1String("DESTROY")) {
            delete own;
            packets_.SetComPort(&port_);
        } else if (text == QLatin1String("CLOSE")) {
            port_.Close();
        }
    });
    port_.Open();
    ASSERT_TRUE(pty_.send("DESTROY\r\n"));
    ASSERT_TRUE(receive(1));
    ASSERT_TRUE(pty_.send("NEXT\r\n"));
    ASSERT_TRUE(receive(2));
    EXPECT_EQ(received_, (QStringList{"DESTROY", "NEXT"}));

    // packets_ is detached again so each line is appended once, by the handler of the new `own`
    // alone.
    own = new ComDataPacket;
    packets_.SetComPort(nullptr);
    own->SetComPort(&port_);
    QObject::connect(own, &ComDataPacket::Packet, [&](const QString& text) {
        received_.append(text);
        if (text == QLatin1String("CLOSE")) {
            port_.Close();  // the line after it in the same chunk is not raised any more
        }
    });
    ASSERT_TRUE(pty_.send("CLOSE\r\nSTALE\r\n"));
    ASSERT_TRUE(receive(3));
    // The spin gives STALE time to come late if Close had not stopped it.
    spin(200ms);
    EXPECT_EQ(received_, (QStringList{"DESTROY", "NEXT", "CLOSE"}));
    EXPECT_FALSE(port_.Connected());
    delete own;
}

TEST_F(SerialReader, AMegabyteWithoutALineEndIsDroppedAndReadingGoesOn) {
    QSignalSpy tooLong(&packets_, &ComDataPacket::LineTooLong);
    port_.Open();
    // 1 MiB of '9' with no line end goes well past the framer's limit. It must raise LineTooLong
    // once, let AFTER through and leave the port open.
    sendInBackground(QByteArray(1 << 20, '9') + "\r\nAFTER\r\n");
    ASSERT_TRUE(receive(1));
    EXPECT_TRUE(finishSending());
    EXPECT_EQ(received_, QStringList{"AFTER"});
    EXPECT_EQ(tooLong.count(), 1);
    EXPECT_TRUE(port_.Connected());
}

TEST_F(SerialReader, LongReadsNulBytesAndInvalidUtf8) {
    port_.Open();
    // 10000 bytes is within the framer limit and still arrives as one packet.
    const QByteArray longRead(10000, '5');
    ASSERT_TRUE(pty_.send(longRead + "\r\n"));
    ASSERT_TRUE(
        pty_.send(QByteArray("12\0"
                             "34\r\n",
                             7)));
    ASSERT_TRUE(
        pty_.send("\xFF\xFE"
                  "789\r\n"));
    ASSERT_TRUE(receive(3));
    EXPECT_EQ(received_[0], QString::fromLatin1(longRead));
    EXPECT_EQ(received_[1], QString(QStringLiteral("12")) + QChar(0) + QStringLiteral("34"));
    EXPECT_EQ(received_[2], QStringLiteral("ÿþ789"));

    // With NUL discarding on, NULs are taken out of the input, so "\0" "56\0" CR LF gives "56".
    port_.SetDiscardNull(true);
    ASSERT_TRUE(
        pty_.send(QByteArray("\0"
                             "56\0\r\n",
                             6)));
    ASSERT_TRUE(receive(4));
    EXPECT_EQ(received_[3], QStringLiteral("56"));
}

// Stopping socat removes both pseudo-terminals. The port reports DeviceLost once, with its device
// path and a non-empty reason, and closes with one AfterClose. "PART" is never finished, and after
// the reopen AGAIN arrives without it.
TEST_F(SerialReader, ADeviceThatVanishesIsReportedAndTheNextOpenReadsAgain) {
    QSignalSpy lost(&port_, &ComPort::DeviceLost);
    QSignalSpy closed(&port_, &ComPort::AfterClose);
    port_.Open();
    ASSERT_TRUE(pty_.send("BEFORE\r\nPART"));
    ASSERT_TRUE(receive(1));
    pty_.stop();
    ASSERT_TRUE(waitUntil([&] { return lost.count() > 0; }));
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(lost.first().at(0).toString(), pty_.portEnd());
    EXPECT_FALSE(lost.first().at(1).toString().isEmpty());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(port_.Connected());

    // The link names are fixed when the pair is built, so the port's setting still names the new
    // end.
    ASSERT_TRUE(pty_.start());
    port_.Open();
    ASSERT_TRUE(pty_.send("AGAIN\r\n"));
    ASSERT_TRUE(receive(2));
    EXPECT_EQ(received_, (QStringList{"BEFORE", "AGAIN"}));
}

TEST_F(SerialReader, OpeningFailuresNameThePort) {
    qputenv("KORVA_SERIAL_COM7", QFile::encodeName(pty_.portEnd() + QStringLiteral(".missing")));
    struct Case {
        QString port;
        QString device;
    };
    // COM7 is mapped to a missing path, so the error carries that path. COM999999 matches no
    // device and carries an empty device. A plain path is its own device. what() always names the
    // port.
    const Case cases[] = {
        {QStringLiteral("COM7"), pty_.portEnd() + QStringLiteral(".missing")},
        {QStringLiteral("COM999999"), QString()},
        {QStringLiteral("/nonexistent/reader"), QStringLiteral("/nonexistent/reader")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        port_.Settings().port = c.port;
        try {
            port_.Open();
            ADD_FAILURE() << "the port opened";
        } catch (const PortOpenError& error) {
            EXPECT_EQ(error.port(), c.port);
            EXPECT_EQ(error.device(), c.device);
            EXPECT_FALSE(error.reason().isEmpty());
            EXPECT_NE(std::string(error.what()).find(c.port.toStdString()), std::string::npos);
        }
        EXPECT_FALSE(port_.Connected());
        // After a failed Open the port is closed, and clearing its buffers throws SerialError.
        EXPECT_THROW(port_.ClearBuffer(true, true), SerialError);
    }
    qunsetenv("KORVA_SERIAL_COM7");
}

// A second Open or Close does nothing: each event is raised once. Device holds the resolved path
// while open and is empty after Close.
TEST_F(SerialReader, OpenAndCloseRaiseTheirEventsOnce) {
    QSignalSpy opened(&port_, &ComPort::AfterOpen);
    QSignalSpy closed(&port_, &ComPort::AfterClose);
    port_.Open();
    port_.Open();
    EXPECT_EQ(port_.Device(), pty_.portEnd());
    port_.Close();
    port_.Close();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(port_.Device().isEmpty());
}

// The reader simulator plays a reader on the other end.
TEST_F(SerialReader, TheReaderSimulatorSendsEachCodeAsALine) {
    port_.Open();
    struct Case {
        QStringList arguments;
        QByteArray input;
        QStringList lines;
    };
    // With arguments, each code after the options is sent as one line. Without any, the lines on
    // standard input are sent, and an empty input line gives an empty packet.
    const Case cases[] = {
        {{QStringLiteral("--delay-ms"), QStringLiteral("20"), QStringLiteral("0001"), QStringLiteral("ação")},
         {},
         {QStringLiteral("0001"), QStringLiteral("ação")}},
        {{}, "7891\r\n\n42\n", {QStringLiteral("7891"), QString(), QStringLiteral("42")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        received_.clear();
        QProcess simulator;
        // The simulator writes to the reader's end; the device path comes first, then the options
        // and codes.
        simulator.start(QStringLiteral(KORVA_READER_SIM), QStringList{pty_.readerEnd()} + c.arguments);
        ASSERT_TRUE(simulator.waitForStarted());
        simulator.write(c.input);
        simulator.closeWriteChannel();
        // The test waits for the simulator to exit; its standard error is shown when the exit code
        // is not 0.
        ASSERT_TRUE(waitUntil([&] { return simulator.state() == QProcess::NotRunning; }));
        EXPECT_EQ(simulator.exitCode(), 0) << simulator.readAllStandardError().toStdString();
        ASSERT_TRUE(receive(c.lines.size()));
        EXPECT_EQ(received_, c.lines);
    }
}

TEST(ReaderSimulator, RefusesBadCommandLinesAndMissingDevices) {
    // No device, --delay-ms without a value, a negative delay, an unknown option and a missing
    // device must each end with a non-zero exit code and a message on standard error.
    const QStringList cases[] = {
        {},
        {QStringLiteral("/dev/null"), QStringLiteral("--delay-ms")},
        {QStringLiteral("/dev/null"), QStringLiteral("--delay-ms"), QStringLiteral("-3"),
         QStringLiteral("1")},
        {QStringLiteral("/dev/null"), QStringLiteral("--fast"), QStringLiteral("1")},
        {QStringLiteral("/nonexistent/reader"), QStringLiteral("1")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        QProcess simulator;
        simulator.start(QStringLiteral(KORVA_READER_SIM), arguments);
        ASSERT_TRUE(simulator.waitForFinished(10000));
        EXPECT_NE(simulator.exitCode(), 0);
        EXPECT_FALSE(simulator.readAllStandardError().isEmpty());
    }
}

// The settings file reaches the device's line settings. (A pseudo-terminal always keeps 8 data
// bits without parity, so those two are checked on the settings alone.)
class SerialReaderSettings : public SerialReader {
protected:
    // Default settings make the port COM1, and KORVA_SERIAL_COM1 maps that to the pseudo-terminal,
    // so a file that names no port still opens the pair. PORT.INI is written to the temporary
    // working directory.
    void SetUp() override {
        SerialReader::SetUp();
        ASSERT_TRUE(folder_.isValid());
        previous_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
        qputenv("KORVA_SERIAL_COM1", QFile::encodeName(pty_.portEnd()));
        port_.Settings() = PortSettings{};
    }
    void TearDown() override {
        SerialReader::TearDown();
        qunsetenv("KORVA_SERIAL_COM1");
        QDir::setCurrent(previous_);
    }
    void writeIni(const QByteArray& content) {
        QFile file(folder_.filePath(QStringLiteral("PORT.INI")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The port is closed, the settings are reloaded from the working directory's PORT.INI and the
    // port is opened again. The line settings are then read through the observer descriptor that
    // PtyPair opened before the port took the device.
    termios openedLine() {
        port_.Close();
        port_.LoadSettings(workingDirectorySettingsFile());
        port_.Open();
        termios line{};
        EXPECT_TRUE(pty_.portTermios(line));
        return line;
    }

    QTemporaryDir folder_;
    QString previous_;
};

TEST_F(SerialReaderSettings, WithoutAFileCom1At9600EightNoneOneHardware) {
    const termios line = openedLine();
    EXPECT_EQ(port_.Port(), QStringLiteral("COM1"));
    EXPECT_EQ(cfgetispeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(line.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
}

TEST_F(SerialReaderSettings, FileValuesReachTheLine) {
    struct Case {
        const char* what;
        QByteArray ini;
        speed_t speed;
        tcflag_t size;
        bool parity;
        bool twoStops;
        bool rtsCts;
        bool xonXoff;
    };
    const Case cases[] = {
        {"19200 in any case", "[comport2]\nbaudrate=19200\n", B19200, CS8, false, false, true, false},
        {"19201 gives 9600", "[ComPort2]\nBaudRate=19201\n", B9600, CS8, false, false, true, false},
        {"custom flow keeps hardware", "[ComPort2]\nBaudRate=4800\nFlowControl=Custom\n", B4800, CS8, false,
         false, true, false},
        {"2 stop bits, software flow", "[ComPort2]\nStopBits=2\nFlowControl=Software\n", B9600, CS8, false,
         true, false, true},
        {"no flow control", "[ComPort2]\nBaudRate=115200\nFlowControl=None\n", B115200, CS8, false, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings are reset for each case, since a load keeps every field the file leaves out and
        // values from an earlier case would carry over.
        port_.Settings() = PortSettings{};
        writeIni(c.ini);
        const termios line = openedLine();
        ASSERT_TRUE(port_.Connected());
        EXPECT_EQ(cfgetispeed(&line), c.speed);
        EXPECT_EQ(line.c_cflag & CSIZE, c.size);
        // Parity stays false in every case, as a pseudo-terminal keeps no parity.
        EXPECT_EQ((line.c_cflag & PARENB) != 0, c.parity);
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, c.rtsCts);
        EXPECT_EQ((line.c_iflag & IXON) != 0, c.xonXoff);
    }
}

// The error carries the port name from the file, COM999999, and not a device path.
TEST_F(SerialReaderSettings, APortNamedInTheFileThatCannotOpenIsReportedByItsName) {
    writeIni("[ComPort2]\nPort=COM999999\n");
    port_.LoadSettings(workingDirectorySettingsFile());
    try {
        port_.Open();
        FAIL() << "the port opened";
    } catch (const PortOpenError& error) {
        EXPECT_EQ(error.port(), QStringLiteral("COM999999"));
    }
}

}  // namespace
}  // namespace korva::serial
