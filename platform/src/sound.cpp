/*
 * Plays WAVE files and counts what was played. open() reads the whole file and parses its RIFF
 * chunks into a QAudioFormat and the raw samples. play() wraps those samples in a QBuffer and
 * streams them through a QAudioSink on the default output. stop() tears both down when the sink
 * goes idle or another play starts. The calls must come as setFileName, then open, then play: play
 * throws unless open succeeded. Process-wide counters, keyed by absolute path, record each play
 * and beep for SoundCounters to read or reset.
 */
#include "korva/platform/sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMediaDevices>
#include <QtEndian>
#include <optional>

namespace korva::platform {

namespace {

struct Heard {
    QHash<QString, int> plays;
    int total = 0;
    int beeps = 0;
};

Heard& heard() {
    // A function-local static, so one set of counters serves every player in the process, made on
    // first use.
    static Heard counters;
    return counters;
}

QString counterKey(const QString& fileName) {
    // Uses the absolute path, so "a.wav" and its full path share one counter.
    return QFileInfo(fileName).absoluteFilePath();
}

struct Wave {
    QAudioFormat format;
    QByteArray samples;
};

quint16 read16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

quint32 read32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

// Only 8-, 16- and 32-bit integer PCM and 32-bit float map to a sample format; any other encoding
// or width makes the file invalid.
std::optional<QAudioFormat::SampleFormat> sampleFormatOf(quint16 encoding, quint16 bits) {
    constexpr quint16 kPcm = 1;
    constexpr quint16 kFloat = 3;
    if (encoding == kPcm && bits == 8) {
        return QAudioFormat::UInt8;
    }
    if (encoding == kPcm && bits == 16) {
        return QAudioFormat::Int16;
    }
    if (encoding == kPcm && bits == 32) {
        return QAudioFormat::Int32;
    }
    if (encoding == kFloat && bits == 32) {
        return QAudioFormat::Float;
    }
    return std::nullopt;
}

// A RIFF/WAVE file: the "fmt " chunk gives the format, the "data" chunk the samples.
std::optional<Wave> parseWave(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    std::optional<QAudioFormat> format;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        // The size is little-endian and excludes the 8-byte chunk header; a chunk reaching past
        // the end of the bytes rejects the whole file.
        const qsizetype size = read32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (body + size > bytes.size()) {
            return std::nullopt;
        }
        // The encoding sits at body offset 0, channels at 2, rate at 4 and bits per sample at 14;
        // 16 is the smallest fmt body that holds all of these.
        if (id == "fmt " && size >= 16) {
            const auto sampleFormat = sampleFormatOf(read16(bytes, body), read16(bytes, body + 14));
            const quint16 channels = read16(bytes, body + 2);
            const quint32 rate = read32(bytes, body + 4);
            if (!sampleFormat || channels == 0 || rate == 0) {
                return std::nullopt;
            }
            QAudioFormat f;
            f.setSampleFormat(*sampleFormat);
            f.setChannelCount(channels);
            f.setSampleRate(static_cast<int>(rate));
            format = f;
        } else if (id == "data" && format) {
            return Wave{*format, bytes.mid(body, size)};
        }
        // Example: a 7-byte chunk at 12 has its body at 20 and the next header at 20 + 7 + 1 = 28.
        at = body + size + (size % 2);  // chunks are word-aligned
    }
    return std::nullopt;
}

}  // namespace

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() {
    stop();
}

void SoundPlayer::setFileName(const QString& fileName) {
    if (fileName != fileName_) {
        close();
        fileName_ = fileName;
    }
}

bool SoundPlayer::fileExists() const {
    return !fileName_.isEmpty() && QFileInfo(fileName_).isFile();
}

void SoundPlayer::open() {
    close();
    QFile file(fileName_);
    if (!fileExists() || !file.open(QIODevice::ReadOnly)) {
        throw SoundError("Arquivo de som não encontrado: " + fileName_.toStdString());
    }
    const auto wave = parseWave(file.readAll());
    if (!wave) {
        throw SoundError("Arquivo de som inválido: " + fileName_.toStdString());
    }
    format_ = wave->format;
    samples_ = wave->samples;
    open_ = true;
}

void SoundPlayer::play() {
    if (!open_) {
        throw SoundError("O reprodutor de som não está aberto.");
    }
    stop();
    Heard& counters = heard();
    // Counted before the device check, so a play with no output device still counts.
    ++counters.plays[counterKey(fileName_)];
    ++counters.total;

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        lastError_ = QStringLiteral("Nenhum dispositivo de som.");
        return;
    }
    // The buffer reads samples_ in place, which is why close() stops playback before clearing
    // them.
    buffer_ = new QBuffer(&samples_, this);
    buffer_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(device, format_, this);
    connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::IdleState) {  // played to the end
            stop();
        }
    });
    sink_->start(buffer_);
    lastError_ =
        sink_->error() == QAudio::NoError ? QString() : QStringLiteral("Falha do dispositivo de som.");
}

void SoundPlayer::stop() {
    if (sink_) {
        // Disconnected first, so the state change that stop() causes reaches no handler of this
        // player.
        sink_->disconnect(this);
        sink_->stop();
        // Deleted later rather than now, since stop() can run inside the sink's own stateChanged
        // handler.
        sink_->deleteLater();
        sink_ = nullptr;
    }
    if (buffer_) {
        buffer_->deleteLater();
        buffer_ = nullptr;
    }
}

void SoundPlayer::close() {
    stop();
    samples_.clear();
    open_ = false;
}

void beep() {
    QApplication::beep();
    ++heard().beeps;
}

int SoundCounters::plays(const QString& fileName) {
    return heard().plays.value(counterKey(fileName));
}

int SoundCounters::totalPlays() {
    return heard().total;
}

int SoundCounters::beeps() {
    return heard().beeps;
}

void SoundCounters::reset() {
    heard() = Heard{};
}

}  // namespace korva::platform
