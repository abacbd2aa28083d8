#pragma once
// Reads a list of barcodes into the label query screen as an operator would, one after another,
// and leaves a screenshot of each result with a one-line summary. The codes are typed, or sent
// through a serial reader's device when one is given. Used where there is no person
// at the display (scripts/demo under a virtual display).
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
    using Handler = std::function<void(QWidget& modal)>;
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
    void answerModal(QWidget& modal);
    void writeSummaryLine(const QString& line);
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
};

// Barcodes from a text file: one a line; blank lines and lines starting with # are skipped.
QStringList readBarcodeFile(const QString& path);

}  // namespace korva::host
