#pragma once
// The packet framer of a serial port: every line the device sends, ended by the stop text
// (carriage return and line feed unless set otherwise), is raised as one Packet, in the thread
// of the port, with the text before the stop text.
//
// A handler runs to its end before the next packet is raised, also when it opens a modal
// dialog: bytes that arrive meanwhile wait in the port, so clearing the port's input buffer
// from the handler drops them, together with the start of a line received before. Lines already
// complete before the handler ran follow it.
//
// Bytes become text as UTF-8 when the packet is valid UTF-8 and as Latin-1 otherwise, so no byte
// is lost and nothing received can fail the conversion; NUL bytes stay as U+0000 characters
// (unless the port discards them). A line of more than 64 KiB is dropped whole and reported by
// LineTooLong.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "korva/serial/com_port.h"
#include "korva/serial/packet_framer.h"

namespace korva::serial {

class ComDataPacket : public QObject {
    Q_OBJECT
public:
    explicit ComDataPacket(QObject* parent = nullptr);
    ~ComDataPacket() override;

    void SetComPort(ComPort* port);
    ComPort* GetComPort() const { return port_; }

    // Refuses an empty stop text (std::invalid_argument).
    void SetStopString(const QByteArray& stop) { framer_.setStop(stop); }
    QByteArray StopString() const { return framer_.stop(); }

    // How a packet's bytes become its text.
    static QString DecodePacket(const QByteArray& bytes);

signals:
    void Packet(const QString& text);
    // A line longer than the framer keeps was dropped.
    void LineTooLong();

private:
    void deliver();
    void forgetPartialLine() { framer_.clear(); }

    QPointer<ComPort> port_;
    QList<QMetaObject::Connection> connections_;
    PacketFramer framer_;
    QList<QByteArray> waiting_;
    bool delivering_ = false;
};

}  // namespace korva::serial
