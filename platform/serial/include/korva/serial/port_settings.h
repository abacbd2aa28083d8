#pragma once
// The line settings of a serial port and their loading from an INI settings file.
//
// INI rules: "[section]" lines open a section, "key=value" lines give values; section names,
// keys and the listed values are compared without regard to case; blanks around names and
// values are ignored, as is one pair of quotes around a value; lines starting with ";" or "#"
// are comments; the first occurrence of a key counts. The file is read as UTF-8 (a byte-order
// mark is skipped), or as Latin-1 when it is not valid UTF-8.
//
// Keys of the port's section, all optional (a missing file or key leaves the value as it was):
//   Port            any text (a name such as COM1, or a device path)
//   BaudRate        Custom, 110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000,
//                   57600, 115200, 128000, 256000; anything else gives 9600
//   CustomBaudRate  read only when BaudRate is Custom; a positive whole number, else 9600
//   StopBits        1, 1.5, 2; anything else gives 1
//   DataBits        5, 6, 7, 8; anything else gives 8
//   Parity          None, Odd, Even, Mark, Space; anything else gives None
//   FlowControl     Hardware, Software, None; Custom or anything else keeps the flow settings
#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <string>

namespace korva::serial {

enum class StopBits { One, OneAndHalf, Two };
enum class Parity { None, Odd, Even, Mark, Space };
enum class DtrControl { Disable, Enable, Handshake };
enum class RtsControl { Disable, Enable, Handshake, Toggle };

struct FlowSettings {
    bool outCtsFlow = true;
    bool outDsrFlow = false;
    DtrControl controlDtr = DtrControl::Disable;
    RtsControl controlRts = RtsControl::Handshake;
    bool xonXoffOut = false;
    bool xonXoffIn = false;

    // RTS handshake with CTS output flow, no XON/XOFF (DTR and DSR untouched).
    void setHardware();
    // XON/XOFF both ways; RTS and CTS flow off.
    void setSoftware();
    // Everything off.
    void setNone();

    friend bool operator==(const FlowSettings&, const FlowSettings&) = default;
};

// A port's settings before any file is read: COM1, 9600 baud, 8 data bits, no parity, 1 stop
// bit, hardware flow control with DTR disabled.
struct PortSettings {
    QString port = QStringLiteral("COM1");
    int baudRate = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    FlowSettings flow;

    friend bool operator==(const PortSettings&, const PortSettings&) = default;
};

// Failures of the serial layer.
class SerialError : public std::runtime_error {
public:
    explicit SerialError(const std::string& message) : std::runtime_error(message) {}
};

// The settings file exists but cannot be read.
class SettingsFileError : public SerialError {
public:
    using SerialError::SerialError;
};

// Overwrites the settings named in `section` of the INI file `path`. A missing file changes
// nothing; a file that exists but cannot be read raises SettingsFileError.
void loadPortSettings(PortSettings& settings, const QString& path, const QString& section);
// The same over the bytes of a settings file already read.
void applyPortSettings(PortSettings& settings, const QByteArray& fileBytes, const QString& section);

// The settings file of the serial reader: PORT.INI in the current working directory. When no
// file has exactly that name, a file whose name differs only in case is taken.
QString workingDirectorySettingsFile();

}  // namespace korva::serial
