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
#include <functional>

class QWidget;

namespace korva::host {

class Plugin;

// Where nobody is at the display, answers every modal window as it opens so that nothing waits
// for a click: the handler sees it first (and may answer it itself); what is still open then is
// written to standard error and closed.
class ModalAnswerer : public QObject {
public:
    // Answers a modal window; returns false to leave it open for a later tick.
    using Handler = std::function<bool(QWidget& modal)>;
    ModalAnswerer();
    void setHandler(Handler handler) { handler_ = std::move(handler); }

private:
    void answer();

    QTimer timer_;
    Handler handler_;
};

// What a modal window says: a message box's text, else the texts of its labels and panels.
QString modalText(QWidget& modal);

class DemoRunner : public QObject {
public:
    DemoRunner(Plugin& plugin, ModalAnswerer& answerer, QStringList barcodes, QString outputFolder,
               QString readerDevice = {});
    // Opens the screen and starts reading; the application quits when every code has been read
    // (status 1 when a read failed). Each code's summary line is written as soon as it is read.
    void start();
    int failures() const { return failures_; }

private:
    void readNext();
    void typeCode(QWidget& screen, const QString& code);
    void sendCode(const QString& code);
    void recordResult();
    bool answerModal(QWidget& modal);
    void writeSummaryLine(const QString& line);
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
    QString errorText_;
    QFile summary_;
    QStringList doors_;
    QString doorName_;
    QWidget* doorSeen_ = nullptr;
};

// The visible top-level window of that name, or null.
QWidget* topLevelNamed(const QString& name);
// The text of a window's label of that name, simplified; empty when there is none.
QString labelText(QWidget& parent, const char* name);

// Types a code into the label query screen's field and presses Enter, as the operator does; the
// read runs before this returns. False when the screen has no code field.
bool typeIntoLabelScreen(QWidget& form, const QString& code);

// Barcodes from a text file: one a line; blank lines and lines starting with # are skipped.
QStringList readBarcodeFile(const QString& path);

}  // namespace korva::host
