#include "korva/serial/com_data_packet.h"

#include <QStringDecoder>

namespace korva::serial {

ComDataPacket::ComDataPacket(QObject* parent) : QObject(parent) {}

ComDataPacket::~ComDataPacket() = default;

void ComDataPacket::SetComPort(ComPort* port) {
    for (const QMetaObject::Connection& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    port_ = port;
    forgetPartialLine();
    waiting_.clear();
    if (port == nullptr) {
        return;
    }
    connections_.append(connect(port, &ComPort::DataAvailable, this, &ComDataPacket::deliver));
    // A line cut by closing or reopening never completes; lines not yet raised are stale.
    connections_.append(connect(port, &ComPort::AfterOpen, this, &ComDataPacket::forgetPartialLine));
    // The rest of a partial line went with the port's input: its start must not prefix the next.
    connections_.append(connect(port, &ComPort::InputCleared, this, &ComDataPacket::forgetPartialLine));
    connections_.append(connect(port, &ComPort::AfterClose, this, [this] {
        forgetPartialLine();
        waiting_.clear();
    }));
}

QString ComDataPacket::DecodePacket(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

void ComDataPacket::deliver() {
    if (delivering_) {
        return;  // a handler is still running: the bytes wait in the port
    }
    QPointer<ComDataPacket> self(this);
    // Reset also when a handler throws; nothing to reset when a handler destroyed this framer.
    struct DeliveringFlag {
        QPointer<ComDataPacket>& self;
        ~DeliveringFlag() {
            if (self) {
                self->delivering_ = false;
            }
        }
    } flag{self};
    delivering_ = true;

    for (;;) {
        if (waiting_.isEmpty()) {
            if (!port_ || port_->BytesAvailable() <= 0) {
                return;
            }
            const QByteArray bytes = port_->Read(PacketFramer::kDefaultMaxLine);
            if (bytes.isEmpty() && port_->BytesAvailable() > 0) {
                return;
            }
            framer_.feed(bytes, waiting_);
            for (int overflows = framer_.takeOverflows(); overflows > 0; --overflows) {
                emit LineTooLong();
                if (!self) {
                    return;
                }
            }
            continue;
        }
        const QByteArray packet = waiting_.takeFirst();
        emit Packet(DecodePacket(packet));
        if (!self) {
            return;
        }
    }
}

}  // namespace korva::serial
