#include "korva/platform/form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QShowEvent>
#include <stdexcept>

#include "korva/platform/application.h"
#include "korva/platform/guard.h"

namespace korva::platform {

Form::Form(QWidget* owner) : QDialog(owner) {
    // Only the main-form rule may end the host's event loop, never the toolkit's own
    // last-window rule.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Key preview and control key-down handlers need the key before the focused control.
    qApp->installEventFilter(this);
}

Form::~Form() {
    // Controls outlive this part of the form (the widget base frees them later): their key-down
    // handlers must not be looked for in a table that is already gone.
    for (const QMetaObject::Connection& connection : std::as_const(controlWatch_)) {
        disconnect(connection);
    }
}

void Form::runCreate() {
    onCreate();
    created_ = true;
}

void Form::runDestroy() noexcept {
    if (created_ && !destroying_) {
        destroying_ = true;
        guard([this] { onDestroy(); });
    }
}

ModalResult Form::showModal() {
    if (modal_ || isVisible()) {
        throw std::logic_error("Cannot make a visible window modal");
    }
    modalResult_ = mrNone;
    modal_ = true;
    QPointer<Form> self(this);
    exec();
    if (!self) {
        return mrCancel;
    }
    modal_ = false;
    if (modalResult_ == mrNone) {  // hidden by other means, or the event loop was told to quit
        modalResult_ = mrCancel;
    }
    return modalResult_;
}

void Form::setModalResult(ModalResult result) {
    modalResult_ = result;
    if (modal_ && result != mrNone && isVisible()) {
        endModal();
    }
}

void Form::closeWithResult(ModalResult result) {
    if (modal_) {
        setModalResult(result);
        return;
    }
    modalResult_ = result;
    close();
}

bool Form::endModal() {
    bool completed = false;
    bool canClose = false;
    CloseAction action = CloseAction::Hide;
    guard([&] {
        canClose = onCloseQuery();
        if (canClose) {
            onClose(action);
        }
        completed = true;
    });
    if (!completed || !canClose || action == CloseAction::None) {
        modalResult_ = mrNone;
        return false;
    }
    QDialog::done(modalResult_);
    if (action == CloseAction::Free) {
        release();
    }
    return true;
}

void Form::closeEvent(QCloseEvent* event) {
    if (modal_) {
        if (isVisible()) {
            modalResult_ = mrCancel;
            if (!endModal()) {
                event->ignore();
                return;
            }
        }
        event->accept();
        return;
    }
    bool completed = false;
    bool canClose = false;
    CloseAction action = CloseAction::Hide;
    guard([&] {
        canClose = onCloseQuery();
        if (canClose) {
            onClose(action);
        }
        completed = true;
    });
    if (!completed || !canClose || action == CloseAction::None) {
        event->ignore();
        return;
    }
    if (Application::instance().mainForm() == this) {
        // Closing the main form asks the thread's event loop to quit; the form stays on screen.
        event->ignore();
        requestQuit();
        return;
    }
    switch (action) {
        case CloseAction::Minimize:
            event->ignore();
            showMinimized();
            return;
        case CloseAction::Free:
            event->accept();
            release();
            return;
        case CloseAction::Hide:
        case CloseAction::None:
            event->accept();
            return;
    }
}

void Form::reject() {
    close();
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Esc closes a dialog in the toolkit, never a form of the platform: forms bind it themselves.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        guard([this] { onShow(); });
    }
}

void Form::setControlKeyDown(QWidget* control, KeyDownHandler handler) {
    if (!control) {
        return;
    }
    if (!handler) {
        controlKeyDown_.remove(control);
        return;
    }
    if (!controlKeyDown_.contains(control)) {
        controlWatch_.append(connect(control, &QObject::destroyed, this,
                                     [this](QObject* gone) { controlKeyDown_.remove(gone); }));
    }
    controlKeyDown_.insert(control, std::move(handler));
}

void Form::release() {
    deleteLater();
}

void Form::setPopupMenu(QWidget* control, QMenu* menu) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, menu,
            [control, menu](const QPoint& position) { menu->popup(control->mapToGlobal(position)); });
}

QShortcut* Form::bindMenuShortcut(QAction* item) {
    // Inside the shown menu the item keeps its own shortcut; elsewhere the form's shortcut runs it.
    item->setShortcutContext(Qt::WidgetShortcut);
    auto* shortcut = new QShortcut(item->shortcut(), this);
    shortcut->setContext(Qt::WindowShortcut);
    // A hidden item reads as disabled; trigger() itself refuses only an item disabled on purpose.
    connect(shortcut, &QShortcut::activated, item, [item] { item->trigger(); });
    return shortcut;
}

void Form::requestQuit() {
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || resending_ || !watched->isWidgetType()) {
        return QDialog::eventFilter(watched, event);
    }
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != this) {
        return false;
    }
    // A key event travels from the focused control up to the form; preview it once, at the start.
    QWidget* firstReceiver = focusWidget() ? focusWidget() : this;
    if (target != firstReceiver) {
        return false;
    }
    return previewKey(target, static_cast<QKeyEvent*>(event));
}

bool Form::previewKey(QWidget* target, QKeyEvent* event) {
    QPointer<Form> self(this);
    QPointer<QWidget> control(target);
    const Qt::KeyboardModifiers shift = event->modifiers();

    VirtualKey key = virtualKeyOf(*event);
    if (key != 0) {
        if (keyPreview_) {
            guard([&] { onKeyDown(key, shift); });
            if (!self || !control || key == 0) {
                return true;
            }
        }
        if (const KeyDownHandler handler = controlKeyDown_.value(target)) {
            guard([&] { handler(key, shift); });
            if (!self || !control || key == 0) {
                return true;
            }
        }
    }

    QChar typed = typedCharacterOf(*event);
    if (typed.isNull() || !keyPreview_) {
        return false;
    }
    const QChar original = typed;
    guard([&] { onKeyPress(typed); });
    if (!self || !control || typed.isNull()) {
        return true;
    }
    if (typed != original) {
        // The preview replaced the character: the control receives the new one instead.
        QKeyEvent replaced(QEvent::KeyPress, event->key(), shift, QString(typed), event->isAutoRepeat());
        resending_ = true;
        QCoreApplication::sendEvent(control, &replaced);
        if (self) {
            resending_ = false;
        }
        return true;
    }
    return false;
}

}  // namespace korva::platform
