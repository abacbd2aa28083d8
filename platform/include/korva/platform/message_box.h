#pragma once
// Message boxes of the library. Everything shown goes through messageDialog(), which a hook can
// observe and answer instead of showing (see korva/platform/testing.h for a recorder).
#include <QFlags>
#include <QString>
#include <functional>
#include <optional>

#include "korva/platform/form.h"

namespace korva::platform {

enum class MessageKind { Plain, Information, Warning, Error, Confirmation };

enum MessageButton {
    mbOk = 0x1,
    mbCancel = 0x2,
    mbYes = 0x4,
    mbNo = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbClose = 0x80,
};
Q_DECLARE_FLAGS(MessageButtons, MessageButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageButtons)

struct ShownMessage {
    MessageKind kind = MessageKind::Plain;
    QString title;
    QString text;
    MessageButtons buttons;
};

// Shows a modal message box and returns the answer (mrOk, mrYes...; mrCancel when closed).
// An empty title takes the kind's caption ("Aviso", "Erro", "Informação", "Confirmação").
ModalResult messageDialog(const QString& text, MessageKind kind, MessageButtons buttons,
                          const QString& title = {});

ModalResult showInformation(const QString& text, const QString& title = {});
ModalResult showWarning(const QString& text, const QString& title = {});
ModalResult showError(const QString& text, const QString& title = {});
ModalResult askQuestion(const QString& text, MessageButtons buttons = mbYes | mbNo,
                        const QString& title = {});

// The caption a kind of message takes when the caller gives none.
QString defaultCaption(MessageKind kind);

// A hook sees every message before it is shown. Returning an answer skips the real box.
using MessageHook = std::function<std::optional<ModalResult>(const ShownMessage&)>;
void setMessageHook(MessageHook hook);
MessageHook messageHook();

}  // namespace korva::platform
