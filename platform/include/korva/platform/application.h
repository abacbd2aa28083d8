#pragma once
// The library's own application object, distinct from the host's QApplication (one per process,
// owned by the host). Each plug-in that links this layer statically has its own instance.
//
// It keeps:
//  - the main form: the first form created through createForm() while there is none; it stays
//    the main form until it is destroyed. Closing a modeless main form asks the thread's event
//    loop to quit instead of hiding it;
//  - the exception hook that the guard (guard.h) hands every failure to; without a handler the
//    default display shows the failure's text in an error message box;
//  - the objects it owns (forms made by its factory, library-wide instances given to adopt());
//  - its hidden application window, created on demand.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <vector>

#include "korva/platform/form.h"
#include "korva/platform/guard.h"

namespace korva::platform {

using ExceptionHandler = std::function<void(const std::exception&)>;

class Application {
public:
    static Application& instance();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Form factory: constructs the form, stores it in `reference`, then runs its creation
    // handler, so the handler already finds itself in the reference. The form is owned by the
    // application object. A failing creation handler empties the reference, frees the form and
    // reaches the caller.
    template <class F, class... Args>
    F* createForm(F*& reference, Args&&... args) {
        return create<F>([&reference](F* form) { reference = form; }, std::forward<Args>(args)...);
    }
    template <class F, class... Args>
    F* createForm(QPointer<F>& reference, Args&&... args) {
        return create<F>([&reference](F* form) { reference = form; }, std::forward<Args>(args)...);
    }

    Form* mainForm() const { return mainForm_; }

    // Takes ownership: the object is freed by freeOwned() unless someone frees it before.
    void adopt(QObject* object);
    // Frees every object still owned, in the order they were adopted.
    void freeOwned();

    void setExceptionHandler(ExceptionHandler handler);
    void removeExceptionHandler();
    bool hasExceptionHandler() const { return static_cast<bool>(handler_); }

    // Delivers a failure: a silent abort is dropped; otherwise the installed handler gets it, or
    // the default display when there is none. A failure of the handler itself is shown by the
    // default display; nothing leaves this function.
    void handleException(const std::exception& failure) noexcept;
    // The default display: an error message box with the failure's text.
    void showException(const std::exception& failure) noexcept;

    // The hidden top-level window; null until createWindow() has run once.
    QWidget* window() const { return window_; }
    QWidget* createWindow();

    // Lets the toolkit handle the events already waiting, then returns.
    void processMessages();

    // Title of the default failure display.
    QString title() const;
    void setTitle(const QString& title) { title_ = title; }

private:
    Application() = default;
    ~Application();

    template <class F, class Store, class... Args>
    F* create(Store&& store, Args&&... args) {
        F* form = new FormInstance<F>(std::forward<Args>(args)...);
        adopt(form);
        store(form);
        try {
            form->runCreate();
        } catch (...) {
            store(nullptr);
            delete form;
            throw;
        }
        if (!mainForm_) {
            mainForm_ = form;
        }
        return form;
    }

    QPointer<Form> mainForm_;
    ExceptionHandler handler_;
    QPointer<QWidget> window_;
    std::vector<QPointer<QObject>> owned_;
    QString title_;
};

}  // namespace korva::platform
