#pragma once
// The exception translator: F_Erro, the one error form of the library, whose Translate is the
// application's exception handler once the session is handed over.
//
// An ordinary failure is shown in a small borderless box in the words the database chooses
// (korva.pkg_erro.mensagem_erro); the failure's own text is kept as the technical message, which
// "Copiar informações técnicas" copies with the text shown. A failure whose text holds
// "CTB_ONLINE" is an accounting inconsistency: the database records the inconsistencies, the
// report lists them (when there are any) and the work table is cleared again.
//
// When the translation query itself fails (a lost connection, a missing function), the box still
// shows, with the failure's own text, and the technical message holds both texts. A failure
// raised while Translate works is never handed to it again: it reaches the caller, which shows
// it with the platform's default display.
#include <QString>
#include <exception>

#include "korva/platform/form.h"

namespace korva::platform {
class Application;
}

class QAction;
class QLabel;
class QMenu;
class QObject;
class QPlainTextEdit;
class QToolButton;

namespace korva::errors {

class TF_Erro : public platform::Form {
    Q_OBJECT

public:
    QLabel* Image1 = nullptr;  // the background
    QLabel* Image2 = nullptr;  // the icon
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // "&OK"
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

    // The application's exception handler.
    void Translate(QObject* Sender, const std::exception& E);
    // Ends the display with OK (SpeedButton1, Fechar1).
    void SpeedButton1Click();
    // Puts the text shown and the technical message on the clipboard.
    void Copiarinformaestcnicas1Click();

    // The technical message of the last ordinary failure shown.
    const QString& mensagemTecnica() const { return sMensagemTecnica; }
    // What the copy puts on the clipboard: five entries, each followed by CR LF.
    QString informacoesTecnicas() const;

protected:
    explicit TF_Erro(QWidget* owner = nullptr);

private:
    void caminhoComum(const QString& mensagem);
    void caminhoContabil();
    void exibirMensagem(const QString& texto);

    QString sMensagemTecnica;
};

// The text that marks an accounting inconsistency (exact, case-sensitive, anywhere in the text).
inline constexpr const char* kMarcaContabil = "CTB_ONLINE";

// The one instance: made hidden at start-up, freed by LibExit.
extern TF_Erro* F_Erro;
void criarF_Erro(platform::Application& application);
void liberarF_Erro();

// Hands failures to F_Erro's Translate (while F_Erro exists).
void instalarTradutor();

}  // namespace korva::errors
