/*
 * Builds the free-text lookup dialog: a mode row of three radio buttons, a search box and a grid
 * over the inherited Query. A search turns the box text into a pattern according to the checked
 * mode, stores it in the query's WordSearch parameter and reopens the query. Accepting copies
 * every field of the current row into Results, read back 1-based through GetResults. OrdenaGrid,
 * also used by other dialogs, rewrites a grid's query text to sort by a clicked column and falls
 * back to the earlier text if the new one fails to open.
 */
#include "korva/lookup/pesquisa_global.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <utility>

#include "korva/lookup/grade_consulta.h"
#include "korva/lookup/texto_consulta.h"
#include "korva/platform/guard.h"
#include "korva/platform/message_box.h"
#include "korva/platform/panel.h"
#include "korva/platform/text.h"

namespace korva::lookup {

namespace {

QRadioButton* radioModo(QWidget* pai, const QString& nome, const QString& texto, const QString& dica) {
    auto* radio = new QRadioButton(texto, pai);
    radio->setObjectName(nome);
    radio->setStatusTip(dica);  // tooltips are not switched on in this dialog
    QFont fonte(QStringLiteral("Times New Roman"));
    fonte.setItalic(true);
    radio->setFont(fonte);
    return radio;
}

}  // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner)
    : TF_PesquisaBase(owner, QStringLiteral("F_PesquisaGlobal"), QStringLiteral("ToolBar1"), 76, false) {
    resize(426, 336);

    Panel1 = new platform::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(62);
    auto* grade = new QGridLayout(Panel1);
    grade->setContentsMargins(6, 4, 6, 4);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = radioModo(Panel1, QStringLiteral("RadioButton1"), QStringLiteral("Conteúdo"),
                             QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton2 = radioModo(Panel1, QStringLiteral("RadioButton2"), QStringLiteral("Iniciado por"),
                             QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = radioModo(Panel1, QStringLiteral("RadioButton3"), QStringLiteral("Finalizado por"),
                             QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    // The initial % never reaches the query: FormShow clears the box before building the first
    // pattern.
    Word_Search = new QLineEdit(QStringLiteral("%"), Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(311);
    Word_Search->setMaxLength(kTamanhoMaximoPesquisa);
    B_Pesquisa = criarBotao(QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), 76, false);
    // Reparented into the search panel so the button sits beside the box rather than on the tool
    // bar.
    B_Pesquisa->setParent(Panel1);
    auto* modos = new QHBoxLayout;
    modos->addWidget(Label1);
    modos->addWidget(RadioButton1);
    modos->addWidget(RadioButton2);
    modos->addWidget(RadioButton3);
    modos->addStretch();
    grade->addLayout(modos, 0, 0, 1, 2);
    grade->addWidget(Word_Search, 1, 0);
    grade->addWidget(B_Pesquisa, 1, 1, Qt::AlignLeft);
    grade->setColumnStretch(1, 1);
    corpo->addWidget(Panel1);

    DBGrid1 = new TGradeConsulta(Query, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    corpo->addWidget(DBGrid1, 1);

    PopupMenu1 = criarMenu(QStringLiteral("PopupMenu1"));
    // In the grid, F3 searches, Return accepts and Escape cancels, all found by the key walk in
    // atalhoDeMenu.
    Pesquisar1 = adicionarItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"),
                               platform::vkF1 + 2, [this] { B_PesquisaClick(); });
    adicionarSeparador(PopupMenu1, QStringLiteral("N1"));
    OK1 = adicionarItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), platform::vkReturn,
                        [this] { B_OKClick(); });
    Cancela1 = adicionarItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                             platform::vkEscape, [this] { B_CancelaClick(); });
    ligarMenu(DBGrid1, PopupMenu1);
    PopupMenu2 = criarMenu(QStringLiteral("PopupMenu2"));
    Pesquisar2 = adicionarItem(PopupMenu2, QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"),
                               platform::vkReturn, [this] {
                                   B_PesquisaClick();
                                   // A search that accepted its one row has closed the dialog.
                                   if (isVisible()) {
                                       DBGrid1->setFocus();
                                   }
                               });
    // Linked to the panel, so Return in the search box, a child of it, searches instead of
    // accepting.
    ligarMenu(Panel1, PopupMenu2);

    platform::connectGuarded(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
    platform::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OKClick(); });
    platform::connectGuarded(DBGrid1, &TGradeConsulta::tituloClicado, this,
                             [this](int coluna) { DBGrid1TitleClick(coluna); });
}

engine::Value TF_PesquisaGlobal::Open() {
    struct Fechar {
        data::TQuery& query;
        ~Fechar() { query.Close(); }
    } fechar{Query};
    if (showModal() != platform::mrOk) {
        return {};
    }
    // An inactive or empty query on OK leaves Results empty, so GetResults returns an empty value.
    std::vector<engine::Value> linha;
    if (Query.Active() && !Query.IsEmpty()) {
        for (int i = 0; i < Query.FieldCount(); ++i) {
            linha.push_back(Query.Fields(i).AsVariant());
        }
    }
    Results = std::move(linha);
    // ResultField is 1-based, as GetResults expects.
    return GetResults(ResultField);
}

engine::Value TF_PesquisaGlobal::GetResults(int index) const {
    // Index 1 is the first field; 0, negative values and positions past the stored row give an
    // empty value.
    if (index < 1 || index > static_cast<int>(Results.size())) {
        return {};
    }
    return Results[static_cast<size_t>(index - 1)];
}

void TF_PesquisaGlobal::aoAceitar() {
    // Runs from definirResultado before the OK result is set, so posicionarConsulta is called
    // while the dialog is still open.
    DBGrid1->posicionarConsulta();
}

QString TF_PesquisaGlobal::padraoPesquisa() const {
    const QString t = aparar(platform::upperAsciiOnly(Word_Search->text()));
    // Example: with the text reduced to AB, Conteúdo gives %AB%, Iniciado por gives AB% and
    // Finalizado por gives %AB.
    if (RadioButton1->isChecked()) {
        return QLatin1Char('%') + t + QLatin1Char('%');
    }
    if (RadioButton2->isChecked()) {
        return t + QLatin1Char('%');
    }
    return QLatin1Char('%') + t;
}

void TF_PesquisaGlobal::FormShow() {
    // WordSearch decides whether the search panel is used at all; with it off, F3 is disabled and
    // focus starts in the grid.
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        // The box was just cleared, so the first pattern holds only wildcards, such as %% in
        // Conteúdo mode.
        Query.ParamByName("WordSearch").SetAsString(padraoPesquisa().toStdString());
    } else {
        Panel1->hide();
        DBGrid1->setFocus();
    }
    // Reopened in both cases so the grid shows fresh rows each time the dialog appears.
    Query.Close();
    Query.Open();
}

void TF_PesquisaGlobal::B_PesquisaClick() {
    Query.ParamByName("WordSearch").SetAsString(padraoPesquisa().toStdString());
    Query.Close();
    Query.Open();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int coluna) {
    OrdenaGrid(*DBGrid1, coluna);
}

void OrdenaGrid(TGradeConsulta& grade, int coluna) {
    // Holds the wait cursor until the query is reopened or restored.
    TCursorOcupado ocupado;
    auto* modelo = grade.modelo();
    data::TQuery* query = &grade.consulta();
    const std::string anterior = query->SQL().Text();
    // Both forms are kept: the text feeds textoOrdenado, and the line list restores the query if
    // the sorted text fails to open.
    const data::TStrings linhasAnteriores = query->SQL();
    std::vector<data::TParam> parametros;
    for (int i = 0; i < query->ParamCount(); ++i) {
        parametros.push_back(query->Params(i));
    }
    // Copies each saved parameter back onto the parameter of the same name in the current text;
    // names no longer present are skipped.
    auto devolverParametros = [&] {
        for (const data::TParam& guardado : parametros) {
            if (data::TParam* param = query->FindParam(guardado.Name())) {
                *param = guardado;
            }
        }
    };

    // The new text comes from textoOrdenado with the field name behind the clicked view column.
    const std::string novo = textoOrdenado(anterior, modelo->nomeCampo(coluna));
    query->SQL().Clear();
    query->SQL().Add(novo);
    devolverParametros();
    try {
        query->Close();
        query->Open();
    } catch (...) {
        platform::showError(QStringLiteral("Erro no filtro!"));
        query->SQL().Assign(linhasAnteriores);
        devolverParametros();
        query->Close();
        query->Open();
    }
}

}  // namespace korva::lookup
