/*
 * Runs a demo over the label query screen, one barcode entry after another. Each code is typed
 * into the screen, or written to a reader device when one is open. After a pause the screen is
 * photographed and summed up in summary.txt, and the extra words that follow the code (+detalhes,
 * +endereco) are opened, photographed and closed in turn. The steps chain themselves through
 * single-shot timers: start, readNext, recordResult, nextDoor, then back to readNext, and finally
 * finish, which ends the application with 0 or 1. ModalAnswerer polls for the active modal window
 * and lets DemoRunner's handler decide what to do with it.
 */
#include "demo_runner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextStream>
#include <iostream>
#include <stdexcept>

#include "plugin.h"

namespace korva::host {

namespace {

constexpr int kSettleMs = 400;  // lets the screen paint before the picture is taken

constexpr int kAnswerMs = 20;  // how soon a modal window is answered

// The alert's message: the caption of its panel, whatever widget draws it.
QString alertMessage(QWidget& alert) {
    // The alert's text is looked for only under its child named Panel1; without that child the
    // message is empty.
    QWidget* panel = alert.findChild<QWidget*>(QStringLiteral("Panel1"));
    if (!panel) {
        return {};
    }
    // A caption property is read first, because the panel need not be a QLabel.
    const QVariant caption = panel->property("caption");
    if (caption.isValid()) {
        return caption.toString();
    }
    if (auto* label = qobject_cast<QLabel*>(panel)) {
        return label->text();
    }
    // Failing both, the first non-empty label other than Label1 is used.
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->objectName() != QLatin1String("Label1") && !label->text().isEmpty()) {
            return label->text();
        }
    }
    return {};
}

}  // namespace

// A QMessageBox gives its text directly. Any other window gathers the text of every descendant
// that is visible within it, in findChildren order, and joins them with spaces. A label's or
// memo's own text takes the place of the caption property.
QString modalText(QWidget& modal) {
    if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
        return box->text();
    }
    QStringList texts;
    for (QWidget* part : modal.findChildren<QWidget*>()) {
        const QVariant caption = part->property("caption");
        QString text = caption.isValid() ? caption.toString() : QString();
        if (auto* label = qobject_cast<QLabel*>(part)) {
            text = label->text();
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(part)) {
            text = memo->toPlainText();  // the error box words its failure in a memo
        } else if (auto* rich = qobject_cast<QTextEdit*>(part)) {
            text = rich->toPlainText();
        }
        if (!text.trimmed().isEmpty() && part->isVisibleTo(&modal)) {
            texts << text.simplified();
        }
    }
    return texts.join(QLatin1Char(' '));
}

// Only visible top-level windows match, so a hidden form counts as absent. screen() relies on
// this.
QWidget* topLevelNamed(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QString labelText(QWidget& parent, const char* name) {
    auto* label = parent.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text().simplified() : QString();
}

// The timer runs for the answerer's whole life, checking for a modal window every kAnswerMs.
ModalAnswerer::ModalAnswerer() {
    connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
    timer_.start(kAnswerMs);
}

void ModalAnswerer::answer() {
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal) {
        return;
    }
    // When the handler returns false, the window is left open for a later tick. When it returns
    // true, or there is no handler, the answerer logs the window and closes it if it is still up.
    if (handler_ && !handler_(*modal)) {
        return;
    }
    if (modal && modal->isVisible() && modal == QApplication::activeModalWidget()) {
        std::cerr << "korva-host: message shown: " << modalText(*modal).toStdString() << "\n";
        modal->close();
    }
}

// Each line is trimmed before the tests, so an indented "# note" is skipped as well as blank
// lines. A file that cannot be opened throws.
QStringList readBarcodeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        throw std::runtime_error("cannot read the barcode list " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    QStringList codes;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            codes.append(line);
        }
    }
    return codes;
}

DemoRunner::DemoRunner(Plugin& plugin, ModalAnswerer& answerer, QStringList barcodes, QString outputFolder,
                       QString readerDevice)
    : plugin_(plugin),
      barcodes_(std::move(barcodes)),
      output_(std::move(outputFolder)),
      reader_(readerDevice) {
    // An alert or a failure's message runs a modal loop of its own inside the read: it is
    // answered, and its text kept for the summary, from the answerer's timer.
    answerer.setHandler([this](QWidget& modal) { return answerModal(modal); });
}

void DemoRunner::start() {
    if (!QDir().mkpath(output_)) {
        throw std::runtime_error("cannot make the folder " + output_.toStdString());
    }
    summary_.setFileName(QDir(output_).filePath(QStringLiteral("summary.txt")));
    // Truncate starts every run with a fresh summary.
    if (!summary_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        throw std::runtime_error("cannot write the summary " + summary_.fileName().toStdString() + ": " +
                                 summary_.errorString().toStdString());
    }
    if (!plugin_.hasLabelQuery()) {
        throw std::runtime_error("the plug-in has no label query screen (Ex_F_ConsultaEtiqueta)");
    }
    // The reader is opened only when a device name was given; without one, codes are typed into
    // the screen.
    if (!reader_.fileName().isEmpty() && !reader_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw std::runtime_error("cannot open the reader's device " + reader_.fileName().toStdString() +
                                 ": " + reader_.errorString().toStdString());
    }
    plugin_.openLabelQuery(false);
    // The first read waits kSettleMs, so the screen can appear before its field is used.
    QTimer::singleShot(kSettleMs, this, [this] { readNext(); });
}

QWidget* DemoRunner::screen() const {
    return topLevelNamed(QStringLiteral("F_ConsultaEtiqueta"));
}

void DemoRunner::readNext() {
    if (next_ >= barcodes_.size()) {
        finish();
        return;
    }
    QWidget* form = screen();
    if (!form) {
        std::cerr << "korva-host: the label query screen is not on screen\n";
        ++failures_;
        finish();
        return;
    }
    // Both texts are cleared so the summary shows only messages raised by this read.
    alertText_.clear();
    errorText_.clear();
    // An entry is its code followed by door words. For example, "ABC +detalhes" gives the code ABC
    // and the doors [+detalhes]. value(0) gives an empty code when the entry has no words.
    const QStringList words = barcodes_[next_].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    doors_ = words.mid(1);
    if (reader_.isOpen()) {
        sendCode(words.value(0));
    } else {
        typeCode(*form, words.value(0));
    }
    QTimer::singleShot(kSettleMs, this, [this] { recordResult(); });
}

// The manual box is ticked only when the field is disabled and the box is enabled and unticked.
// Return is then sent as a press and a release, as a keyboard would send it.
bool typeIntoLabelScreen(QWidget& form, const QString& code) {
    auto* manual = form.findChild<QCheckBox*>(QStringLiteral("cbCodBarManual"));
    auto* field = form.findChild<QLineEdit*>(QStringLiteral("edtCodBar"));
    if (!field) {
        return false;
    }
    if (!field->isEnabled() && manual && manual->isEnabled() && !manual->isChecked()) {
        manual->click();  // "Informar Manualmente", as the operator would tick it
    }
    form.activateWindow();
    field->setFocus();
    field->setText(code);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &release);
    return true;
}

void DemoRunner::typeCode(QWidget& form, const QString& code) {
    if (!typeIntoLabelScreen(form, code)) {
        std::cerr << "korva-host: the label query screen has no code field edtCodBar\n";
        ++failures_;
    }
}

void DemoRunner::sendCode(const QString& code) {
    // CR LF ends the line on the device. A short write counts as a failure.
    const QByteArray line = code.toUtf8() + "\r\n";
    if (reader_.write(line) != line.size()) {
        std::cerr << "korva-host: could not send " << code.toStdString()
                  << " through the reader: " << reader_.errorString().toStdString() << "\n";
        ++failures_;
    }
}

bool DemoRunner::answerModal(QWidget& modal) {
    // While doors are being opened, any modal window other than the screen is what a door opened.
    // The first tick only notes it and declines. The second tick photographs it and closes it.
    if (!doorName_.isEmpty() && &modal != screen()) {
        // What a door opened is photographed once it has been seen on two ticks (painted).
        if (doorSeen_ != &modal) {
            doorSeen_ = &modal;
            return false;
        }
        doorSeen_ = nullptr;
        closeDoor(modal);
        return true;
    }
    // The entry number is padded to two digits, so next_ 0 gives "01".
    const QString number = QStringLiteral("%1").arg(next_ + 1, 2, 10, QLatin1Char('0'));
    if (modal.objectName() == QLatin1String("F_ImpressaoEtiquetasMensagem")) {
        alertText_ = alertMessage(modal).simplified();
        saveScreenshot(number + QStringLiteral("-alert"));
        if (auto* ok = modal.findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"));
            ok && ok->isVisible()) {
            ok->click();
        } else {
            modal.close();
        }
        return true;
    }
    // Anything else is a failure's message: the read failed.
    errorText_ = modalText(modal).simplified();
    std::cerr << "korva-host: reading " << barcodes_.value(next_).toStdString()
              << " failed: " << errorText_.toStdString() << "\n";
    ++failures_;
    saveScreenshot(number + QStringLiteral("-error"));
    modal.close();
    return true;
}

void DemoRunner::writeSummaryLine(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // Each line is flushed as soon as it is written, so the file grows as the run goes.
    if (summary_.write(bytes) != bytes.size() || !summary_.flush()) {
        std::cerr << "korva-host: could not write the summary " << summary_.fileName().toStdString() << ": "
                  << summary_.errorString().toStdString() << "\n";
        ++failures_;
    }
}

// Parts come in this order: the error, the alert, then the box's fields. When txtProduto is empty,
// "no box shown" takes the place of the fields.
QString DemoRunner::summaryOf(QWidget& form) const {
    QStringList parts;
    const QString product = labelText(form, "txtProduto");
    if (!errorText_.isEmpty()) {
        parts << QStringLiteral("error \"%1\"").arg(errorText_);
    }
    if (!alertText_.isEmpty()) {
        parts << QStringLiteral("alert \"%1\"").arg(alertText_);
    }
    if (product.isEmpty()) {
        parts << QStringLiteral("no box shown");
    } else {
        parts << QStringLiteral("Produto: %1").arg(product)
              << QStringLiteral("Lote: %1").arg(labelText(form, "txtLote"))
              << QStringLiteral("Peso Líquido: %1").arg(labelText(form, "txtPesoLiquido"))
              << QStringLiteral("Endereço: %1").arg(labelText(form, "lblEndereco"))
              << QStringLiteral("Status: %1").arg(labelText(form, "txtStatus"));
        if (auto* history = form.findChild<QAbstractItemView*>(QStringLiteral("ctrlgrdOperacao"));
            history && history->model()) {
            parts << QStringLiteral("%1 operations").arg(history->model()->rowCount());
        }
    }
    return parts.join(QStringLiteral("; "));
}

void DemoRunner::recordResult() {
    QWidget* form = screen();
    // A read still inside a message of its own (the error box, an alert) has not ended yet.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != form) {
        QTimer::singleShot(kSettleMs, this, [this] { recordResult(); });
        return;
    }
    const QString code = barcodes_[next_].section(QLatin1Char(' '), 0, 0);
    // The code is cut to 16 characters. For example, next_ 2 with the code ABC gives "03-ABC".
    const QString name = QStringLiteral("%1-%2").arg(next_ + 1, 2, 10, QLatin1Char('0')).arg(code.left(16));
    if (!form) {
        std::cerr << "korva-host: the label query screen closed while reading " << code.toStdString() << "\n";
        ++failures_;
        writeSummaryLine(QStringLiteral("-\t%1\tscreen closed").arg(code));
        finish();
        return;
    }
    saveScreenshot(name);
    const QString summary = summaryOf(*form);
    writeSummaryLine(QStringLiteral("%1.png\t%2\t%3").arg(name, code, summary));
    std::cout << code.toStdString() << ": " << summary.toStdString() << std::endl;
    // Setting doorName_ switches answerModal into door mode and becomes the base for the door
    // pictures' names.
    doorName_ = name;
    nextDoor();
}

void DemoRunner::nextDoor() {
    QWidget* form = screen();
    // Leaving door mode (with no doors left or the screen gone) clears doorName_ before the next
    // entry starts.
    if (doors_.isEmpty() || !form) {
        doorName_.clear();
        ++next_;
        readNext();
        return;
    }
    const QString door = doors_.takeFirst();
    // The part before '+' drops the previous door. For example, "03-ABC+detalhes" followed by
    // +endereco becomes "03-ABC+endereco".
    doorName_ = doorName_.section(QLatin1Char('+'), 0, 0) + door;
    // The door is opened from a zero-delay timer, so recordResult returns first. Meanwhile the
    // answerer's ticks deal with whatever window the door brings up.
    QTimer::singleShot(0, this, [this, form, door] {
        if (door == QLatin1String("+detalhes")) {
            if (auto* button = form->findChild<QAbstractButton*>(QStringLiteral("B_DetalhesEtiqueta"))) {
                button->click();  // returns when what it opened is closed
            }
        } else if (door == QLatin1String("+endereco")) {
            if (auto* label = form->findChild<QLabel*>(QStringLiteral("lblEndereco"))) {
                const QPointF point(2, 2);
                QMouseEvent press(QEvent::MouseButtonPress, point, label->mapToGlobal(point), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(label, &press);
                // The release carries Qt::NoButton as the button state, since no button is held
                // once it is released.
                QMouseEvent release(QEvent::MouseButtonRelease, point, label->mapToGlobal(point), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(label, &release);
            }
        } else {
            std::cerr << "korva-host: unknown door " << door.toStdString() << "\n";
            ++failures_;
        }
        QTimer::singleShot(kSettleMs, this, [this] { nextDoor(); });
    });
}

void DemoRunner::closeDoor(QWidget& window) {
    saveScreenshot(doorName_);
    QString shown;
    // The summary notes the row count of the window's first item view, or failing that a message
    // box's text, or else an alert's text.
    if (auto* grid = window.findChild<QAbstractItemView*>(); grid && grid->model()) {
        shown = QStringLiteral("%1 rows").arg(grid->model()->rowCount());
    } else if (auto* box = qobject_cast<QMessageBox*>(&window)) {
        shown = QStringLiteral("message \"%1\"").arg(box->text());
    } else if (window.objectName() == QLatin1String("F_ImpressaoEtiquetasMensagem")) {
        shown = QStringLiteral("alert \"%1\"").arg(alertMessage(window).simplified());
    }
    writeSummaryLine(QStringLiteral("%1.png\t%2\t%3").arg(doorName_, window.windowTitle(), shown));
    std::cout << "  " << doorName_.toStdString() << ": " << window.windowTitle().toStdString() << " "
              << shown.toStdString() << "\n";
    // The window is closed through its visible SpeedButton1, otherwise through B_Sair, and only
    // otherwise directly.
    if (auto* ok = window.findChild<QAbstractButton*>(QStringLiteral("SpeedButton1")); ok && ok->isVisible()) {
        ok->click();
    } else if (auto* exit = window.findChild<QAbstractButton*>(QStringLiteral("B_Sair"))) {
        exit->click();
    } else {
        window.close();
    }
}

void DemoRunner::saveScreenshot(const QString& name) {
    // Pending events are processed so the latest painting is on screen before the grab. The whole
    // primary screen is taken, and the form alone only when that grab gives nothing.
    QApplication::processEvents();
    QPixmap picture;
    if (QScreen* display = QGuiApplication::primaryScreen()) {
        picture = display->grabWindow(0);
    }
    if (picture.isNull()) {
        if (QWidget* form = screen()) {
            picture = form->grab();
        }
    }
    const QString file = QDir(output_).filePath(name + QStringLiteral(".png"));
    if (picture.isNull() || !picture.save(file)) {
        std::cerr << "korva-host: could not save the screenshot " << file.toStdString() << "\n";
        ++failures_;
    }
}

void DemoRunner::finish() {
    summary_.close();
    if (failures_ > 0) {
        std::cerr << "korva-host: the demo run ended with " << failures_ << " failure(s); see "
                  << summary_.fileName().toStdString() << "\n";
    }
    if (QWidget* form = screen()) {
        form->hide();
    }
    // The event loop ends with exit code 1 if any failure was counted during the run.
    QApplication::exit(failures_ == 0 ? 0 : 1);
}

}  // namespace korva::host
