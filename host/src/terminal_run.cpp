/*
 * Drives the plug-in's label query screen as an operator would, for a set time. start opens the
 * screen modeless and schedules readOne. Each readOne types one random code, times it, checks the
 * result and reschedules itself after pauseMs. finish writes the report and ends the event loop. A
 * modal message raised during a read is recorded in shown_ through the ModalAnswerer handler and
 * closed, so reads never wait. The generator is seeded with the process id, so terminals started
 * together pick different sequences.
 */
#include "terminal_run.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <unistd.h>

#include "demo_runner.h"
#include "plugin.h"

namespace korva::host {

TerminalRun::TerminalRun(Plugin& plugin, ModalAnswerer& answerer, QStringList codes, int seconds, int pauseMs,
                         QString reportFile, PrivacyCheck privacy)
    : plugin_(plugin),
      codes_(std::move(codes)),
      seconds_(seconds),
      pauseMs_(pauseMs),
      report_(std::move(reportFile)),
      privacy_(std::move(privacy)),
      random_(static_cast<std::mt19937::result_type>(getpid())) {
    answerer.setHandler([this](QWidget& modal) { return answerModal(modal); });
}

void TerminalRun::start() {
    // An empty list would make the modulo in readOne divide by zero; this and the other
    // preconditions throw out to main before the screen opens.
    if (codes_.isEmpty()) {
        throw std::runtime_error("the code list is empty");
    }
    if (!report_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        throw std::runtime_error("cannot write the report " + report_.fileName().toStdString() + ": " +
                                 report_.errorString().toStdString());
    }
    if (!plugin_.hasLabelQuery()) {
        throw std::runtime_error("the plug-in has no label query screen (Ex_F_ConsultaEtiqueta)");
    }
    plugin_.openLabelQuery(false);
    // The clock starts after the screen has opened, so its opening is not counted against seconds.
    end_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
    QTimer::singleShot(0, this, [this] { readOne(); });
}

bool TerminalRun::answerModal(QWidget& modal) {
    shown_ = modalText(modal);
    modal.close();
    return true;
}

void TerminalRun::readOne() {
    using Clock = std::chrono::steady_clock;
    // Checked before each read, so a read already begun always completes; with seconds 0 the first
    // call finishes with zero reads.
    if (Clock::now() >= end_) {
        finish();
        return;
    }
    QWidget* form = topLevelNamed(QStringLiteral("F_ConsultaEtiqueta"));
    if (!form) {
        failures_ << QStringLiteral("the label query screen closed");
        finish();
        return;
    }
    // Picks uniformly by remainder, e.g. with 3 codes and a draw of 7 the index is 7 % 3 = 1.
    const QString code = codes_[static_cast<int>(random_() % static_cast<unsigned>(codes_.size()))];
    // Cleared so that only a modal raised during this read counts against it.
    shown_.clear();
    const Clock::time_point began = Clock::now();
    if (!typeIntoLabelScreen(*form, code)) {
        failures_ << QStringLiteral("the label query screen has no code field edtCodBar");
        finish();
        return;
    }
    // handled is taken before processEvents, so handledMillis_ excludes the paint while millis_
    // includes it.
    const Clock::time_point handled = Clock::now();
    QApplication::processEvents();  // the box painted
    millis_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    handledMillis_.push_back(std::chrono::duration<double, std::milli>(handled - began).count());
    // The screen puts the box number of what it found back into the field.
    auto* field = form->findChild<QLineEdit*>(QStringLiteral("edtCodBar"));
    const QString number = field ? field->text().trimmed() : QString();
    // A read fails when any modal appeared, when the field does not hold exactly the typed code,
    // or when txtProduto is empty; the failure text is the modal's message, or "no box shown" when
    // there was none.
    if (!shown_.isEmpty() || number != code || labelText(*form, "txtProduto").isEmpty()) {
        failures_ << QStringLiteral("%1: %2").arg(code, shown_.isEmpty() ? QStringLiteral("no box shown") : shown_);
    }
    // Rescheduled through the event loop instead of a loop, so the screen and any modal are
    // processed between reads.
    QTimer::singleShot(pauseMs_, this, [this] { readOne(); });
}

void TerminalRun::finish() {
    // Without a check the rows count as private.
    const bool privateRows = privacy_ ? privacy_() : true;
    QTextStream out(&report_);
    out << "reads " << millis_.size() << "\n";
    out << "failures " << failures_.size() << "\n";
    out << "session_rows_private " << (privateRows ? "yes" : "no") << "\n";
    for (const QString& failure : failures_) {
        out << "failure " << failure << "\n";
    }
    // The first read of a session also prepares its statements and lays the screen out: apart.
    for (std::size_t i = 0; i < millis_.size(); ++i) {
        out << (i == 0 ? "first_ms " : "ms ") << QString::number(millis_[i], 'f', 3) << "\n";
    }
    // Of each later read, the part until the read handling returned: the database's and the
    // screen's updates, before the screen is painted.
    for (std::size_t i = 1; i < handledMillis_.size(); ++i) {
        out << "handled_ms " << QString::number(handledMillis_[i], 'f', 3) << "\n";
    }
    out.flush();
    report_.close();
    // Status 0 only with no failures and private rows; application.exec in run returns this value.
    QApplication::exit(failures_.isEmpty() && privateRows ? 0 : 1);
}

}  // namespace korva::host
