/*
 * Provokes two failures inside the plug-in with nobody at the display, and answers what they open
 * from a 100 ms timer that keeps ticking inside the plug-in's own modal loops. start provokes the
 * ordinary failure and then queues the accounting one, while the stage field moves Ordinary,
 * Report, Printing, Closing, Done as the watch meets the error box, the report, the print dialog
 * and the report again. Each window gets a few ticks to paint before the whole screen is grabbed.
 * Summary lines gather in memory until finish writes them to failures.txt and quits with status 1
 * when anything was counted as failed.
 */
#include "failure_demo.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextStream>
#include <iostream>

#include "korva/errors/demo_falhas.h"
#include "plugin.h"

namespace korva::host {

namespace {

constexpr int kTickMs = 100;
constexpr int kSettleTicks = 4;    // lets a window paint before its picture is taken
// 600 ticks of 100 ms make 60 s; ticks_ is never reset, so the limit covers both failures
// together.
constexpr int kGiveUpTicks = 600;  // a minute for the whole run
const char* const kReportFile = "inconsistencias.pdf";

// Only a visible window counts, so a form of that name that was hidden but not destroyed is not
// picked up again.
QWidget* visibleTopLevel(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// A missing button is passed over without a message; the stage checks after the plug-in call, or
// the give-up limit, then report the stall.
void click(QWidget& window, const char* button) {
    if (auto* found = window.findChild<QAbstractButton*>(QString::fromLatin1(button))) {
        found->click();
    }
}

}  // namespace

FailureDemo::FailureDemo(Plugin& plugin, QString outputFolder)
    : plugin_(plugin), output_(std::move(outputFolder)) {
    connect(&watch_, &QTimer::timeout, this, [this] { watch(); });
    watch_.setInterval(kTickMs);
}

void FailureDemo::start() {
    QDir().mkpath(output_);
    // Removing an earlier run's PDF means the existence check in the Closing stage passes only for
    // a file printed by this run.
    QFile::remove(QDir(output_).filePath(QString::fromLatin1(kReportFile)));
    if (!plugin_.hasFailureDemo()) {
        fail(QStringLiteral("the plug-in's library offers no demonstration failures"));
        finish();
        return;
    }
    // The timer has to run before the failure is provoked: provokeFailure stays in the display's
    // modal loop until the watch closes the box.
    watch_.start();
    // Each failure runs its display's modal loop inside the call: the watch answers from there.
    QTimer::singleShot(0, this, [this] {
        plugin_.provokeFailure(KORVA_DEMO_FALHA_COMUM);
        // boxSeen_ is set by watchErrorBox while the call above is still running.
        if (!boxSeen_) {
            fail(QStringLiteral("the ordinary failure showed no error box"));
        }
        // Queued, so the accounting failure starts on a fresh pass of the event loop after the
        // first modal loop has unwound.
        QTimer::singleShot(0, this, [this] { provokeAccountingFailure(); });
    });
}

void FailureDemo::provokeAccountingFailure() {
    // Report is set before the call so the watch treats the report window as expected. Once the
    // call returns, Report still set means no report appeared, and Printing or Closing means it
    // closed before the last step.
    stage_ = Stage::Report;
    settled_ = 0;
    plugin_.provokeFailure(KORVA_DEMO_FALHA_CONTABIL);
    if (stage_ == Stage::Report) {
        fail(QStringLiteral("the accounting failure showed no report"));
    } else if (stage_ != Stage::Done) {
        fail(QStringLiteral("the report closed before it was printed"));
    }
    finish();
}

void FailureDemo::watch() {
    if (++ticks_ > kGiveUpTicks) {
        fail(QStringLiteral("gave up waiting"));
        finish();
        return;
    }
    // The error box is checked first, at any stage, so a box that turns up during the report is
    // still photographed and closed.
    if (QWidget* box = visibleTopLevel(QStringLiteral("F_Erro"))) {
        watchErrorBox(*box);
        return;
    }
    // While Printing, only the print dialog is answered; the report is left alone until
    // answerPrintDialog moves the stage to Closing.
    if (stage_ == Stage::Printing) {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->inherits("QPrintDialog")) {
            answerPrintDialog(*modal);
        }
        return;
    }
    if (QWidget* report = visibleTopLevel(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"))) {
        watchReport(*report);
    }
}

void FailureDemo::watchErrorBox(QWidget& box) {
    // With kSettleTicks at 4, the picture is taken on the fourth tick that sees the box, roughly
    // 400 ms after it appeared.
    if (++settled_ < kSettleTicks) {
        return;
    }
    settled_ = 0;
    // Any box outside the Ordinary stage is saved as erro-inesperado and counted as a failure.
    const bool expected = stage_ == Stage::Ordinary;
    boxSeen_ = true;
    const QString name = expected ? QStringLiteral("erro") : QStringLiteral("erro-inesperado");
    saveScreenshot(name);
    auto* memo = box.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    const QString text = memo ? memo->toPlainText().simplified() : QString();
    summary_ << QStringLiteral("%1.png\terror box\t%2").arg(name, text);
    std::cout << "error box: " << text.toStdString() << "\n";
    if (!expected) {
        fail(QStringLiteral("an error box during the accounting report: ") + text);
    }
    // Closing the box lets the plug-in's provokeFailure call return.
    click(box, "SpeedButton1");
}

void FailureDemo::watchReport(QWidget& report) {
    if (stage_ == Stage::Report) {
        if (++settled_ < kSettleTicks) {
            return;
        }
        settled_ = 0;
        saveScreenshot(QStringLiteral("inconsistencias"));
        auto* grid = report.findChild<QAbstractItemView*>(QStringLiteral("cxGrid1"));
        auto* total = report.findChild<QLabel*>(QStringLiteral("cxGrid1DBTableView1CODIGO_EMPRESAFooter"));
        const QString line = QStringLiteral("%1 rows, footer %2")
                                 .arg(grid && grid->model() ? grid->model()->rowCount() : 0)
                                 .arg(total ? total->text() : QStringLiteral("?"));
        summary_ << QStringLiteral("inconsistencias.png\taccounting report\t%1").arg(line);
        std::cout << "accounting report: " << line.toStdString() << "\n";
        // The stage changes before the click, so later ticks go to the print dialog instead of
        // photographing the report again.
        stage_ = Stage::Printing;
        // The print dialog runs its own modal loop: the click goes out of this tick.
        QPointer<QWidget> target(&report);
        QTimer::singleShot(0, this, [target] {
            if (target) {
                click(*target, "B_Imprime");
            }
        });
        return;
    }
    if (stage_ == Stage::Closing) {
        // The Closing stage is reached on the first tick after the print dialog was accepted and
        // the report is visible again.
        const QString file = QDir(output_).filePath(QString::fromLatin1(kReportFile));
        if (!QFile::exists(file)) {
            fail(QStringLiteral("the report was not printed to ") + file);
        } else {
            summary_ << QStringLiteral("%1\tprinted report").arg(QString::fromLatin1(kReportFile));
            std::cout << "printed report: " << file.toStdString() << "\n";
        }
        // Done is set before the exit click, so provokeAccountingFailure sees a finished run when
        // the plug-in call returns.
        stage_ = Stage::Done;
        click(report, "B_Sair");
    }
}

void FailureDemo::answerPrintDialog(QWidget& dialog) {
    // With no printer the dialog offers a PDF file; its file name field takes ours.
    const QString file = QDir(output_).absoluteFilePath(QString::fromLatin1(kReportFile));
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) {
        name->setText(file);
    } else {
        fail(QStringLiteral("the print dialog has no file name field"));
    }
    // Closing is set even when the file name field is missing, so the report still gets closed;
    // the existence check then records that no file was printed.
    stage_ = Stage::Closing;
    if (auto* print = qobject_cast<QDialog*>(&dialog)) {
        print->accept();
    }
}

void FailureDemo::saveScreenshot(const QString& name) {
    // Handles pending events, paints among them, before the grab.
    QApplication::processEvents();
    QPixmap picture;
    if (QScreen* display = QGuiApplication::primaryScreen()) {
        // grabWindow(0) takes the whole primary screen, so the picture shows every window on it,
        // not only the one being watched.
        picture = display->grabWindow(0);
    }
    const QString file = QDir(output_).filePath(name + QStringLiteral(".png"));
    if (picture.isNull() || !picture.save(file)) {
        fail(QStringLiteral("could not save the screenshot ") + file);
    }
}

void FailureDemo::fail(const QString& why) {
    std::cerr << "korva-host: " << why.toStdString() << "\n";
    ++failures_;
}

void FailureDemo::finish() {
    watch_.stop();
    QFile file(QDir(output_).filePath(QStringLiteral("failures.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QTextStream out(&file);
        for (const QString& line : summary_) {
            out << line << '\n';
        }
    } else {
        // A summary file that cannot be written also counts as a failure, which turns the exit
        // status into 1.
        ++failures_;
    }
    QApplication::exit(failures_ == 0 ? 0 : 1);
}

}  // namespace korva::host
