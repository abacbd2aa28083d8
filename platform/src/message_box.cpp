/*
 * Shows modal message boxes with Portuguese button captions and turns the pressed button into a
 * ModalResult. Every entry point goes through messageDialog, which fills in a default title and
 * button and then offers the message to an optional process-wide hook. Only when no hook is set,
 * or the hook returns nothing, does showReal build a real QMessageBox. The hook lives in a
 * function-local static, so setting it affects every later dialog.
 */
#include "korva/platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace korva::platform {

namespace {

MessageHook& hookSlot() {
    static MessageHook hook;
    return hook;
}

struct ButtonInfo {
    MessageButton button;
    QMessageBox::StandardButton standard;
    const char* caption;
    ModalResult result;
};

// Portuguese captions, as the library's users read them.
const ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, "&Sim", mrYes},
    {mbNo, QMessageBox::No, "&Não", mrNo},
    {mbOk, QMessageBox::Ok, "OK", mrOk},
    {mbCancel, QMessageBox::Cancel, "Cancelar", mrCancel},
    {mbAbort, QMessageBox::Abort, "&Abortar", mrAbort},
    {mbRetry, QMessageBox::Retry, "&Repetir", mrRetry},
    {mbIgnore, QMessageBox::Ignore, "&Ignorar", mrIgnore},
    {mbClose, QMessageBox::Close, "&Fechar", mrClose},
};

QMessageBox::Icon iconFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Confirmation:
            return QMessageBox::Question;
        case MessageKind::Plain:
            break;
    }
    return QMessageBox::NoIcon;
}

ModalResult showReal(const ShownMessage& message) {
    QMessageBox box(iconFor(message.kind), message.title, message.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Buttons are added in table order, whatever order the flags were combined in.
    for (const auto& info : kButtons) {
        if (message.buttons.testFlag(info.button)) {
            box.addButton(info.standard)->setText(QString::fromUtf8(info.caption));
        }
    }
    // exec returns the pressed button's StandardButton value, which is looked up in the table; any
    // value not found there becomes mrCancel.
    const int answer = box.exec();
    for (const auto& info : kButtons) {
        if (answer == info.standard) {
            return info.result;
        }
    }
    return mrCancel;
}

}  // namespace

QString defaultCaption(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return QStringLiteral("Informação");
        case MessageKind::Warning:
            return QStringLiteral("Aviso");
        case MessageKind::Error:
            return QStringLiteral("Erro");
        case MessageKind::Confirmation:
            return QStringLiteral("Confirmação");
        case MessageKind::Plain:
            break;
    }
    // Plain messages take the application's display name as their title.
    return QApplication::applicationDisplayName();
}

ModalResult messageDialog(const QString& text, MessageKind kind, MessageButtons buttons,
                          const QString& title) {
    // An empty title falls back to the caption for the message kind, and an empty button set
    // becomes OK alone.
    ShownMessage message{kind, title.isEmpty() ? defaultCaption(kind) : title, text,
                         buttons ? buttons : MessageButtons(mbOk)};
    // The hook is called through a local copy, so a hook that replaces itself via setMessageHook
    // does not destroy the callable while it runs. If the hook returns nothing, the real box is
    // shown.
    if (const MessageHook hook = hookSlot()) {
        if (auto answer = hook(message)) {
            return *answer;
        }
    }
    return showReal(message);
}

ModalResult showInformation(const QString& text, const QString& title) {
    return messageDialog(text, MessageKind::Information, mbOk, title);
}

ModalResult showWarning(const QString& text, const QString& title) {
    return messageDialog(text, MessageKind::Warning, mbOk, title);
}

ModalResult showError(const QString& text, const QString& title) {
    return messageDialog(text, MessageKind::Error, mbOk, title);
}

ModalResult askQuestion(const QString& text, MessageButtons buttons, const QString& title) {
    return messageDialog(text, MessageKind::Confirmation, buttons, title);
}

void setMessageHook(MessageHook hook) {
    hookSlot() = std::move(hook);
}

MessageHook messageHook() {
    return hookSlot();
}

}  // namespace korva::platform
