// A byte stream cut by the CR LF framer: however the stream arrives in chunks, the packets are
// the lines of the whole stream that fit the line limit, in order, and the over-long lines are
// counted and dropped whole.
//
// Input: byte 0 gives the line limit (1 to 64, or the default limit for 0xFF), byte 1 seeds the
// chunk sizes, the rest is the stream.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "korva/serial/packet_framer.h"

namespace {

using korva::serial::PacketFramer;

const QByteArray kStop = QByteArrayLiteral("\r\n");

void check(bool ok) {
    if (!ok)
        std::abort();
}

struct Framed {
    QList<QByteArray> packets;
    int overflows = 0;
    qsizetype held = 0;
};

// What the framer must give: the stream split at each stop text.
Framed expected(QByteArrayView stream, qsizetype maxLine) {
    Framed out;
    qsizetype start = 0;
    for (qsizetype found = stream.indexOf(kStop, start); found >= 0; found = stream.indexOf(kStop, start)) {
        const qsizetype length = found - start;
        if (length > maxLine) {
            ++out.overflows;
        } else {
            out.packets.append(stream.sliced(start, length).toByteArray());
        }
        start = found + kStop.size();
    }
    // An unfinished line is counted as soon as it is too long, a CR that may start a stop apart.
    qsizetype rest = stream.size() - start;
    if (rest > 0 && stream.back() == '\r')
        --rest;
    if (rest > maxLine)
        ++out.overflows;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const qsizetype maxLine = data[0] == 0xFF ? PacketFramer::kDefaultMaxLine : (data[0] % 64) + 1;
    uint32_t seed = data[1] | 1u;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    PacketFramer framer(kStop, maxLine);
    Framed got;
    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype chunk = std::min<qsizetype>(stream.size() - at, 1 + (seed >> 16) % 97);
        framer.feed(stream.sliced(at, chunk), got.packets);
        at += chunk;
        check(framer.held() <= maxLine + kStop.size());
    }
    got.overflows = framer.takeOverflows();

    const Framed want = expected(stream, maxLine);
    check(got.packets == want.packets);
    check(got.overflows == want.overflows);
    for (const QByteArray& packet : got.packets)
        check(!packet.contains(kStop) && packet.size() <= maxLine);
    return 0;
}
