#pragma once
// The platform's form: a dialog window with modal results, a creation handler that runs once the
// object is complete (so overrides in derived screens take part), a destruction handler that runs
// while the object is still whole, key preview, and the closing rules of the library's screens.
//
// Forms are made with createForm<F>(owner...) or Application::createForm(reference, ...), never
// with a bare `new`: constructors of form classes are protected for that reason.
#include <QChar>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <utility>

#include "korva/platform/keys.h"

class QAction;
class QMenu;
class QShortcut;

namespace korva::platform {

// Modal results, numbered as the platform numbers them (the alert's `resultado` relies on 1, 6, 7).
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

enum class CloseAction { None, Hide, Free, Minimize };

// A handler for keys pressed in one control: it may set the key to 0 to swallow it.
using KeyDownHandler = std::function<void(VirtualKey& key, Qt::KeyboardModifiers shift)>;

template <class F>
class FormInstance;

class Form : public QDialog {
    Q_OBJECT

public:
    ~Form() override;

    // Shows the form modally and returns the modal result that ended the modal loop.
    ModalResult showModal();
    bool isShowingModal() const { return modal_; }

    ModalResult modalResult() const { return modalResult_; }
    // While the form is shown modally, a result other than mrNone ends the modal loop (when the
    // close query agrees). Otherwise the result is only stored.
    void setModalResult(ModalResult result);
    // Ends the form with a result whether it is modal (the loop returns it) or modeless (hidden).
    void closeWithResult(ModalResult result);

    // The object responsible for freeing the form (its parent), or null.
    QObject* owner() const { return parent(); }

    // With key preview the form sees every key before the focused control.
    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on) { keyPreview_ = on; }

    // Key-down handling of one control of this form; runs after the form's own key-down preview
    // and before its character preview, like the platform's key messages.
    void setControlKeyDown(QWidget* control, KeyDownHandler handler);

    // The context menu of the form, or of one of its controls (the menu pops up on request).
    void setPopupMenu(QMenu* menu) { setPopupMenu(this, menu); }
    static void setPopupMenu(QWidget* control, QMenu* menu);
    // Makes a menu item's shortcut work anywhere in the form, whether or not the menu is shown
    // and even when the item is hidden, as the platform's menu shortcuts do.
    QShortcut* bindMenuShortcut(QAction* item);

    // Asks the form to be freed once control returns to the event loop.
    void release();

    bool isCreated() const { return created_; }

protected:
    explicit Form(QWidget* owner = nullptr);

    // Handlers a form class overrides. onCreate failures reach the creator; the others run
    // through the guard.
    virtual void onCreate() {}
    virtual void onShow() {}
    virtual void onDestroy() {}
    virtual bool onCloseQuery() { return true; }
    virtual void onClose(CloseAction& action) { Q_UNUSED(action); }
    // Key preview: a key about to reach the focused control; set it to 0 to swallow it.
    virtual void onKeyDown(VirtualKey& key, Qt::KeyboardModifiers shift) {
        Q_UNUSED(key);
        Q_UNUSED(shift);
    }
    // Key preview: a typed character; set it to the null character to swallow it.
    virtual void onKeyPress(QChar& key) { Q_UNUSED(key); }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void reject() override;

private:
    template <class F>
    friend class FormInstance;
    template <class F, class... Args>
    friend F* createForm(Args&&... args);
    friend class Application;

    void runCreate();
    void runDestroy() noexcept;
    bool endModal();
    bool previewKey(QWidget* target, QKeyEvent* event);
    void requestQuit();

    ModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool keyPreview_ = false;
    bool created_ = false;
    bool destroying_ = false;
    bool resending_ = false;
    QHash<QObject*, KeyDownHandler> controlKeyDown_;
    QList<QMetaObject::Connection> controlWatch_;
};

// The concrete object behind every form: its constructor and destructor are the first and last
// to run, so the creation and destruction handlers see the whole object.
template <class F>
class FormInstance final : public F {
public:
    template <class... Args>
    explicit FormInstance(Args&&... args) : F(std::forward<Args>(args)...) {}
    ~FormInstance() override { this->runDestroy(); }
};

// Creates a form directly (not through the application object's factory): construct, then run
// its creation handler. A failure of the creation handler frees the form and reaches the caller.
template <class F, class... Args>
F* createForm(Args&&... args) {
    F* form = new FormInstance<F>(std::forward<Args>(args)...);
    try {
        form->runCreate();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}

}  // namespace korva::platform
