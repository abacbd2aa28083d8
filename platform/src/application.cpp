/*
 * Holds the process-wide Application, which routes failures either to a replaceable handler or to
 * an error message box. It also owns objects adopted into it and a lazily created top-level
 * window, and it supplies the title for dialogs. deliverCurrentFailure rethrows the exception in
 * flight and hands it to handleException, dropping SilentAbort. Failures raised by the handler
 * itself fall back to the message box, so no exception leaves these noexcept paths.
 */
#include "korva/platform/application.h"

#include <QApplication>
#include <stdexcept>

#include "korva/platform/fonts.h"
#include "korva/platform/message_box.h"

namespace korva::platform {

namespace {

// A failure that is no std::exception still needs words for the display.
const std::runtime_error kUnknownFailure("Falha desconhecida.");

}  // namespace

// Must be called inside a catch block, since the bare throw rethrows the exception being handled.
void deliverCurrentFailure() noexcept {
    try {
        throw;
    } catch (const SilentAbort&) {
    } catch (const std::exception& failure) {
        Application::instance().handleException(failure);
    } catch (...) {
        Application::instance().handleException(kUnknownFailure);
    }
}

Application& Application::instance() {
    // mapFontFamilies guards itself with its own static flag, so calling it on every access costs
    // only a check.
    static Application application;
    mapFontFamilies();
    return application;
}

Application::~Application() {
    // At process exit the host's QApplication may be gone; widgets can then no longer be freed.
    if (QCoreApplication::instance()) {
        freeOwned();
        delete window_.data();
    }
}

void Application::adopt(QObject* object) {
    if (object) {
        owned_.emplace_back(object);
    }
}

void Application::freeOwned() {
    // Swapping first leaves owned_ empty while objects are deleted, so adopt calls made during
    // deletion land in a fresh list. QPointer reads null for objects already destroyed, and
    // deleting null does nothing.
    std::vector<QPointer<QObject>> owned;
    owned.swap(owned_);
    for (auto& object : owned) {
        delete object.data();
    }
}

void Application::setExceptionHandler(ExceptionHandler handler) {
    handler_ = std::move(handler);
}

void Application::removeExceptionHandler() {
    handler_ = nullptr;
}

void Application::handleException(const std::exception& failure) noexcept {
    if (dynamic_cast<const SilentAbort*>(&failure)) {
        return;
    }
    const ExceptionHandler handler = handler_;  // the handler may replace itself while it runs
    if (!handler) {
        showException(failure);
        return;
    }
    try {
        handler(failure);
    } catch (const SilentAbort&) {
    } catch (const std::exception& again) {
        showException(again);
    } catch (...) {
        showException(kUnknownFailure);
    }
}

void Application::showException(const std::exception& failure) noexcept {
    try {
        messageDialog(QString::fromUtf8(failure.what()), MessageKind::Error, mbOk, title());
    } catch (...) {
    }
}

QWidget* Application::createWindow() {
    if (!window_) {
        // Created once and kept; closing it never quits the application.
        window_ = new QWidget(nullptr, Qt::Window);
        window_->setObjectName(QStringLiteral("KorvaApplicationWindow"));
        window_->setWindowTitle(title());
        window_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    return window_;
}

void Application::processMessages() {
    QCoreApplication::processEvents();
}

QString Application::title() const {
    if (!title_.isEmpty()) {
        return title_;
    }
    const QString hostTitle = QApplication::applicationDisplayName();
    return hostTitle.isEmpty() ? QStringLiteral("KORVA") : hostTitle;
}

}  // namespace korva::platform
