// The reader's settings file: INI rules, the value lists and what a value outside them gives.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "korva/serial/port_settings.h"

namespace korva::serial {
namespace {

// A start state with software flow, so the cases can show that Hardware replaces it while Custom
// leaves it alone.
PortSettings softwareFlow() {
    PortSettings settings;
    settings.flow.setSoftware();
    return settings;
}

// The settings file is looked for in the working directory, so each test moves into a fresh folder
// and TearDown moves back.
class PortSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    void write(const QString& name, const QByteArray& content) {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Section ComPort2 is read over a copy of `settings`; any field the file does not set keeps
    // its value from the start state.
    PortSettings load(PortSettings settings = {}) {
        loadPortSettings(settings, workingDirectorySettingsFile(), QStringLiteral("ComPort2"));
        return settings;
    }

    QTemporaryDir folder_;
    QString previous_;
};

// Without PORT.INI every field keeps its default: COM1, 9600, 8 data bits, no parity, 1 stop bit,
// CTS output flow with RTS handshake, and DTR, DSR and XON/XOFF off.
TEST_F(PortSettingsFile, NoFileKeepsCom1At9600EightNoneOneWithHardwareFlow) {
    const PortSettings settings = load();
    EXPECT_EQ(settings.port, QStringLiteral("COM1"));
    EXPECT_EQ(settings.baudRate, 9600);
    EXPECT_EQ(settings.dataBits, 8);
    EXPECT_EQ(settings.parity, Parity::None);
    EXPECT_EQ(settings.stopBits, StopBits::One);
    EXPECT_TRUE(settings.flow.outCtsFlow);
    EXPECT_EQ(settings.flow.controlRts, RtsControl::Handshake);
    EXPECT_EQ(settings.flow.controlDtr, DtrControl::Disable);
    EXPECT_FALSE(settings.flow.outDsrFlow);
    EXPECT_FALSE(settings.flow.xonXoffIn);
    EXPECT_FALSE(settings.flow.xonXoffOut);
}

TEST_F(PortSettingsFile, ValuesAndTheirDefaults) {
    struct Case {
        const char* what;
        QByteArray content;
        PortSettings start;
        std::function<void(PortSettings&)> expect;  // changes from `start`
    };
    // Only listed baud rates are taken, so 19201 gives 9600. BaudRate=Custom uses CustomBaudRate
    // when it is a positive number and otherwise keeps the start rate. Unknown stop bits, data
    // bits and parity give 1, 8 and None. Unknown FlowControl and Custom keep the flow settings as
    // they were.
    const Case cases[] = {
        {"19200 taken", "[ComPort2]\nBaudRate=19200\n", {}, [](auto& s) { s.baudRate = 19200; }},
        {"keys, values and section in any case",
         "[COMPORT2]\r\nbaudrate=19200\r\nPARITY=even\r\nsTopBiTs=2\r\n",
         {},
         [](auto& s) {
             // Section names, keys and values match without regard to case, and CR LF line ends
             // read the same as LF.
             s.baudRate = 19200;
             s.parity = Parity::Even;
             s.stopBits = StopBits::Two;
         }},
        {"19201 gives 9600", "[ComPort2]\nBaudRate=19201\n",
         [] {
             PortSettings s;
             s.baudRate = 4800;
             return s;
         }(),
         [](auto& s) { s.baudRate = 9600; }},
        {"custom rate",
         "[ComPort2]\nBaudRate=custom\nCustomBaudRate=250000\n",
         {},
         [](auto& s) { s.baudRate = 250000; }},
        {"custom rate missing", "[ComPort2]\nBaudRate=Custom\n", {}, [](auto&) {}},
        {"custom rate not a number", "[ComPort2]\nBaudRate=Custom\nCustomBaudRate=fast\n", {}, [](auto&) {}},
        {"custom rate zero", "[ComPort2]\nBaudRate=Custom\nCustomBaudRate=0\n", {}, [](auto&) {}},
        {"custom rate ignored without Custom",
         "[ComPort2]\nBaudRate=1200\nCustomBaudRate=250000\n",
         {},
         [](auto& s) { s.baudRate = 1200; }},
        {"blanks and quotes around values",
         "[ ComPort2 ]\n  BaudRate =  \"38400\"  \nPort='COM4'\n",
         {},
         [](auto& s) {
             // Blanks around the section name, the key and the value are dropped, and so is one
             // pair of single or double quotes.
             s.baudRate = 38400;
             s.port = QStringLiteral("COM4");
         }},
        {"port taken as written",
         "[ComPort2]\nPort=com3\n",
         {},
         [](auto& s) { s.port = QStringLiteral("com3"); }},
        {"a device path as port",
         "[ComPort2]\nPort=/dev/ttyUSB0\n",
         {},
         [](auto& s) { s.port = QStringLiteral("/dev/ttyUSB0"); }},
        {"1.5 stop bits",
         "[ComPort2]\nStopBits=1.5\n",
         {},
         [](auto& s) { s.stopBits = StopBits::OneAndHalf; }},
        {"unknown stop bits give 1", "[ComPort2]\nStopBits=3\n",
         [] {
             // Starting at Two makes the One result show the fallback.
             PortSettings s;
             s.stopBits = StopBits::Two;
             return s;
         }(),
         [](auto& s) { s.stopBits = StopBits::One; }},
        {"7 data bits", "[ComPort2]\nDataBits=7\n", {}, [](auto& s) { s.dataBits = 7; }},
        {"unknown data bits give 8", "[ComPort2]\nDataBits=9\n",
         [] {
             // Starting at 5 makes the 8 result show the fallback.
             PortSettings s;
             s.dataBits = 5;
             return s;
         }(),
         [](auto& s) { s.dataBits = 8; }},
        {"odd, mark and space parity",
         "[ComPort2]\nParity=ODD\n",
         {},
         [](auto& s) { s.parity = Parity::Odd; }},
        {"mark parity", "[ComPort2]\nParity=mark\n", {}, [](auto& s) { s.parity = Parity::Mark; }},
        {"space parity", "[ComPort2]\nParity=Space\n", {}, [](auto& s) { s.parity = Parity::Space; }},
        {"unknown parity gives none", "[ComPort2]\nParity=par\n",
         [] {
             // Starting at Odd makes the None result show the fallback.
             PortSettings s;
             s.parity = Parity::Odd;
             return s;
         }(),
         [](auto& s) { s.parity = Parity::None; }},
        {"software flow", "[ComPort2]\nFlowControl=software\n", {}, [](auto& s) { s.flow.setSoftware(); }},
        {"no flow control", "[ComPort2]\nFlowControl=None\n", {}, [](auto& s) { s.flow.setNone(); }},
        {"hardware flow over software", "[ComPort2]\nFlowControl=HARDWARE\n", softwareFlow(),
         [](auto& s) { s.flow.setHardware(); }},
        {"custom flow keeps the hardware settings", "[ComPort2]\nFlowControl=Custom\n", {}, [](auto&) {}},
        {"custom flow keeps software settings", "[ComPort2]\nFlowControl=Custom\n", softwareFlow(),
         [](auto&) {}},
        {"unknown flow keeps the settings", "[ComPort2]\nFlowControl=RTS\n", {}, [](auto&) {}},
        {"another section is not read",
         "[ComPort1]\nBaudRate=19200\n[ComPort2]\nDataBits=7\n[Other]\nParity=Odd\n",
         {},
         [](auto& s) { s.dataBits = 7; }},
        {"keys before any section are not read", "BaudRate=19200\n[ComPort2]\n", {}, [](auto&) {}},
        {"comments are skipped",
         "[ComPort2]\n; BaudRate=19200\n# DataBits=5\nParity=Even\n",
         {},
         [](auto& s) { s.parity = Parity::Even; }},
        {"the first of a repeated key counts",
         "[ComPort2]\nBaudRate=2400\nbaudrate=4800\n",
         {},
         [](auto& s) { s.baudRate = 2400; }},
        {"byte-order mark",
         "\xEF\xBB\xBF[ComPort2]\nBaudRate=57600\n",
         {},
         [](auto& s) { s.baudRate = 57600; }},
        {"Latin-1 file",
         "[ComPort2]\nPort=LEITOR\xC9\n",
         {},
         [](auto& s) { s.port = QStringLiteral("LEITORÉ"); }},
        {"lines without a key",
         "[ComPort2]\n=19200\nBaudRate\nDataBits=6\n",
         {},
         [](auto& s) { s.dataBits = 6; }},
    };
    // Every case writes the same PORT.INI, replacing the file the case before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(QStringLiteral("PORT.INI"), c.content);
        PortSettings expected = c.start;
        c.expect(expected);
        // Comparing whole structs fails on any field changed outside what `expect` names.
        EXPECT_EQ(load(c.start), expected);
    }
}

// The file is found by name without regard to case: port.ini is read where PORT.INI is asked for.
TEST_F(PortSettingsFile, ANameDifferingOnlyInCaseIsFound) {
    write(QStringLiteral("port.ini"), "[ComPort2]\nBaudRate=115200\n");
    EXPECT_EQ(load().baudRate, 115200);
}

// A folder named PORT.INI exists but cannot be read as a file. The load throws SettingsFileError
// and leaves the settings exactly at their start values.
TEST_F(PortSettingsFile, AFileThatCannotBeReadIsAFailure) {
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("PORT.INI")));
    PortSettings settings;
    EXPECT_THROW(loadPortSettings(settings, workingDirectorySettingsFile(), QStringLiteral("ComPort2")),
                 SettingsFileError);
    EXPECT_EQ(settings, PortSettings{});
}

}  // namespace
}  // namespace korva::serial
