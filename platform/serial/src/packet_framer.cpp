#include "korva/serial/packet_framer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace korva::serial {

PacketFramer::PacketFramer(QByteArray stop, qsizetype maxLine) : maxLine_(std::max<qsizetype>(1, maxLine)) {
    setStop(stop);
}

void PacketFramer::setStop(const QByteArray& stop) {
    if (stop.isEmpty()) {
        throw std::invalid_argument("a packet's stop text cannot be empty");
    }
    stop_ = stop;
    clear();
}

void PacketFramer::clear() {
    buffer_.clear();
    scanFrom_ = 0;
    dropping_ = false;
}

int PacketFramer::takeOverflows() {
    return std::exchange(overflows_, 0);
}

void PacketFramer::feed(QByteArrayView bytes, QList<QByteArray>& packets) {
    // In slices, so that what is held never grows far past the limit whatever arrives at once.
    for (qsizetype at = 0; at < bytes.size(); at += maxLine_) {
        feedSlice(bytes.sliced(at, std::min(maxLine_, bytes.size() - at)), packets);
    }
}

void PacketFramer::feedSlice(QByteArrayView bytes, QList<QByteArray>& packets) {
    buffer_.append(bytes);
    qsizetype lineStart = 0;
    for (qsizetype found = buffer_.indexOf(stop_, scanFrom_); found >= 0;
         found = buffer_.indexOf(stop_, lineStart)) {
        const qsizetype length = found - lineStart;
        if (dropping_) {
            dropping_ = false;  // the end of an over-long line: framing resumes after it
        } else if (length > maxLine_) {
            ++overflows_;
        } else {
            packets.append(buffer_.sliced(lineStart, length));
        }
        lineStart = found + stop_.size();
    }
    buffer_.remove(0, lineStart);

    if (!dropping_ && buffer_.size() - partialStopAtEnd() > maxLine_) {
        ++overflows_;
        dropping_ = true;
    }
    if (dropping_) {
        // Only a stop text that may be starting matters now.
        buffer_ = buffer_.right(partialStopAtEnd());
    }
    // A stop text split between two slices is found on the next one.
    scanFrom_ = std::max<qsizetype>(0, buffer_.size() - (stop_.size() - 1));
}

qsizetype PacketFramer::partialStopAtEnd() const {
    for (qsizetype length = std::min(stop_.size() - 1, buffer_.size()); length > 0; --length) {
        if (buffer_.endsWith(QByteArrayView(stop_).first(length))) {
            return length;
        }
    }
    return 0;
}

}  // namespace korva::serial
