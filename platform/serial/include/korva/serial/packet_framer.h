#pragma once
// Cuts a byte stream into packets that end with a stop text.
//
// A packet is the bytes before one stop text, without it; an empty line is an empty packet. At
// most `maxLine` bytes without a stop text are kept: a longer line is dropped whole, its end
// included, so no packet ever holds a piece of it; framing resumes after its stop text.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace korva::serial {

class PacketFramer {
public:
    static constexpr qsizetype kDefaultMaxLine = 64 * 1024;

    explicit PacketFramer(QByteArray stop = QByteArrayLiteral("\r\n"), qsizetype maxLine = kDefaultMaxLine);

    // Refuses an empty stop text (std::invalid_argument). Drops what is held.
    void setStop(const QByteArray& stop);
    const QByteArray& stop() const { return stop_; }
    qsizetype maxLine() const { return maxLine_; }

    // Adds received bytes; complete packets are appended to `packets`.
    void feed(QByteArrayView bytes, QList<QByteArray>& packets);
    // Forgets a partial line.
    void clear();

    // Bytes held while waiting for a stop text.
    qsizetype held() const { return buffer_.size(); }
    // True while the rest of an over-long line is being dropped.
    bool droppingLine() const { return dropping_; }
    // Over-long lines met since the last call.
    int takeOverflows();

private:
    void feedSlice(QByteArrayView bytes, QList<QByteArray>& packets);
    qsizetype partialStopAtEnd() const;

    QByteArray stop_;
    qsizetype maxLine_;
    QByteArray buffer_;
    qsizetype scanFrom_ = 0;
    bool dropping_ = false;
    int overflows_ = 0;
};

}  // namespace korva::serial
