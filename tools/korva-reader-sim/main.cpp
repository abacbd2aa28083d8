// korva-reader-sim DEVICE [--delay-ms N] [--baud N] [CODE...]
//
// Plays a serial barcode reader: writes each code to the serial device followed by carriage
// return and line feed, as a reader does after every read. Without codes on the command line it
// sends each line of standard input. DEVICE is a device path or a port name (COM1, ...), mapped
// to a device as the label screen maps it.
#include <QCoreApplication>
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

constexpr int kWriteTimeoutMs = 10000;

struct Options {
    QString device;
    int delayMs = 0;
    int baudRate = 9600;
    QStringList codes;
};

void printUsage() {
    std::cerr << "usage: korva-reader-sim DEVICE [--delay-ms N] [--baud N] [CODE...]\n"
                 "  Writes each CODE (or each line of standard input) followed by CR LF.\n";
}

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
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isDelay = argument == QLatin1String("--delay-ms");
        if (isDelay || argument == QLatin1String("--baud")) {
            const auto value =
                i + 1 < arguments.size() ? positiveNumber(arguments[i + 1], isDelay) : std::nullopt;
            if (!value) {
                std::cerr << "korva-reader-sim: " << argument.toStdString() << " needs a whole number\n";
                return std::nullopt;
            }
            (isDelay ? options.delayMs : options.baudRate) = *value;
            ++i;
        } else if (argument == QLatin1String("--")) {
            options.codes.append(arguments.mid(i + 1));
            break;
        } else if (argument.startsWith(QLatin1String("--"))) {
            std::cerr << "korva-reader-sim: unknown option " << argument.toStdString() << "\n";
            return std::nullopt;
        } else if (options.device.isEmpty()) {
            options.device = argument;
        } else {
            options.codes.append(argument);
        }
    }
    if (options.device.isEmpty()) {
        return std::nullopt;
    }
    return options;
}

bool send(QSerialPort& port, const QString& code) {
    const QByteArray bytes = code.toUtf8() + "\r\n";
    if (port.write(bytes) != bytes.size()) {
        return false;
    }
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
    const std::optional<QString> device = korva::serial::resolveSerialDevice(options->device);
    if (!device) {
        std::cerr << "korva-reader-sim: no serial device is mapped to " << options->device.toStdString()
                  << "\n";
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
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!sendOne(QString::fromStdString(line))) {
            return 1;
        }
    }
    return 0;
}
