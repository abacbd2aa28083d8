#pragma once
// Sound: a player for wave files (the stand-in for the platform's media player component) and the
// system beep. Every play and beep is counted so that tests can see what an operator would hear.
#include <QObject>
#include <QString>
#include <stdexcept>

class QSoundEffect;

namespace korva::platform {

class SoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A player for one wave file. `enabled` is a flag the caller keeps (the player's button state);
// open() and play() raise SoundError when they cannot do their work.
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

    // Loads the file; raises when it does not exist.
    void open();
    bool isOpen() const { return open_; }
    // Starts playing and returns at once; raises when the player is not open.
    void play();
    void close();

private:
    QString fileName_;
    bool enabled_ = false;
    bool open_ = false;
    QSoundEffect* effect_ = nullptr;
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
