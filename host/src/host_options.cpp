/*
 * Turns korva-host's arguments into Options in one left-to-right pass, raising UsageError with the
 * reason at the first bad argument. A long option takes its value either joined with '=' or from
 * the next argument, and switches refuse a joined value. Numbers go through wholeNumber, and a few
 * options also check their range. Once every argument is read, --terminal-run is refused unless
 * --report was also given. usageText holds the help text.
 */
#include "host_options.h"

namespace korva::host {

namespace {

// Surrounding spaces are trimmed first, then toInt fails on empty, fractional or out-of-range
// text: " 12 " gives 12, while "1.5" raises.
int wholeNumber(const QString& option, const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        throw UsageError(
            QStringLiteral("%1 takes a whole number, not \"%2\"").arg(option, text).toStdString());
    }
    return value;
}

}  // namespace

Options parseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> inlineValue;
        // Only "--" arguments are split, so "-h=x" stays whole and is reported as unknown.
        // section(…, 1) keeps everything after the first '=': "--database=a=b" gives "a=b", and
        // "--database=" gives an empty value.
        if (name.startsWith(QLatin1String("--")) && name.contains(QLatin1Char('='))) {
            inlineValue = name.section(QLatin1Char('='), 1);
            name = name.section(QLatin1Char('='), 0, 0);
        }
        // Without a joined value, the next argument is consumed by advancing i, so the loop skips
        // it. It is taken whatever it looks like: "--report --help" names a report file called
        // "--help".
        auto value = [&]() -> QString {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= arguments.size()) {
                throw UsageError(QStringLiteral("%1 needs a value").arg(name).toStdString());
            }
            return arguments[++i];
        };
        // A switch written as "--smoke=1" is refused rather than read as set.
        auto noValue = [&] {
            if (inlineValue) {
                throw UsageError(QStringLiteral("%1 takes no value").arg(name).toStdString());
            }
        };
        if (name == QLatin1String("--database")) {
            options.database = value();
            if (options.database.isEmpty()) {
                throw UsageError("--database needs a file name or a server's address");
            }
        } else if (name == QLatin1String("--company")) {
            // The number is checked before the range, so "abc" gets the whole-number message and
            // "0" gets the company message.
            const int company = wholeNumber(name, value());
            if (company <= 0) {
                throw UsageError("--company takes a company code above 0");
            }
            options.company = company;
        } else if (name == QLatin1String("--language")) {
            // No range is checked here; any whole number is passed on.
            options.language = wholeNumber(name, value());
        } else if (name == QLatin1String("--modeless")) {
            noValue();
            options.modeless = true;
        } else if (name == QLatin1String("--smoke")) {
            noValue();
            options.smoke = true;
        } else if (name == QLatin1String("--demo-script")) {
            // An empty value, as in "--demo-script=", is accepted and leaves the option as if it
            // were not given, since the Options checks test for emptiness.
            options.demoScript = value();
        } else if (name == QLatin1String("--screenshots")) {
            options.screenshots = value();
        } else if (name == QLatin1String("--demo-reader")) {
            options.demoReader = value();
        } else if (name == QLatin1String("--demo-failures")) {
            noValue();
            options.demoFailures = true;
        } else if (name == QLatin1String("--demo-pesquisas")) {
            noValue();
            options.demoPesquisas = true;
        } else if (name == QLatin1String("--terminal-run")) {
            options.terminalRun = value();
        } else if (name == QLatin1String("--seconds")) {
            options.seconds = wholeNumber(name, value());
            if (options.seconds <= 0) {
                throw UsageError("--seconds takes a number of seconds above 0");
            }
        } else if (name == QLatin1String("--pause-ms")) {
            options.pauseMs = wholeNumber(name, value());
            if (options.pauseMs < 0) {
                throw UsageError("--pause-ms takes a number of milliseconds, 0 or more");
            }
        } else if (name == QLatin1String("--report")) {
            options.report = value();
        } else if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            // Help does not stop the parse, so a bad argument after it still raises.
            options.help = true;
        } else {
            // The message quotes the argument as typed, joined value included, not just the name.
            throw UsageError(QStringLiteral("unknown argument \"%1\"").arg(arguments[i]).toStdString());
        }
    }
    // This is checked after the loop, so --report may come before or after --terminal-run.
    if (!options.terminalRun.isEmpty() && options.report.isEmpty()) {
        throw UsageError("--terminal-run needs --report FILE");
    }
    return options;
}

// Describes the options parseOptions accepts; --help and -h themselves are not listed.
QString usageText() {
    return QStringLiteral(
        "Usage: korva-host [--database FILE] [--company N] [--language N] [--modeless] [--smoke]\n"
        "                 [--demo-script FILE [--screenshots DIR] [--demo-reader DEVICE]]\n"
        "                 [--demo-failures [--screenshots DIR]]\n"
        "                 [--demo-pesquisas [--screenshots DIR]]\n"
        "                 [--terminal-run FILE --report FILE [--seconds N] [--pause-ms N]]\n"
        "\n"
        "Opens the plant database like the KORVA client, hands its session to the label query\n"
        "plug-in and offers the label query screen.\n"
        "\n"
        "  --database FILE  the embedded plant database (default: the KORVA_DATABASE setting, else\n"
        "                   korva/korva.db in the user's data folder), or a plant's server as a\n"
        "                   PostgreSQL connection URI (postgresql://...)\n"
        "  --company N      the session's company (default: the user's own)\n"
        "  --language N     the plug-in's language: 1 Portuguese, 2 Spanish, 3 English\n"
        "  --modeless       open one label query screen, modeless, at start\n"
        "  --demo-script FILE  read the barcodes of FILE (one a line) into the screen, save a\n"
        "                   screenshot and a summary line of each result as it goes, then exit\n"
        "                   (status 1 when a read failed); nothing waits for a click: every\n"
        "                   message goes to standard error\n"
        "  --demo-pesquisas open each lookup dialog of the Pesquisas menu once, search, save a\n"
        "                   screenshot of each and what it returned (pesquisas.txt), then exit\n"
        "  --screenshots DIR   where --demo-script leaves them (default: the current folder)\n"
        "  --demo-reader DEVICE  send the demo barcodes as a serial reader does, each followed by\n"
        "                   CR LF, to DEVICE (the reader's end of a pseudo-terminal pair whose\n"
        "                   other end the screen listens on), instead of typing them\n"
        "  --demo-failures  provoke an ordinary and an accounting failure inside the plug-in, save\n"
        "                   screenshots of the error box and of the report, print the report to\n"
        "                   inconsistencias.pdf in the --screenshots folder, then exit\n"
        "  --terminal-run FILE  read codes picked at random from FILE (one a line) into the screen\n"
        "                   for --seconds (default 60) as a floor terminal does, then write to\n"
        "                   --report each read's time, the reads that did not show their box and\n"
        "                   whether the session's private rows stayed its own (status 1 if not);\n"
        "                   --pause-ms: the operator's pause between reads (default 0)\n"
        "  --smoke          load the plug-in, hand the session over, tear down and exit\n"
        "\n"
        "The login user comes from KORVA_USER_NAME (or database/user_name in the settings file),\n"
        "the passwords from KORVA_DB_PASSWORD and KORVA_ROLE_PASSWORD or the system keyring.\n");
}

}  // namespace korva::host
