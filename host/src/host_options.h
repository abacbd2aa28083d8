#pragma once
// The command line of korva-host.
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace korva::host {

struct Options {
    QString database;             // --database FILE; empty: the settings, then the default file
    std::optional<int> company;   // --company N
    std::optional<int> language;  // --language N
    bool modeless = false;        // --modeless: open one label query screen at start
    bool smoke = false;           // --smoke: load, hand over, tear down, exit
    QString demoScript;           // --demo-script FILE: read these barcodes into the screen
    QString screenshots;          // --screenshots DIR: where the demo run leaves its pictures
    QString demoReader;           // --demo-reader DEVICE: send the demo barcodes as a serial reader
    bool demoFailures = false;    // --demo-failures: show the error box and the accounting report
    bool demoPesquisas = false;   // --demo-pesquisas: open each lookup dialog once, then exit
    QString terminalRun;          // --terminal-run FILE: read random codes of FILE for a while
    int seconds = 60;             // --seconds N: how long the terminal run lasts
    int pauseMs = 0;              // --pause-ms N: the pause between the terminal run's reads
    QString report;               // --report FILE: the terminal run's report
    bool help = false;

    // Nobody is at the display (--smoke, --demo-script, --terminal-run): no message box waits for a click;
    // every message goes to standard error.
    bool unattended() const { return smoke || !demoScript.isEmpty() || !terminalRun.isEmpty(); }
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arguments without the program name. Raises UsageError with the reason.
Options parseOptions(const QStringList& arguments);

QString usageText();

}  // namespace korva::host
