// The serial reader's costs: framing a byte stream into packets, turning packets into text, and
// a read's trip from the device end of a pseudo-terminal pair to the packet handler.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

#include "korva/serial/com_data_packet.h"
#include "korva/serial/com_port.h"
#include "korva/serial/packet_framer.h"
#include "pty_pair.h"

namespace {

using korva::serial::ComDataPacket;
using korva::serial::ComPort;
using korva::serial::PacketFramer;

// 13-digit reads, each ended by CR LF.
QByteArray readerStream(int reads) {
    QByteArray stream;
    for (int i = 0; i < reads; ++i) {
        stream += QByteArray::number(7891000000000LL + i) + "\r\n";
    }
    return stream;
}

// Lines arriving in chunks of the given size (1: byte by byte, as a slow line delivers them).
void BM_FrameReads(benchmark::State& state) {
    const QByteArray stream = readerStream(10000);
    const qsizetype chunk = state.range(0);
    for (auto _ : state) {
        PacketFramer framer;
        QList<QByteArray> packets;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            framer.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)), packets);
        }
        benchmark::DoNotOptimize(packets.data());
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_FrameReads)->Arg(1)->Arg(16)->Arg(4096);

// A device that never ends a line: a megabyte in 4 KiB chunks.
void BM_FrameEndlessLine(benchmark::State& state) {
    const QByteArray chunk(4096, '9');
    for (auto _ : state) {
        PacketFramer framer;
        QList<QByteArray> packets;
        for (int i = 0; i < 256; ++i) {
            framer.feed(chunk, packets);
        }
        benchmark::DoNotOptimize(framer.held());
    }
    state.SetBytesProcessed(state.iterations() * 256 * chunk.size());
}
BENCHMARK(BM_FrameEndlessLine);

void BM_DecodePacket(benchmark::State& state) {
    const QByteArray packet = state.range(0) == 0 ? QByteArray("7891000100017")
                                                  : QByteArray(
                                                        "\xFF\xFE"
                                                        "7891000100017");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComDataPacket::DecodePacket(packet));
    }
}
BENCHMARK(BM_DecodePacket)->Arg(0)->Arg(1)->ArgName("invalid_utf8");

// From the write on the device end to the packet handler, through socat and the event loop.
void BM_ReadRoundTrip(benchmark::State& state) {
    korva::serial::testing::PtyPair pty;
    if (!pty.start()) {
        state.SkipWithError("socat could not make a pseudo-terminal pair");
        return;
    }
    ComPort port;
    port.Settings().port = pty.portEnd();
    ComDataPacket packets;
    packets.SetComPort(&port);
    int received = 0;
    QObject::connect(&packets, &ComDataPacket::Packet, [&](const QString&) { ++received; });
    port.Open();
    // Wakes the waiting loop now and then, so that a lost read ends the run instead of hanging it.
    QTimer tick;
    tick.start(50);
    int sent = 0;
    for (auto _ : state) {
        pty.send("7891000100017\r\n");
        ++sent;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (received != sent && std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (received != sent) {
            state.SkipWithError("a read did not arrive");
            break;
        }
    }
    state.SetItemsProcessed(received);
}
BENCHMARK(BM_ReadRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "usage: bench_serial [--benchmark_filter=REGEX] [--benchmark_repetitions=N] [...]\n"
                "  Reads framed through a pseudo-terminal pair; takes Google Benchmark's options\n"
                "  (bench_serial --benchmark_list_tests lists the measurements).\n");
            return 0;
        }
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
