/*
 * Wraps a QSerialPort for a reader that only listens. The constructor caps the read buffer and
 * forwards readyRead as DataAvailable. Open() turns the port name into a device with
 * resolveSerialDevice, applies the line settings, opens the port, sets DTR and RTS, then emits
 * AfterOpen; each failure raises PortOpenError with the port name, the device and the library's
 * reason. Read() and ClearBuffer() serve the packet framer, and onError() turns a lost device into
 * a deferred Close() plus DeviceLost.
 */
#include "korva/serial/com_port.h"

#include "korva/serial/device_names.h"

namespace korva::serial {

namespace {

// The device appears only when it adds something: port COM1, device /dev/ttyS0 and reason "busy"
// give "cannot open the serial port COM1 (/dev/ttyS0): busy"; an empty device, or one equal to the
// port name, leaves the parenthesis out.
std::string describeOpenFailure(const QString& port, const QString& device, const QString& reason) {
    QString text = QStringLiteral("cannot open the serial port ") + port;
    if (!device.isEmpty() && device != port) {
        text += QStringLiteral(" (") + device + u')';
    }
    return (text + QStringLiteral(": ") + reason).toStdString();
}

// Any count other than 5, 6 or 7 becomes 8 bits, the same fallback the INI loader uses.
QSerialPort::DataBits dataBitsOf(int bits) {
    switch (bits) {
        case 5:
            return QSerialPort::Data5;
        case 6:
            return QSerialPort::Data6;
        case 7:
            return QSerialPort::Data7;
        default:
            return QSerialPort::Data8;
    }
}

QSerialPort::Parity parityOf(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return QSerialPort::OddParity;
        case Parity::Even:
            return QSerialPort::EvenParity;
        case Parity::Mark:
            return QSerialPort::MarkParity;
        case Parity::Space:
            return QSerialPort::SpaceParity;
        case Parity::None:
            break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits stopBitsOf(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::OneAndHalf:
            return QSerialPort::OneAndHalfStop;
        case StopBits::Two:
            return QSerialPort::TwoStop;
        case StopBits::One:
            break;
    }
    return QSerialPort::OneStop;
}

// The serial library knows three kinds: XON/XOFF, RTS/CTS, or none.
QSerialPort::FlowControl flowControlOf(const FlowSettings& flow) {
    // XON/XOFF in either direction wins even when the RTS handshake is also set; the DTR and DSR
    // fields never affect the choice.
    if (flow.xonXoffIn || flow.xonXoffOut) {
        return QSerialPort::SoftwareControl;
    }
    if (flow.controlRts == RtsControl::Handshake || flow.outCtsFlow) {
        return QSerialPort::HardwareControl;
    }
    return QSerialPort::NoFlowControl;
}

}  // namespace

PortOpenError::PortOpenError(QString port, QString device, QString reason)
    : SerialError(describeOpenFailure(port, device, reason)),
      port_(std::move(port)),
      device_(std::move(device)),
      reason_(std::move(reason)) {}

ComPort::ComPort(QObject* parent) : QObject(parent), port_(this) {
    port_.setReadBufferSize(kReadBufferSize);
    connect(&port_, &QSerialPort::readyRead, this, &ComPort::DataAvailable);
    connect(&port_, &QSerialPort::errorOccurred, this, &ComPort::onError);
}

// Closing directly instead of through Close() emits no AfterClose, and blocking port_'s signals
// keeps a late readyRead or errorOccurred from reaching an object being destroyed.
ComPort::~ComPort() {
    if (port_.isOpen()) {
        const QSignalBlocker quiet(port_);
        port_.close();
    }
}

void ComPort::LoadSettings(const QString& iniFile) {
    LoadSettings(iniFile, objectName());
}

void ComPort::LoadSettings(const QString& iniFile, const QString& section) {
    loadPortSettings(settings_, iniFile, section);
}

void ComPort::Open() {
    if (Connected()) {
        return;
    }
    // On failure device_ is cleared so the error and Device() carry no path from an earlier open.
    const std::optional<QString> device = resolveSerialDevice(settings_.port);
    if (!device) {
        device_.clear();
        throw PortOpenError(settings_.port, {},
                            QStringLiteral("no serial device is mapped to this port name"));
    }
    device_ = *device;
    port_.setPortName(device_);
    // Settings go in before open(); a refused one throws from applySettings and the port stays
    // closed.
    applySettings();
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString reason = port_.errorString();
        // The error is cleared after its text is copied, so a later errorString() does not report
        // this stale failure.
        port_.clearError();
        throw PortOpenError(settings_.port, device_, reason);
    }
    // DTR and RTS can only be driven once the port is open.
    applyLineSignals();
    emit AfterOpen();
}

void ComPort::applySettings() {
    // The && chain stops at the first refused setting, so errorString() describes that one.
    const bool applied =
        port_.setBaudRate(settings_.baudRate) && port_.setDataBits(dataBitsOf(settings_.dataBits)) &&
        port_.setParity(parityOf(settings_.parity)) && port_.setStopBits(stopBitsOf(settings_.stopBits)) &&
        port_.setFlowControl(flowControlOf(settings_.flow));
    if (!applied) {
        const QString reason = port_.errorString();
        port_.clearError();
        throw PortOpenError(settings_.port, device_, reason);
    }
}

// Lines the handshake does not drive. Devices without modem lines (pseudo-terminals, some
// adapters) refuse this: it does not keep the port from reading.
void ComPort::applyLineSignals() {
    // A refusal from a device without modem lines is neither reported through errorOccurred nor
    // left behind by the clearError() below.
    const QSignalBlocker quiet(port_);
    if (settings_.flow.controlDtr != DtrControl::Handshake) {
        port_.setDataTerminalReady(settings_.flow.controlDtr == DtrControl::Enable);
    }
    // RTS is set by hand only when the library is not running RTS/CTS itself.
    if (flowControlOf(settings_.flow) != QSerialPort::HardwareControl) {
        port_.setRequestToSend(settings_.flow.controlRts == RtsControl::Enable);
    }
    port_.clearError();
}

void ComPort::Close() {
    if (!Connected()) {
        return;
    }
    port_.close();
    emit AfterClose();
}

void ComPort::ClearBuffer(bool input, bool output) {
    if (!Connected()) {
        throw SerialError("the serial port " + settings_.port.toStdString() + " is not open");
    }
    QSerialPort::Directions directions;
    if (input) {
        directions |= QSerialPort::Input;
    }
    if (output) {
        directions |= QSerialPort::Output;
    }
    // With neither direction chosen nothing is cleared and no signal is raised.
    if (directions != QSerialPort::Directions() && !port_.clear(directions)) {
        const QString reason = port_.errorString();
        port_.clearError();
        throw SerialError("cannot clear the buffers of the serial port " + settings_.port.toStdString() +
                          ": " + reason.toStdString());
    }
    // Emitted after a successful clear, so ComDataPacket drops its partial line only once the rest
    // of that line is gone.
    if (input) {
        emit InputCleared();
    }
}

QByteArray ComPort::Read(qint64 maxBytes) {
    if (!Connected()) {
        return {};
    }
    QByteArray bytes = port_.read(maxBytes);
    if (discardNull_) {
        // A read made only of NUL bytes yields an empty array although bytes were consumed.
        bytes.removeIf([](char c) { return c == '\0'; });
    }
    return bytes;
}

void ComPort::onError(QSerialPort::SerialPortError error) {
    // Only resource and read errors on an open port count as the device going away.
    if (!port_.isOpen() || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)) {
        return;
    }
    // The serial library is still inside its read when it reports: close after it has returned.
    const QString reason = port_.errorString();
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            // The port may already have been closed between the report and this queued call.
            // Close() raises AfterClose before DeviceLost.
            if (!port_.isOpen()) {
                return;
            }
            port_.clearError();
            Close();
            emit DeviceLost(settings_.port, reason);
        },
        Qt::QueuedConnection);
}

}  // namespace korva::serial
