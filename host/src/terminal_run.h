#pragma once
// A floor terminal for a while: reads codes picked at random from a list into the label query
// screen as an operator types them, until the time is up, and writes a report: each read's time
// from Enter to the box painted, the reads that did not show the box asked for (with what the
// screen said instead), and whether the session's private rows were still its own at the end.
// Many of these at once load one database as a plant's terminals do.
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <random>
#include <vector>

class QWidget;

namespace korva::host {

class ModalAnswerer;
class Plugin;

class TerminalRun : public QObject {
public:
    // True when the session still sees exactly its own private rows.
    using PrivacyCheck = std::function<bool()>;

    TerminalRun(Plugin& plugin, ModalAnswerer& answerer, QStringList codes, int seconds, int pauseMs,
                QString reportFile, PrivacyCheck privacy);
    // Opens the screen and starts reading; the application quits when the time is up (status 1
    // when a read failed or the session rows were not private).
    void start();

private:
    void readOne();
    bool answerModal(QWidget& modal);
    void finish();

    Plugin& plugin_;
    QStringList codes_;
    std::chrono::steady_clock::time_point end_;
    int seconds_;
    int pauseMs_;
    QFile report_;
    PrivacyCheck privacy_;
    std::mt19937 random_;
    std::vector<double> millis_;         // from the code handed over until the box is painted
    std::vector<double> handledMillis_;  // from the code handed over until the read handling returned
    QStringList failures_;
    QString shown_;  // what a modal window said during the current read
};

}  // namespace korva::host
