/*
 * Builds the second lookup dialog on TF_PesquisaPredicado: the field and operator combo boxes,
 * search box and case radio buttons it provides are laid out in two rows above the inherited grid.
 * Open sets the query text from the caller's SQL and opens it. It shows the search panel only in
 * pgWordSearch style and, after OK, returns the value at the 1-based ResultField of the current
 * row. Searching and sorting are left to escreverPesquisa and ordenarPorTitulo.
 */
#include "korva/lookup/pesquisa_global2.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

#include "korva/lookup/grade_consulta.h"
#include "korva/platform/guard.h"
#include "korva/platform/panel.h"

namespace korva::lookup {

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner)
    : TF_PesquisaPredicado(owner, QStringLiteral("F_PesquisaGlobal2"), QStringLiteral("ToolBar1"), 76, false,
                           operadoresPesquisa2()) {
    resize(705, 440);

    Panel1 = new platform::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(51);
    B_Pesquisa = criarBotao(QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), 76, false);
    auto* linhas = new QVBoxLayout(Panel1);
    linhas->setContentsMargins(6, 2, 6, 2);
    linhas->setSpacing(2);
    auto* primeira = new QHBoxLayout;
    // These controls already exist when this body runs; here they only get a new parent and a
    // place in the first row.
    for (QWidget* controle : std::initializer_list<QWidget*>{ComboBox1, ComboBox2, Word_Search}) {
        controle->setParent(Panel1);
        primeira->addWidget(controle);
    }
    primeira->addStretch();
    auto* segunda = new QHBoxLayout;
    for (QWidget* controle : std::initializer_list<QWidget*>{RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        controle->setParent(Panel1);
        segunda->addWidget(controle);
    }
    segunda->addStretch();
    B_Pesquisa->setParent(Panel1);
    segunda->addWidget(B_Pesquisa);
    linhas->addLayout(primeira);
    linhas->addLayout(segunda);
    corpo->addWidget(Panel1);

    // The grid comes from the base as grade_; DBGrid1 is another name for the same widget.
    DBGrid1 = grade_;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    corpo->addWidget(DBGrid1, 1);

    PopupMenu1 = criarMenu(QStringLiteral("PopupMenu1"));
    Pesquisar1 = adicionarItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"),
                               platform::vkF1 + 2, [this] { B_PesquisaClick(); });
    adicionarSeparador(PopupMenu1, QStringLiteral("N1"));
    OK1 = adicionarItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), platform::vkReturn,
                        [this] { B_OKClick(); });
    Cancela1 = adicionarItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                             platform::vkEscape, [this] { B_CancelaClick(); });
    ligarMenu(DBGrid1, PopupMenu1);
    // Linking the form too makes F3, Return and Escape work from controls with no menu of their
    // own, since the key walk ends at the window.
    ligarMenu(this, PopupMenu1);
    PopupMenu2 = criarMenu(QStringLiteral("PopupMenu2"));
    Localizar1 = adicionarItem(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("&Localizar"),
                               platform::vkReturn, [this] {
                                   B_PesquisaClick();
                                   // A search that accepted its one row has closed the dialog.
                                   if (isVisible()) {
                                       DBGrid1->setFocus();
                                   }
                               });
    // Return inside the panel matches Localizar1 here first; F3 there finds no item in this menu
    // and goes on to the form's PopupMenu1.
    ligarMenu(Panel1, PopupMenu2);

    platform::connectGuarded(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
    platform::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OKClick(); });
    platform::connectGuarded(DBGrid1, &TGradeConsulta::tituloClicado, this,
                             [this](int coluna) { DBGrid1TitleClick(coluna); });
    setControlKeyDown(DBGrid1, [this](platform::VirtualKey& key, Qt::KeyboardModifiers shift) {
        DBGrid1KeyDown(key, shift);
    });
    setControlKeyDown(Word_Search, [this](platform::VirtualKey& key, Qt::KeyboardModifiers shift) {
        Word_SearchKeyDown(key, shift);
    });
}

engine::Value TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField,
                                       int DefaultOperator, pgStyle Style) {
    Query.Close();
    montarLayoutMarcado(Query.SQL(), SQL);
    Query.Open();
    // Fechar closes the query on any exit, including a cancel or an exception from showModal.
    struct Fechar {
        data::TQuery& query;
        ~Fechar() { query.Close(); }
    } fechar{Query};

    const bool pesquisa = Style == pgWordSearch;
    B_Pesquisa->setVisible(pesquisa);
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
    // Combo positions are chosen only when the search panel is shown.
    if (pesquisa) {
        preencherCampos();
        selecionarPosicao(ComboBox1, DefaultField);
        selecionarPosicao(ComboBox2, DefaultOperator);
    }
    if (showModal() != platform::mrOk) {
        return {};
    }
    // ResultField is 1-based: 1 asks for the first column of the current row.
    return valorDaLinhaAtual(ResultField - 1);
}

void TF_PesquisaGlobal2::FormShow() {
    // isVisibleTo(this) also sees Panel1 hidden by Open outside pgWordSearch style, and in that
    // case focus goes to the grid.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled()) {
        Word_Search->setFocus();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal2::B_PesquisaClick() {
    escreverPesquisa();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int coluna) {
    ordenarPorTitulo(coluna);
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(platform::VirtualKey& key, Qt::KeyboardModifiers) {
    // Return in the grid accepts the current row.
    if (key == platform::vkReturn) {
        B_OKClick();
    }
}

void TF_PesquisaGlobal2::Word_SearchKeyDown(platform::VirtualKey& key, Qt::KeyboardModifiers) {
    // Return in the search box runs the search.
    if (key == platform::vkReturn) {
        B_PesquisaClick();
    }
}

}  // namespace korva::lookup
