#pragma once
// Sound: a player for wave files (the stand-in for the platform's media player component) and the
// system beep. Every play and beep is counted so that tests can see what an operator would hear.
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <stdexcept>

class QAudioSink;
class QBuffer;

namespace korva::platform {

class SoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A player for one wave file (uncompressed PCM, 8/16/32-bit integer or 32-bit float). `enabled`
// is a flag the caller keeps (the player's button state). open() raises SoundError when the file
// is missing or is no such wave file, play() when the player is not open. A workstation without
// a sound device plays silently: lastError() tells.
class SoundPlayer : public QObject {
    Q_OBJECT

public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    QString fileName() const { return fileName_; }
    void setFileName(const QString& fileName);
    bool fileExists() const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // Reads the file; raises when it is missing or no wave file.
    void open();
    bool isOpen() const { return open_; }
    // Starts playing from the start and returns at once; raises when the player is not open.
    void play();
    // Stops playing and forgets the file's sound.
    void close();

    QString lastError() const { return lastError_; }

private:
    void stop();

    QString fileName_;
    bool enabled_ = false;
    bool open_ = false;
    QAudioFormat format_;
    QByteArray samples_;
    QAudioSink* sink_ = nullptr;
    QBuffer* buffer_ = nullptr;
    QString lastError_;
};

// The system's default beep.
void beep();

// What has been heard since the last reset.
struct SoundCounters {
    static int plays(const QString& fileName);  // plays of one file (path as given or absolute)
    static int totalPlays();
    static int beeps();
    static void reset();
};

}  // namespace korva::platform
