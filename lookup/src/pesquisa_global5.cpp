/*
 * Builds the fifth lookup dialog on TF_PesquisaPredicado: a Localizar tool button, a one-row
 * search panel and the inherited grid. Open sets the query text, optionally appends an ORDER BY on
 * the caller's field, and keeps any ROWID field out of both the field list and the grid. FormShow
 * uses Tag to choose where focus starts. Localizar runs the predicate search and accepts at once
 * when it finds a single row; otherwise it selects the first row. After OK the value at the
 * 1-based ResultField of the current row is returned.
 */
#include "korva/lookup/pesquisa_global5.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "korva/lookup/grade_consulta.h"
#include "korva/platform/guard.h"
#include "korva/platform/panel.h"
#include "korva/platform/text.h"

namespace korva::lookup {

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner)
    : TF_PesquisaPredicado(owner, QStringLiteral("F_PesquisaGlobal5"), QStringLiteral("ToolBar2"), 65, true,
                           operadoresPesquisa5()) {
    resize(540, 438);
    move(209, 128);

    B_Localiza = criarBotao(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), 65, true);
    B_Localiza->setStatusTip(QStringLiteral("Localiza um registro"));  // not shown as a tooltip
    // Starts disabled; Word_SearchChange enables it once the box holds text.
    B_Localiza->setEnabled(false);
    // The returned action controls the button's visibility on the tool bar, which is why Open
    // hides acaoLocaliza_ and not the button.
    acaoLocaliza_ = barra->addWidget(B_Localiza);

    Panel1 = new platform::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(54);
    auto* linha = new QHBoxLayout(Panel1);
    linha->setContentsMargins(6, 2, 6, 2);
    for (QWidget* controle : std::initializer_list<QWidget*>{ComboBox1, ComboBox2, Word_Search}) {
        controle->setParent(Panel1);
        linha->addWidget(controle, 0, Qt::AlignVCenter);
    }
    linha->addStretch();
    auto* radios = new QVBoxLayout;
    radios->setSpacing(0);
    for (QWidget* controle : std::initializer_list<QWidget*>{RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        controle->setParent(Panel1);
        radios->addWidget(controle);
    }
    linha->addLayout(radios);
    corpo->addWidget(Panel1);

    DBGrid1 = grade_;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    corpo->addWidget(DBGrid1, 1);

    PopupMenu1 = criarMenu(QStringLiteral("PopupMenu1"));
    Pesquisar1 = adicionarItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"),
                               platform::vkF1 + 2, [this] { B_LocalizaClick(); });
    adicionarSeparador(PopupMenu1, QStringLiteral("N1"));
    OK1 = adicionarItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), platform::vkReturn,
                        [this] { B_OKClick(); });
    Cancela1 = adicionarItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                             platform::vkEscape, [this] { B_CancelaClick(); });
    ligarMenu(DBGrid1, PopupMenu1);
    ligarMenu(this, PopupMenu1);
    PopupMenu2 = criarMenu(QStringLiteral("PopupMenu2"));
    Localizar1 = adicionarItem(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                               platform::vkReturn, [this] {
                                   B_LocalizaClick();
                                   // A search that accepted its one row has closed the dialog.
                                   if (isVisible()) {
                                       DBGrid1->setFocus();
                                   }
                               });
    // Linked only to the search box: Return there finds Localizar1 first, while F3 falls through
    // to the form's PopupMenu1.
    ligarMenu(Word_Search, PopupMenu2);

    platform::connectGuarded(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
    platform::connectGuarded(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    platform::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OKClick(); });
    platform::connectGuarded(DBGrid1, &TGradeConsulta::tituloClicado, this,
                             [this](int coluna) { DBGrid1TitleClick(coluna); });
    setControlKeyDown(Word_Search, [this](platform::VirtualKey& key, Qt::KeyboardModifiers shift) {
        Word_SearchKeyDown(key, shift);
    });
    // Runs after the grid has taken the new columns.
    Query.AfterOpen.add([this](data::TQuery&) { QueryAfterOpen(); });
}

engine::Value TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField,
                                       int DefaultOperator, pgStyle Style, const QString& OrderField) {
    Query.Close();
    montarLayoutMarcado(Query.SQL(), SQL);
    const QString ordem = aparar(OrderField);
    // An order field that is empty after aparar adds no clause; otherwise it goes in quoted by
    // nomeEntreAspas.
    if (!ordem.isEmpty()) {
        Query.SQL().Add((QStringLiteral("ORDER BY ") + nomeEntreAspas(ordem)).toStdString());
    }
    Query.Open();
    struct Fechar {
        data::TQuery& query;
        ~Fechar() { query.Close(); }
    } fechar{Query};

    const bool pesquisa = Style == pgWordSearch;
    acaoLocaliza_->setVisible(pesquisa);
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
    if (pesquisa) {
        preencherCampos();
        int posicaoRowid = -1;
        // The loop keeps the last match, compared after upperAsciiOnly.
        for (int i = 0; i < ComboBox1->count(); ++i) {
            if (platform::upperAsciiOnly(ComboBox1->itemText(i)) == QLatin1String("ROWID")) {
                posicaoRowid = i;
            }
        }
        // Applied while ROWID is still listed, so DefaultField counts positions that include
        // ROWID.
        selecionarPosicao(ComboBox1, DefaultField);
        if (posicaoRowid >= 0) {
            ComboBox1->removeItem(posicaoRowid);
        }
        selecionarPosicao(ComboBox2, DefaultOperator);
        // Tag 1 tells FormShow to start in the search box; 0 starts in the grid.
        Tag = 1;
    } else {
        Tag = 0;
    }
    if (showModal() != platform::mrOk) {
        return {};
    }
    return valorDaLinhaAtual(ResultField - 1);
}

void TF_PesquisaGlobal5::FormShow() {
    if (Tag == 1) {
        Word_Search->setFocus();
        // Selecting the text lets the first keystroke replace it.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::Word_SearchChange() {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    escreverPesquisa();
    // One row means the search is done and OK is taken at once, except while FormShow runs, where
    // definirResultado drops it.
    if (umaLinhaSo()) {
        B_OKClick();
    } else if (Query.Active() && !Query.IsEmpty()) {
        // Otherwise the current cell moves to the first row and column of the results.
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
    }
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int coluna) {
    ordenarPorTitulo(coluna);
}

void TF_PesquisaGlobal5::Word_SearchKeyDown(platform::VirtualKey& key, Qt::KeyboardModifiers) {
    if (key == platform::vkReturn) {
        B_LocalizaClick();
    }
}

// Runs on every open: any column whose field is ROWID is hidden, the rest are shown, and the
// current column is brought into view.
void TF_PesquisaGlobal5::QueryAfterOpen() {
    auto* modelo = DBGrid1->modelo();
    for (int coluna = 0; coluna < modelo->columnCount(); ++coluna) {
        DBGrid1->setColumnHidden(
            coluna, platform::upperAsciiOnly(modelo->nomeCampo(coluna)) == QLatin1String("ROWID"));
    }
    DBGrid1->mostrarColunaAtual();
}

}  // namespace korva::lookup
