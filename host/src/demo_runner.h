#pragma once
// Reads a list of barcodes into the label query screen as an operator would, one after another,
// and leaves a screenshot of each result with a one-line summary. The codes are typed, or sent
// through a serial reader's device when one is given. A line may name after the code the screen's
// doors to open for the box found, "+detalhes" (traceability) and "+endereco" (address history):
// each leaves a screenshot of what opened (the screen, the warning or the alert) and is closed.
// Used where there is no person at the display (scripts/demo under a virtual display).
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace korva::host {

class Plugin;

class DemoRunner : public QObject {
public:
    DemoRunner(Plugin& plugin, QStringList barcodes, QString outputFolder, QString readerDevice = {});
    // Opens the screen and starts reading; the application quits when every code has been read.
    void start();
    int failures() const { return failures_; }

private:
    void readNext();
    void typeCode(QWidget& screen, const QString& code);
    void sendCode(const QString& code);
    void recordResult();
    void dismissAlert();
    // Opens the next door the current line names, or goes on to the next line.
    void nextDoor();
    // Takes the picture of a modal window a door opened, notes what it shows and closes it.
    void closeDoor(QWidget& window);
    QWidget* screen() const;
    QString summaryOf(QWidget& screen) const;
    void saveScreenshot(const QString& name);
    void finish();

    Plugin& plugin_;
    QStringList barcodes_;
    QString output_;
    QFile reader_;
    int next_ = 0;
    int failures_ = 0;
    QString alertText_;
    QStringList summary_;
    QTimer alertWatch_;
    QStringList doors_;
    QString doorName_;
    QWidget* doorSeen_ = nullptr;
};

// Barcodes from a text file: one a line; blank lines and lines starting with # are skipped.
QStringList readBarcodeFile(const QString& path);

}  // namespace korva::host
