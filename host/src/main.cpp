// korva-host: opens the plant database like the KORVA client, hands its session to the label
// query plug-in and offers the label query screen.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <iostream>

#include "demo_runner.h"
#include "failure_demo.h"
#include "host_options.h"
#include "host_session.h"
#include "host_window.h"
#include "pesquisas.h"
#include "plugin.h"
#include "terminal_run.h"

namespace {

using korva::host::HostError;
using korva::host::Options;

// Any one of the three variables counts, so QT_QPA_PLATFORM=offscreen alone is enough. The check
// runs before QApplication exists, so the user gets kNoDisplay's advice instead of Qt's own
// failure.
bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

const char* const kNoDisplay =
    "korva-host: no display to show windows on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
    "Run it in a desktop session, under a virtual display with\n"
    "    xvfb-run -a korva-host [options]\n"
    "or without any window with QT_QPA_PLATFORM=offscreen korva-host --smoke [options].\n";

// Every failure goes to standard error; a message box is added only when someone is there to click
// it, so unattended runs never wait.
void showFailure(const Options& options, const QString& text) {
    std::cerr << "korva-host: " << text.toStdString() << "\n";
    if (!options.unattended()) {
        QMessageBox::critical(nullptr, QStringLiteral("KORVA"), text);
    }
}

// No screen of the plug-in may be open when LibExit runs.
void closeOtherWindows(const QWidget& hostWindow) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &hostWindow && window->isVisible()) {
            window->close();
        }
    }
}

// Hands the session over in a fixed order: handover rows, plug-in load, DBSync, then a check that
// the rows are gone. It then runs one mode, tried in this order: smoke, lookup demonstration, demo
// script, terminal run, failure demonstration, ordinary window. plugin is declared after session,
// so it is destroyed first and LibExit runs while the connection still exists. answerer is null
// unless the options are unattended; the demo script and terminal paths need it.
int run(QApplication& application, const Options& options, korva::host::ModalAnswerer* answerer) {
    // A script that cannot be read stops the run before anything is opened.
    const QStringList barcodes =
        options.demoScript.isEmpty() ? QStringList() : korva::host::readBarcodeFile(options.demoScript);
    korva::host::HostSession session(options);
    session.writeHandover(options.language);
    // The plug-in comes from the executable's own folder and is loaded only after the handover
    // rows exist.
    korva::host::Plugin plugin(QCoreApplication::applicationDirPath());
    plugin.dbSync(session.handle());
    // DBSync deletes the rows it takes, so any row left means the plug-in did not adopt the
    // session.
    if (session.handoverRowsLeft() > 0) {
        throw HostError(
            "the plug-in did not take the session over: DBSync failed (see the message it showed)");
    }
    // Smoke proves only load, handover and teardown, and returns before any window or event loop.
    if (options.smoke) {
        plugin.tearDown();
        std::cout << "korva-host: plug-in loaded, session handed over, plug-in torn down\n";
        return 0;
    }
    korva::host::Pesquisas pesquisas(QCoreApplication::applicationDirPath());
    if (options.demoPesquisas) {
        // No main window exists in this mode, so closing the dialogs must not end the application;
        // the modes below do the same.
        QApplication::setQuitOnLastWindowClosed(false);
        const int falhas = korva::host::demonstrarPesquisas(
            pesquisas, options.screenshots.isEmpty() ? QStringLiteral(".") : options.screenshots);
        plugin.tearDown();
        // Status 1 when any dialog failed to appear.
        return falhas == 0 ? 0 : 1;
    }
    if (!options.demoScript.isEmpty()) {
        korva::host::DemoRunner demo(
            plugin, *answerer, barcodes,
            options.screenshots.isEmpty() ? QStringLiteral(".") : options.screenshots, options.demoReader);
        QApplication::setQuitOnLastWindowClosed(false);
        demo.start();
        // The runner ends the event loop itself; its status is returned after the teardown.
        const int status = application.exec();
        plugin.tearDown();
        return status;
    }
    if (!options.terminalRun.isEmpty()) {
        // A mark of this session's own: at the end it must be the only one the session sees.
        const std::string mark = "TERMINAL*" + std::to_string(QCoreApplication::applicationPid());
        session.markSessionRow(mark);
        korva::host::TerminalRun terminal(plugin, *answerer, korva::host::readBarcodeFile(options.terminalRun),
                                          options.seconds, options.pauseMs, options.report,
                                          [&session, mark] { return session.sessionRowsAreOwn(mark, "TERMINAL*"); });
        QApplication::setQuitOnLastWindowClosed(false);
        terminal.start();
        const int status = application.exec();
        plugin.tearDown();
        return status;
    }
    if (options.demoFailures) {
        korva::host::FailureDemo demo(
            plugin, options.screenshots.isEmpty() ? QStringLiteral(".") : options.screenshots);
        QApplication::setQuitOnLastWindowClosed(false);
        demo.start();
        const int status = application.exec();
        plugin.tearDown();
        return status;
    }
    korva::host::HostWindow window(session, plugin, options.language);
    korva::host::adicionarMenuPesquisas(window, pesquisas);
    window.show();
    if (options.modeless) {
        if (plugin.hasLabelQuery()) {
            // Deferred to the event loop so the screen opens after the main window has been shown.
            QTimer::singleShot(0, &window, [&plugin] { plugin.openLabelQuery(false); });
        } else {
            std::cerr
                << "korva-host: the plug-in has no label query screen (Ex_F_ConsultaEtiqueta) to open\n";
        }
    }
    const int status = application.exec();
    closeOtherWindows(window);
    plugin.tearDown();
    return status;
}

}  // namespace

// Exit statuses: 2 for a usage error, 0 for help, 3 without a display, 1 when run threw, otherwise
// run's own status.
int main(int argc, char** argv) {
    QStringList arguments;
    // Arguments are parsed before QApplication exists, so help and usage errors work without any
    // display.
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    Options options;
    try {
        options = korva::host::parseOptions(arguments);
    } catch (const korva::host::UsageError& error) {
        std::cerr << "korva-host: " << error.what() << "\n\n" << korva::host::usageText().toStdString();
        return 2;
    }
    if (options.help) {
        std::cout << korva::host::usageText().toStdString();
        return 0;
    }
    if (!displayAvailable()) {
        std::cerr << kNoDisplay;
        return 3;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korva-host"));
    QApplication::setApplicationDisplayName(QStringLiteral("KORVA"));
    // Unattended, no message box waits for a click: each is written to standard error and closed.
    std::unique_ptr<korva::host::ModalAnswerer> answerer;
    if (options.unattended()) {
        answerer = std::make_unique<korva::host::ModalAnswerer>();
    }
    try {
        return run(application, options, answerer.get());
    } catch (const std::exception& error) {
        showFailure(options, QString::fromUtf8(error.what()));
    }
    // Reached only after an exception from run has been reported.
    return 1;
}
