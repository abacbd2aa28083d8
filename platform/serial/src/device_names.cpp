/*
 * Lists the system's serial devices in a stable order and turns a port name into a device path.
 * Devices sort by kind (ttyS, then ttyUSB, then ttyACM, then anything else), then by number, then
 * by full path. A COMn name picks the n-th device of that sorted list, counting from 1. A name
 * containing a slash passes through unchanged, and a name that platform::serialDevice maps to
 * something else is replaced by that mapping before any COMn lookup.
 */
#include "korva/serial/device_names.h"

#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <tuple>

#include "korva/platform/settings.h"

namespace korva::serial {

namespace {

// Sort key: kind of device, its number, then the whole path.
std::tuple<int, qlonglong, QString> orderOf(const QString& device) {
    // The number is compared as a number, so ttyUSB10 sorts after ttyUSB2. Names that don't match
    // get rank 3 and sort by path alone.
    static const QRegularExpression pattern(QStringLiteral("/?(?:dev/)?tty(S|USB|ACM)(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(device);
    if (!match.hasMatch()) {
        return {3, 0, device};
    }
    const QString kind = match.captured(1);
    const int rank = kind == QLatin1String("S") ? 0 : kind == QLatin1String("USB") ? 1 : 2;
    return {rank, match.captured(2).toLongLong(), device};
}

// n for a name COMn (n >= 1); nothing for other names.
std::optional<int> comNumber(const QString& portName) {
    // The first digit must be 1-9 and at most five more follow, so COM0 and COM01 give nothing and
    // the value fits in an int.
    static const QRegularExpression pattern(QStringLiteral("^COM([1-9]\\d{0,5})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(portName.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toInt();
}

}  // namespace

QStringList sortSerialDevices(QStringList devices) {
    std::sort(devices.begin(), devices.end(),
              [](const QString& a, const QString& b) { return orderOf(a) < orderOf(b); });
    return devices;
}

QStringList systemSerialDevices() {
    QStringList devices;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports) {
        devices.append(port.systemLocation());
    }
    return sortSerialDevices(devices);
}

std::optional<QString> resolveSerialDevice(const QString& portName, const QStringList& devices) {
    const QString name = portName.trimmed();
    if (name.contains(u'/')) {
        return name;
    }
    const QString mapped = platform::serialDevice(name);
    if (mapped != name) {
        return mapped;
    }
    if (auto number = comNumber(name)) {
        // With two devices, COM3 gives nothing and COM1 takes devices[0].
        if (*number > devices.size()) {
            return std::nullopt;
        }
        return devices.at(*number - 1);
    }
    return name;
}

std::optional<QString> resolveSerialDevice(const QString& portName) {
    // Only COMn names need the system's list.
    if (comNumber(portName) && !portName.contains(u'/')) {
        return resolveSerialDevice(portName, systemSerialDevices());
    }
    return resolveSerialDevice(portName, {});
}

}  // namespace korva::serial
