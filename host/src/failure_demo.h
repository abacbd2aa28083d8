#pragma once
// Shows the library's exception translator where there is no person at the display: provokes an
// ordinary failure and an accounting failure inside the plug-in, saves a screenshot of the error
// box and of the accounting report, prints the report to inconsistencias.pdf through the print
// dialog, and writes what it saw to failures.txt. Used by scripts/demo under a virtual display.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace korva::host {

class Plugin;

class FailureDemo : public QObject {
public:
    FailureDemo(Plugin& plugin, QString outputFolder);
    // Starts the run; the application quits when both failures have been shown.
    void start();
    int failures() const { return failures_; }

private:
    enum class Stage { Ordinary, Report, Printing, Closing, Done };

    void watch();
    void watchErrorBox(QWidget& box);
    void watchReport(QWidget& report);
    void answerPrintDialog(QWidget& dialog);
    void provokeAccountingFailure();
    void saveScreenshot(const QString& name);
    void fail(const QString& why);
    void finish();

    Plugin& plugin_;
    QString output_;
    Stage stage_ = Stage::Ordinary;
    QTimer watch_;
    int settled_ = 0;  // watch ticks since the window being shown appeared
    int ticks_ = 0;
    int failures_ = 0;
    bool boxSeen_ = false;
    QStringList summary_;
};

}  // namespace korva::host
