#include "korva/platform/sound.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>

namespace korva::platform {

namespace {

struct Heard {
    QHash<QString, int> plays;
    int total = 0;
    int beeps = 0;
};

Heard& heard() {
    static Heard counters;
    return counters;
}

QString counterKey(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath(); }

}  // namespace

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::setFileName(const QString& fileName) {
    if (fileName != fileName_) {
        close();
        fileName_ = fileName;
    }
}

bool SoundPlayer::fileExists() const { return !fileName_.isEmpty() && QFileInfo(fileName_).isFile(); }

void SoundPlayer::open() {
    if (!fileExists()) {
        throw SoundError("Arquivo de som não encontrado: " + fileName_.toStdString());
    }
    if (!effect_) {
        effect_ = new QSoundEffect(this);
    }
    effect_->setSource(QUrl::fromLocalFile(QFileInfo(fileName_).absoluteFilePath()));
    open_ = true;
}

void SoundPlayer::play() {
    if (!open_ || !effect_) {
        throw SoundError("O reprodutor de som não está aberto.");
    }
    effect_->play();  // plays once loaded; does not wait for the end
    Heard& counters = heard();
    ++counters.plays[counterKey(fileName_)];
    ++counters.total;
}

void SoundPlayer::close() {
    if (effect_) {
        effect_->stop();
    }
    open_ = false;
}

void beep() {
    QApplication::beep();
    ++heard().beeps;
}

int SoundCounters::plays(const QString& fileName) { return heard().plays.value(counterKey(fileName)); }

int SoundCounters::totalPlays() { return heard().total; }

int SoundCounters::beeps() { return heard().beeps; }

void SoundCounters::reset() { heard() = Heard{}; }

}  // namespace korva::platform
