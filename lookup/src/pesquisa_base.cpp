/*
 * Provides the shared frame of the lookup dialogs: a white tool strip with OK and Cancela buttons
 * above a body layout that subclasses fill, plus helpers that build bold text-only buttons and
 * popup menus. Each menu item stores its virtual key in a property, and ligarMenu records which
 * menu belongs to which control. eventFilter then routes unmodified key presses from the focused
 * control up its parent chain to the first linked menu that has an enabled item for that key. OK
 * and Cancela both pass through definirResultado, which ignores any result set while onShow is
 * running and calls the aoAceitar hook before an OK result is stored.
 */
#include "korva/lookup/pesquisa_base.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "korva/lookup/grade_consulta.h"
#include "korva/lookup/texto_consulta.h"
#include "korva/platform/colors.h"
#include "korva/platform/guard.h"
#include "korva/platform/keys.h"
#include "korva/platform/panel.h"

namespace korva::lookup {

namespace {

// Dynamic property name under which adicionarItem stores each item's virtual key and atalhoDeMenu
// reads it back.
constexpr const char* kAtalho = "korvaAtalho";

// Makes a borderless white panel of fixed height; used for the tool strip and for the thin spacer
// above the tool bar.
platform::Panel* painelBranco(QWidget* pai, const QString& nome, int altura) {
    auto* painel = new platform::Panel(pai);
    painel->setObjectName(nome);
    painel->setBevels(platform::Bevel::None, platform::Bevel::None, 0);
    painel->setColor(platform::kWhite);
    painel->setFixedHeight(altura);
    return painel;
}

}  // namespace

// Switches the whole application to the wait cursor for this object's lifetime; Qt keeps override
// cursors on a stack, so nested instances restore in order.
TCursorOcupado::TCursorOcupado() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TCursorOcupado::~TCursorOcupado() {
    QApplication::restoreOverrideCursor();
}

TF_PesquisaBase::TF_PesquisaBase(QWidget* owner, const QString& nome, const QString& nomeBarra,
                                 int larguraBotoes, bool figuraSobreTexto)
    : Form(owner), Query(kBaseDados) {
    setObjectName(nome);
    setWindowTitle(QStringLiteral("Pesquisa "));
    setModal(true);
    Query.Name = "Query";

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The strip is 37 pixels high: a 5-pixel spacer, the 29-pixel tool bar and a 3-pixel sunken
    // line, stacked with no margins or spacing.
    Panel_ToolBar = painelBranco(this, QStringLiteral("Panel_ToolBar"), 37);
    auto* faixa = new QVBoxLayout(Panel_ToolBar);
    faixa->setContentsMargins(0, 0, 0, 0);
    faixa->setSpacing(0);
    Panel_TopToolBar = painelBranco(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"), 5);
    faixa->addWidget(Panel_TopToolBar);
    barra = new QToolBar(Panel_ToolBar);
    barra->setObjectName(nomeBarra);
    barra->setFixedHeight(29);
    barra->setMovable(false);
    barra->setStyleSheet(
        QStringLiteral("QToolBar { background: white; border: 0; spacing: 0; padding: 0; }"));
    faixa->addWidget(barra);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    faixa->addWidget(Bevel_Panel);
    layout->addWidget(Panel_ToolBar);

    B_OK = criarBotao(QStringLiteral("B_OK"), QStringLiteral("&OK"), larguraBotoes, figuraSobreTexto);
    B_Cancela =
        criarBotao(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), larguraBotoes, figuraSobreTexto);
    barra->addWidget(B_OK);
    barra->addWidget(B_Cancela);
    barra->addSeparator();
    // Both buttons end in definirResultado, so they obey the same rule while the dialog is
    // showing.
    platform::connectGuarded(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    platform::connectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });

    // Subclasses add their search panel and grid here; stretch factor 1 gives the body all the
    // height left below the strip.
    corpo = new QVBoxLayout;
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->setSpacing(0);
    layout->addLayout(corpo, 1);
}

TF_PesquisaBase::~TF_PesquisaBase() {
    // The grids follow the query: they go before it does.
    qDeleteAll(findChildren<TGradeConsulta*>());
}

QToolButton* TF_PesquisaBase::criarBotao(const QString& nome, const QString& texto, int largura,
                                         bool figuraSobreTexto) {
    auto* botao = new QToolButton(this);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setAutoRaise(true);
    // The tool bar is 30 pixels high: a picture above the caption would hide the caption, so the
    // buttons show their captions alone.
    Q_UNUSED(figuraSobreTexto);
    // Height 26 fits inside the 29-pixel tool bar; the width comes from the caller, 76 or 65 in
    // the dialogs built on this class.
    botao->setFixedSize(largura, 26);
    botao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont fonte = botao->font();
    fonte.setBold(true);
    botao->setFont(fonte);
    QPalette cores = botao->palette();
    cores.setColor(QPalette::ButtonText, platform::kNavy);
    botao->setPalette(cores);
    return botao;
}

QMenu* TF_PesquisaBase::criarMenu(const QString& nome) {
    auto* menu = new QMenu(this);
    menu->setObjectName(nome);
    return menu;
}

QAction* TF_PesquisaBase::adicionarItem(QMenu* menu, const QString& nome, const QString& texto,
                                        platform::VirtualKey atalho, std::function<void()> acao) {
    auto* item = menu->addAction(texto);
    item->setObjectName(nome);
    // Stored as the raw key so atalhoDeMenu can compare it with platform::virtualKeyOf of a key
    // press.
    item->setProperty(kAtalho, atalho);
    // The key itself is routed by the focus rule below; the shortcut only shows in the menu.
    const int tecla = atalho == platform::vkReturn   ? Qt::Key_Return
                      : atalho == platform::vkEscape ? Qt::Key_Escape
                                                     : Qt::Key_F1 + (atalho - platform::vkF1);
    // Any key other than Return or Escape is taken as a function key, so vkF1 + 2 becomes
    // Qt::Key_F1 + 2 and shows as F3; WidgetShortcut limits the shortcut to the menu widget
    // itself.
    item->setShortcut(QKeySequence(tecla));
    item->setShortcutContext(Qt::WidgetShortcut);
    platform::connectGuarded(item, &QAction::triggered, this, [acao = std::move(acao)] { acao(); });
    return item;
}

void TF_PesquisaBase::adicionarSeparador(QMenu* menu, const QString& nome) {
    QAction* separador = menu->addSeparator();
    separador->setObjectName(nome);
}

void TF_PesquisaBase::ligarMenu(QWidget* controle, QMenu* menu) {
    // One menu per control: linking the same control again replaces the earlier entry in menus_.
    menus_.insert(controle, menu);
    Form::setPopupMenu(controle, menu);
}

void TF_PesquisaBase::B_OKClick() {
    definirResultado(platform::mrOk);
}

void TF_PesquisaBase::B_CancelaClick() {
    definirResultado(platform::mrCancel);
}

void TF_PesquisaBase::definirResultado(platform::ModalResult resultado) {
    // mostrando_ is true while onShow runs; a FormShow that finds a single row and calls B_OKClick
    // therefore leaves the dialog open.
    if (mostrando_) {
        return;  // the modal loop starts with no result: nothing done while showing ends it
    }
    // aoAceitar runs before the result is stored, while the dialog and its query are still open.
    if (resultado == platform::mrOk) {
        aoAceitar();
    }
    setModalResult(resultado);
}

void TF_PesquisaBase::onShow() {
    // Sets mostrando_ for the span of FormShow and clears it on every exit, including an
    // exception.
    struct Mostrando {
        bool& flag;
        explicit Mostrando(bool& f) : flag(f) { flag = true; }
        ~Mostrando() { flag = false; }
    } mostrando(mostrando_);
    FormShow();
}

bool TF_PesquisaBase::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on widgets are routed, and only while no popup is open, so keys inside an
    // open menu or list reach it normally.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && !QApplication::activePopupWidget()) {
        auto* alvo = static_cast<QWidget*>(watched);
        // With nothing focused the form itself is the target; a press is routed only when it comes
        // from that widget inside this window.
        QWidget* primeiro = focusWidget() ? focusWidget() : this;
        if (alvo->window() == this && alvo == primeiro &&
            atalhoDeMenu(alvo, static_cast<QKeyEvent*>(event))) {
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

bool TF_PesquisaBase::atalhoDeMenu(QWidget* alvo, QKeyEvent* evento) {
    // Any modifier besides the keypad flag means the press is not a menu shortcut; Shift+Return,
    // for example, goes on to the control.
    if (evento->modifiers() & ~Qt::KeypadModifier) {
        return false;
    }
    const platform::VirtualKey tecla = platform::virtualKeyOf(*evento);
    // Zero means the key has no virtual-key value, so no item can match it.
    if (tecla == 0) {
        return false;
    }
    // Walks from the focused control up to its window, never past it; the first linked menu with
    // an enabled item for the key wins, and menus without one are skipped so an outer menu can
    // still match.
    for (QWidget* controle = alvo; controle;
         controle = controle->isWindow() ? nullptr : controle->parentWidget()) {
        QMenu* menu = menus_.value(controle);
        if (!menu) {
            continue;
        }
        for (QAction* item : menu->actions()) {
            if (item->isEnabled() && item->property(kAtalho).toUInt() == tecla) {
                item->trigger();
                return true;
            }
        }
    }
    return false;
}

}  // namespace korva::lookup
