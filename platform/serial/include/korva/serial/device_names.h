#pragma once
// How a port name becomes a serial device of this system.
//
//   - A name holding "/" is a device path and is used as it is.
//   - Any other name is first looked up in the workstation settings (environment variable
//     KORVA_SERIAL_<NAME>, e.g. KORVA_SERIAL_COM2, then the key serial/<NAME> of the settings
//     file); a mapping found there is used as it is.
//   - Otherwise a name COMn (any case, n from 1) is the n-th serial device of the system, in this
//     order: /dev/ttyS*, then /dev/ttyUSB*, then /dev/ttyACM*, then any other, each kind by its
//     number. Only ports the system reports as present count.
//   - Any other name is handed to the serial library as it is (a bare name such as ttyUSB0 is
//     looked for in /dev).
#include <QString>
#include <QStringList>
#include <optional>

namespace korva::serial {

// The system's serial devices (their paths) in the order above.
QStringList systemSerialDevices();

// `devices` sorted in the order above.
QStringList sortSerialDevices(QStringList devices);

// The device for a port name; nothing when a COMn name has no mapping and the system has fewer
// than n serial devices.
std::optional<QString> resolveSerialDevice(const QString& portName);

// The same, choosing COMn among `devices` (already in order) instead of the system's.
std::optional<QString> resolveSerialDevice(const QString& portName, const QStringList& devices);

}  // namespace korva::serial
