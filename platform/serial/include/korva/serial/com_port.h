#pragma once
// The serial port of a barcode reader.
//
// It lives in the thread that creates it (the user-interface thread) and reads through that
// thread's event loop; it never writes to the device. Received bytes wait in a bounded buffer
// (64 KiB) until the packet framer takes them, so a reader that floods the line cannot exhaust
// memory: past that the system's own buffers fill and the sender is held back.
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include "korva/serial/port_settings.h"

namespace korva::serial {

// The port could not be opened. port() is the name from the settings (e.g. COM1), device() the
// device it was mapped to (empty when it maps to none).
class PortOpenError : public SerialError {
public:
    PortOpenError(QString port, QString device, QString reason);
    const QString& port() const { return port_; }
    const QString& device() const { return device_; }
    const QString& reason() const { return reason_; }

private:
    QString port_;
    QString device_;
    QString reason_;
};

class ComPort : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kReadBufferSize = 64 * 1024;

    explicit ComPort(QObject* parent = nullptr);
    ~ComPort() override;  // closes the port quietly (no AfterClose)

    PortSettings& Settings() { return settings_; }
    const PortSettings& Settings() const { return settings_; }
    // The port name from the settings: the one to show when it fails.
    QString Port() const { return settings_.port; }

    // Reads the port's section (named `section`, by default the component's objectName()) of an
    // INI file into the settings; see port_settings.h. Raises SettingsFileError.
    void LoadSettings(const QString& iniFile);
    void LoadSettings(const QString& iniFile, const QString& section);

    bool Connected() const { return port_.isOpen(); }
    // Opens the device the port name maps to with the settings, then raises AfterOpen. Raises
    // PortOpenError when that fails for any reason. Nothing happens when already open.
    void Open();
    // Closes the port (raising AfterClose) when it is open.
    void Close();
    // The device in use while open; empty when closed.
    QString Device() const { return Connected() ? device_ : QString(); }

    // Drops what waits in the chosen buffers (raising InputCleared for the input). Raises
    // SerialError when the port is closed or the system refuses.
    void ClearBuffer(bool input, bool output);
    // While on, received NUL bytes are dropped.
    void SetDiscardNull(bool discard) { discardNull_ = discard; }
    bool DiscardNull() const { return discardNull_; }

    // For the packet framer: bytes waiting, and up to `maxBytes` of them.
    qint64 BytesAvailable() const { return Connected() ? port_.bytesAvailable() : 0; }
    QByteArray Read(qint64 maxBytes);

signals:
    void AfterOpen();
    void AfterClose();
    // Bytes arrived.
    void DataAvailable();
    // The received bytes not yet taken were dropped.
    void InputCleared();
    // The device went away or failed while listening (unplugged, its driver gone). The port has
    // been closed; it can be opened again once the device is back.
    void DeviceLost(const QString& port, const QString& reason);

private:
    void applySettings();
    void applyLineSignals();
    void onError(QSerialPort::SerialPortError error);

    PortSettings settings_;
    QSerialPort port_;
    QString device_;
    bool discardNull_ = false;
};

}  // namespace korva::serial
