#pragma once
// The frame every lookup dialog shares: caption "Pesquisa ", the white tool bar with "&OK" (modal
// result 1) and "&Cancela" (2), the query on the shared database, context menus whose shortcuts
// follow the focus (a key goes to the first menu found from the focused control up to the form
// that has an enabled item with that shortcut, and no further), the showing rule (a failure while
// showing reaches the exception handler and the dialog shows all the same; nothing done while
// showing ends it) and the busy cursor.
#include <QHash>
#include <QString>
#include <functional>

#include "korva/data/query.h"
#include "korva/platform/form.h"

class QAction;
class QFrame;
class QMenu;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace korva::platform {
class Panel;
}

namespace korva::lookup {

// Whether a lookup dialog shows its search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// The hourglass while a handler rewrites and re-runs the query; the default cursor comes back
// when it ends, also when it fails.
class TCursorOcupado {
public:
    TCursorOcupado();
    ~TCursorOcupado();
    TCursorOcupado(const TCursorOcupado&) = delete;
    TCursorOcupado& operator=(const TCursorOcupado&) = delete;
};

class TF_PesquisaBase : public platform::Form {
    Q_OBJECT

public:
    ~TF_PesquisaBase() override;

    platform::Panel* Panel_ToolBar = nullptr;
    platform::Panel* Panel_TopToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QToolBar* barra = nullptr;  // ToolBar1 or ToolBar2, by dialog
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;

    // The query the dialog shows, on the shared database.
    data::TQuery Query;

    virtual void B_OKClick();
    virtual void B_CancelaClick();

    // The form's Tag.
    int Tag = 0;

protected:
    TF_PesquisaBase(QWidget* owner, const QString& nome, const QString& nomeBarra, int larguraBotoes,
                    bool figuraSobreTexto);

    virtual void FormShow() {}
    void onShow() final;

    // A flat tool-bar button with a bold navy caption.
    QToolButton* criarBotao(const QString& nome, const QString& texto, int largura, bool figuraSobreTexto);
    QMenu* criarMenu(const QString& nome);
    QAction* adicionarItem(QMenu* menu, const QString& nome, const QString& texto,
                           platform::VirtualKey atalho, std::function<void()> acao);
    void adicionarSeparador(QMenu* menu, const QString& nome);
    // The context menu of a control (or of the form); its shortcuts work while the focus is
    // inside that control.
    void ligarMenu(QWidget* controle, QMenu* menu);

    // The row on screen becomes the query's current row when the user accepts.
    virtual void aoAceitar() {}
    // Ends the modal loop with a result; ignored while the dialog is being shown.
    void definirResultado(platform::ModalResult resultado);
    bool mostrando() const { return mostrando_; }

    // Room below the tool bar for the dialog's own controls.
    QVBoxLayout* corpo = nullptr;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool atalhoDeMenu(QWidget* alvo, QKeyEvent* evento);

    QHash<QWidget*, QMenu*> menus_;
    bool mostrando_ = false;
};

}  // namespace korva::lookup
