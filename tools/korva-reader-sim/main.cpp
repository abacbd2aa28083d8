// korva-reader-sim DEVICE [--delay-ms N] [--baud N] [CODE...]
//
// Plays a serial barcode reader: writes each code to the serial device followed by carriage
// return and line feed, as a reader does after every read. Without codes on the command line it
// sends each line of standard input. DEVICE is a device path or a port name (COM1, ...), mapped
// to a device as the label screen maps it.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "korva/serial/device_names.h"

namespace {

// Each wait in send gives up after this many milliseconds without the port reporting written
// bytes, and the code then counts as failed.
constexpr int kWriteTimeoutMs = 10000;

// An empty codes list means the codes come from standard input, one per line.
struct Options {
    QString device;
    int delayMs = 0;
    int baudRate = 9600;
    QStringList codes;
    bool help = false;
};

const char* const kUsage =
    "usage: korva-reader-sim DEVICE [--delay-ms N] [--baud N] [--] [CODE...]\n"
    "  Plays a serial barcode reader: writes each CODE (or each line of standard input) to\n"
    "  DEVICE followed by CR LF.\n"
    "\n"
    "  DEVICE         a serial device or pseudo-terminal (/dev/ttyS0, /dev/pts/3) or a port name\n"
    "                 (COM1, ...) mapped as the label screen maps it (KORVA_SERIAL_COMn)\n"
    "  --delay-ms N   wait N milliseconds between two codes (default 0)\n"
    "  --baud N       line speed (default 9600)\n"
    "  --             what follows is codes, even when one starts with -\n"
    "  -h, --help     this text\n";

// Used only after a bad command line, so it writes to standard error; --help prints the same text
// to standard output instead.
void printUsage() {
    std::cerr << kUsage;
}

// A serial line is a terminal device; anything else (a file, a pipe, /dev/null) cannot carry
// the line settings, and writing to it would only look like a read.
bool isTerminal(const QString& device) {
    // O_NONBLOCK stops the probe from waiting on the line's carrier, and O_NOCTTY stops the device
    // from becoming the controlling terminal; the descriptor is closed straight after the test.
    const int descriptor = ::open(QFile::encodeName(device).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        // A failed open is not judged here: returning true lets QSerialPort::open fail later and
        // report its own error string.
        return true;  // the port's own open names the reason
    }
    const bool terminal = ::isatty(descriptor) != 0;
    ::close(descriptor);
    return terminal;
}

// Accepts only a non-negative int read by toInt, and accepts zero only when allowZero is set. So
// '--delay-ms 0' passes, while '--baud 0' and '--baud -5' are refused.
std::optional<int> positiveNumber(const QString& text, bool allowZero) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || (value == 0 && !allowZero)) {
        return std::nullopt;
    }
    return value;
}

std::optional<Options> parseOptions(const QStringList& arguments) {
    Options options;
    // Starts at 1 to skip the program name that QCoreApplication::arguments() puts first.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isDelay = argument == QLatin1String("--delay-ms");
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (isDelay || argument == QLatin1String("--baud")) {
            // A missing value and a bad value give the same message; the value is consumed by the
            // ++i below only when it was accepted.
            const auto value =
                i + 1 < arguments.size() ? positiveNumber(arguments[i + 1], isDelay) : std::nullopt;
            if (!value) {
                std::cerr << "korva-reader-sim: " << argument.toStdString() << " needs a whole number\n";
                return std::nullopt;
            }
            (isDelay ? options.delayMs : options.baudRate) = *value;
            ++i;
        } else if (argument == QLatin1String("--")) {
            // Everything after '--' is a code, even '-x' or a second '--'.
            options.codes.append(arguments.mid(i + 1));
            break;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            std::cerr << "korva-reader-sim: unknown option " << argument.toStdString() << "\n";
            return std::nullopt;
        } else if (options.device.isEmpty()) {
            options.device = argument;
        } else {
            options.codes.append(argument);
        }
    }
    // --help given alone needs no device.
    if (options.device.isEmpty() && !options.help) {
        std::cerr << "korva-reader-sim: no device given\n";
        return std::nullopt;
    }
    return options;
}

// Blocks until the port's output buffer is empty, so the delay between codes separates them on the
// line rather than only in the buffer.
bool send(QSerialPort& port, const QString& code) {
    const QByteArray bytes = code.toUtf8() + "\r\n";
    // A short write or a failed one (-1) returns false at once.
    if (port.write(bytes) != bytes.size()) {
        return false;
    }
    // Loops because a single waitForBytesWritten may return after only part of the buffer has gone
    // out.
    while (port.bytesToWrite() > 0) {
        if (!port.waitForBytesWritten(kWriteTimeoutMs)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const std::optional<Options> options = parseOptions(QCoreApplication::arguments());
    if (!options) {
        printUsage();
        return 2;
    }
    if (options->help) {
        std::cout << kUsage;
        return 0;
    }
    // nullopt means the name maps to no device, and the run stops before anything is opened.
    const std::optional<QString> device = korva::serial::resolveSerialDevice(options->device);
    if (!device) {
        std::cerr << "korva-reader-sim: no serial device is mapped to " << options->device.toStdString()
                  << "\n";
        return 1;
    }
    if (!isTerminal(*device)) {
        std::cerr << "korva-reader-sim: " << device->toStdString()
                  << " is not a serial device (a terminal): give a serial port or the reader's end of a "
                     "pseudo-terminal pair\n";
        return 1;
    }
    QSerialPort port(*device);
    port.setBaudRate(options->baudRate);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::WriteOnly)) {
        std::cerr << "korva-reader-sim: cannot open " << device->toStdString() << ": "
                  << port.errorString().toStdString() << "\n";
        return 1;
    }

    // The flag keeps the delay from being applied before the very first code.
    bool first = true;
    auto sendOne = [&](const QString& code) {
        if (!first && options->delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(options->delayMs));
        }
        first = false;
        if (!send(port, code)) {
            std::cerr << "korva-reader-sim: writing to " << device->toStdString()
                      << " failed: " << port.errorString().toStdString() << "\n";
            return false;
        }
        return true;
    };

    if (!options->codes.isEmpty()) {
        for (const QString& code : options->codes) {
            if (!sendOne(code)) {
                return 1;
            }
        }
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        // Strips a trailing CR, so input with CR LF line ends is sent as code CR LF rather than
        // code CR CR LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // An empty line is still sent, as a bare CR LF.
        if (!sendOne(QString::fromStdString(line))) {
            return 1;
        }
    }
    return 0;
}
