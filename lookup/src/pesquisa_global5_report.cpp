/*
 * Builds the report lookup dialog, driven by the caller filling parametrosPesquisa before calling
 * Open. Open wraps the caller's SQL as a derived table, picks an optional status field and an
 * optional multiple-selection mode, lays out the grid columns and runs the modal loop. Each search
 * rebuilds the wrapped text, adds the predicate and a status clause taken from the Ativos and
 * Inativos boxes, and reopens the query. In multiple mode query field 0 holds the selection mark
 * shown as a check box, and OK returns the ResultField values of the marked rows; in single mode
 * OK returns every column of the current row. The parameters go back to their defaults after OK,
 * cancel or failure.
 */
#include "korva/lookup/pesquisa_global5_report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>

#include "korva/lookup/grade_consulta.h"
#include "korva/platform/colors.h"
#include "korva/platform/controls.h"
#include "korva/platform/guard.h"
#include "korva/platform/message_box.h"
#include "korva/platform/panel.h"
#include "korva/platform/text.h"

namespace korva::lookup {

namespace {

// The grid's view columns: the check box, then at most nine data columns.
constexpr int kColunasDaGrade = 10;

// Borderless panel with no colour set, used for the nested parts of the search area.
platform::Panel* painel(QWidget* pai, const QString& nome) {
    auto* p = new platform::Panel(pai);
    p->setObjectName(nome);
    p->setBevels(platform::Bevel::None, platform::Bevel::None, 0);
    return p;
}

// Paints every cell in the colours the dialog gives for its row.
class TDesenhoCelula : public QStyledItemDelegate {
public:
    explicit TDesenhoCelula(TF_PesquisaGlobal5Report& dialogo)
        : QStyledItemDelegate(&dialogo), dialogo_(dialogo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Asks the dialog for the row's colours; a failure leaves the defaults, and an invalid
        // background falls back to the palette's base colour.
        const bool selecionada = option.state & QStyle::State_Selected;
        TCoresCelula cores;
        platform::ignoreFailures(
            [&] { cores = dialogo_.cxGrid1DBTableView1CustomDrawCell(index.row(), selecionada); });
        if (!cores.fundo.isValid()) {
            cores.fundo = option.palette.color(QPalette::Base);
        }
        painter->fillRect(option.rect, cores.fundo);
        QStyleOptionViewItem opcao(option);
        // The selected flag is cleared so the style does not paint its own highlight over the
        // colours chosen by the dialog.
        opcao.state &= ~QStyle::State_Selected;
        opcao.palette.setColor(QPalette::Text, cores.texto);
        opcao.palette.setColor(QPalette::Base, cores.fundo);
        opcao.backgroundBrush = cores.fundo;
        QStyledItemDelegate::paint(painter, opcao, index);
    }

private:
    TF_PesquisaGlobal5Report& dialogo_;
};

}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner)
    : TF_PesquisaPredicado(owner, QStringLiteral("F_PesquisaGlobal5Report"), QStringLiteral("ToolBar2"), 65,
                           true, operadoresPesquisa5()) {
    resize(526, 380);

    B_Localiza = criarBotao(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), 65, true);
    B_Localiza->setStatusTip(QStringLiteral("Localiza um registro"));  // not shown as a tooltip
    B_Localiza->setEnabled(false);
    acaoLocaliza_ = barra->addWidget(B_Localiza);

    Panel1 = painel(this, QStringLiteral("Panel1"));
    Panel1->setFixedHeight(57);
    auto* linha = new QHBoxLayout(Panel1);
    linha->setContentsMargins(4, 2, 4, 2);
    Panel4 = painel(Panel1, QStringLiteral("Panel4"));
    auto* partes = new QVBoxLayout(Panel4);
    partes->setContentsMargins(0, 0, 0, 0);
    partes->setSpacing(2);
    Panel5 = painel(Panel4, QStringLiteral("Panel5"));
    auto* campos = new QHBoxLayout(Panel5);
    campos->setContentsMargins(0, 0, 0, 0);
    for (QWidget* controle : std::initializer_list<QWidget*>{ComboBox1, ComboBox2, Word_Search}) {
        controle->setParent(Panel5);
        campos->addWidget(controle);
    }
    campos->addStretch();
    // Holds the status check boxes; Open shows it only when filtroAtivo() is true.
    pnlAtivo = painel(Panel4, QStringLiteral("pnlAtivo"));
    auto* situacoes = new QHBoxLayout(pnlAtivo);
    situacoes->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    // Ativos starts checked, and FormShow restores the same state on every show.
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    situacoes->addWidget(chkAtivos);
    situacoes->addWidget(chkInativos);
    situacoes->addStretch();
    partes->addWidget(Panel5);
    partes->addWidget(pnlAtivo);
    partes->addStretch();
    Panel3 = painel(Panel1, QStringLiteral("Panel3"));
    auto* radios = new QVBoxLayout(Panel3);
    radios->setContentsMargins(0, 0, 0, 0);
    radios->setSpacing(0);
    for (QWidget* controle : std::initializer_list<QWidget*>{RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        controle->setParent(Panel3);
        radios->addWidget(controle);
    }
    linha->addWidget(Panel4, 1);
    linha->addWidget(Panel3);
    corpo->addWidget(Panel1);

    cxGrid1 = grade_;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    platform::markAsToolkitGrid(cxGrid1);
    cxGrid1->definirAjusteAoConteudo(false);  // sized by aplicarColunas
    // The delegate is parented to the dialog and paints every cell with colours from
    // cxGrid1DBTableView1CustomDrawCell.
    cxGrid1->setItemDelegate(new TDesenhoCelula(*this));
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(20);
    corpo->addWidget(cxGrid1, 1);

    pnlMultiplasSelecao = painel(this, QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->setFixedHeight(25);
    auto* botoes = new QHBoxLayout(pnlMultiplasSelecao);
    botoes->setContentsMargins(2, 0, 2, 0);
    botoes->setSpacing(1);
    // Table of the three selection buttons; each entry writes its new button into the referenced
    // member and connects it to its slot.
    const struct {
        QToolButton*& botao;
        const char* nome;
        const char* dica;
        QStyle::StandardPixmap figura;
        void (TF_PesquisaGlobal5Report::*acao)();
    } selecao[] = {
        {b_SelecionarTodos, "b_SelecionarTodos", "Selecionar Todos", QStyle::SP_DialogApplyButton,
         &TF_PesquisaGlobal5Report::b_SelecionarTodosClick},
        {b_DesmarcarTodos, "b_DesmarcarTodos", "Desmarcar Todos", QStyle::SP_DialogDiscardButton,
         &TF_PesquisaGlobal5Report::b_DesmarcarTodosClick},
        {b_InverterSelecao, "b_InverterSelecao", "Inverter Seleção", QStyle::SP_BrowserReload,
         &TF_PesquisaGlobal5Report::b_InverterSelecaoClick},
    };
    for (const auto& item : selecao) {
        // Assigned through the reference, so b_SelecionarTodos and the others point at the buttons
        // created here.
        item.botao = new QToolButton(pnlMultiplasSelecao);
        item.botao->setObjectName(QString::fromLatin1(item.nome));
        item.botao->setAutoRaise(true);
        item.botao->setFixedSize(28, 27);
        item.botao->setIcon(style()->standardIcon(item.figura));
        item.botao->setToolTip(QString::fromUtf8(item.dica));
        botoes->addWidget(item.botao);
        platform::connectGuarded(item.botao, &QToolButton::clicked, this, item.acao);
    }
    botoes->addStretch();
    corpo->addWidget(pnlMultiplasSelecao);

    PopupMenu1 = criarMenu(QStringLiteral("PopupMenu1"));
    Pesquisar1 = adicionarItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"),
                               platform::vkF1 + 2, [this] { B_LocalizaClick(); });
    adicionarSeparador(PopupMenu1, QStringLiteral("N1"));
    OK1 = adicionarItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), platform::vkReturn,
                        [this] { B_OKClick(); });
    Cancela1 = adicionarItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                             platform::vkEscape, [this] { B_CancelaClick(); });
    // Only the form is linked to PopupMenu1, so Return in the grid reaches OK1 by walking up to
    // the window.
    ligarMenu(this, PopupMenu1);
    PopupMenu2 = criarMenu(QStringLiteral("PopupMenu2"));
    Localizar1 = adicionarItem(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                               platform::vkReturn, [this] {
                                   B_LocalizaClick();
                                   // A search that accepted its one row has closed the dialog.
                                   if (isVisible()) {
                                       cxGrid1->setFocus();
                                   }
                               });
    // Return in the search box matches Localizar1 before the walk reaches the form's OK1.
    ligarMenu(Word_Search, PopupMenu2);

    platform::connectGuarded(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
    platform::connectGuarded(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    // clicked is used rather than toggled, so the setChecked calls in FormShow do not start extra
    // searches.
    platform::connectGuarded(chkAtivos, &QCheckBox::clicked, this, [this] { chkAtivosClick(); });
    platform::connectGuarded(chkInativos, &QCheckBox::clicked, this, [this] { chkInativosClick(); });
    platform::connectGuarded(cxGrid1, &QAbstractItemView::doubleClicked, this,
                             [this] { cxGrid1DBTableView1DblClick(); });
    setControlKeyDown(Word_Search, [this](platform::VirtualKey& key, Qt::KeyboardModifiers shift) {
        Word_SearchKeyDown(key, shift);
    });
    // Every search reopens the query: the grid takes its columns again.
    Query.AfterOpen.add([this](data::TQuery&) { aplicarColunas(); });
}

void TF_PesquisaGlobal5Report::onCreate() {
    LimpaParametros();
}

// Resets every search parameter; called on create, after OK, on a non-OK close and after a failure
// in Open.
void TF_PesquisaGlobal5Report::LimpaParametros() {
    parametrosPesquisa = TParametrosPesquisa{};
}

void TF_PesquisaGlobal5Report::MontaConsulta() {
    Query.Close();
    data::TStrings texto;
    // The caller's SQL becomes derived table T, followed by the two marker lines, on every
    // rebuild.
    texto.Add("SELECT T.*  FROM (");
    texto.Add(parametrosPesquisa.Sql.toStdString());
    texto.Add(") T ");
    texto.Add(kMarcadorWhere.toStdString());
    texto.Add(kMarcadorOrderBy.toStdString());
    Query.SQL().Assign(texto);
    Query.Open();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        // Copied into members because painting, searching and marking read these members, not the
        // parameters.
        multipla_ = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla_);

        // A blank field name defaults to ATIVO whenever the uppercased SQL contains that text
        // anywhere.
        if (p.nomeCampoAtivo.isEmpty() && platform::upperAsciiOnly(p.Sql).contains(QLatin1String("ATIVO"))) {
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        }
        campoAtivo_ = p.nomeCampoAtivo;
        pnlAtivo->setVisible(filtroAtivo());
        chkAtivos->setVisible(!p.EscondeCheckAtivoInativo);
        chkInativos->setVisible(!p.EscondeCheckAtivoInativo);

        // In multiple mode view column 0 becomes the check box over query field 0; -1 turns
        // marking off.
        cxGrid1->modelo()->definirColunaMarcacao(multipla_ ? 0 : -1);
        MontaConsulta();
        acaoLocaliza_->setVisible(true);
        Panel1->show();
        Pesquisar1->setEnabled(true);

        // Names come from the opened wrapped query, so they are the result columns of the caller's
        // SQL.
        const std::vector<std::string> nomes = Query.FieldNames();
        ComboBox1->clear();
        colunaAtivo_ = -1;
        int posicaoSel = -1;
        for (int i = 0; i < static_cast<int>(nomes.size()); ++i) {
            const QString nome = QString::fromStdString(nomes[static_cast<size_t>(i)]);
            ComboBox1->addItem(nome);
            if (filtroAtivo() && platform::upperAsciiOnly(nome) == campoAtivo_) {
                colunaAtivo_ = i;
            }
            if (multipla_ && platform::upperAsciiOnly(nome) == QLatin1String("SEL")) {
                posicaoSel = i;
            }
        }
        // Example: with fields SEL, CODIGO, NOME and ATIVO in multiple mode, ATIVO is removed
        // first, giving 3 visible columns, so view columns 0 to 2 show and ATIVO stays hidden; SEL
        // is then removed, leaving CODIGO and NOME to choose from.
        if (colunaAtivo_ >= 0) {
            ComboBox1->removeItem(colunaAtivo_);
        }
        colunasVisiveis_ = ComboBox1->count();
        aplicarColunas();
        if (posicaoSel >= 0) {
            ComboBox1->removeItem(posicaoSel);
        }
        selecionarPosicao(ComboBox1, p.DefaultField);
        selecionarPosicao(ComboBox2, p.DefaultOperator);
        Tag = 1;

        // Read before the modal loop, because a cancel resets parametrosPesquisa in onCloseQuery.
        const int resultField = p.ResultField;
        if (showModal() != platform::mrOk) {
            Query.Close();
            return std::nullopt;  // the parameters went back to their defaults on closing
        }
        // Built before the query is closed, since montarLista walks its rows.
        QStringList lista = montarLista(multipla_, resultField);
        LimpaParametros();
        Query.Close();
        return lista;
    } catch (...) {
        LimpaParametros();
        platform::ignoreFailures([this] { Query.Close(); });
        return std::nullopt;
    }
}

void TF_PesquisaGlobal5Report::aplicarColunas() {
    const int visiveis = colunasVisiveis_;
    const bool multipla = multipla_;
    auto* modelo = cxGrid1->modelo();
    // Data columns go to view columns 1 to 9 (0 to 9 with the check box); the rest stay hidden.
    const int limite = std::min(visiveis, multipla ? kColunasDaGrade : kColunasDaGrade - 1);
    // Example: 12 visible fields show view columns 0 to 8 in single mode and 0 to 9 in multiple
    // mode.
    for (int coluna = 0; coluna < modelo->columnCount(); ++coluna) {
        cxGrid1->setColumnHidden(coluna, coluna >= limite);
    }
    QHeaderView* cabecalho = cxGrid1->horizontalHeader();
    // More than three columns are sized to their content and can be dragged; three or fewer share
    // the width by stretching.
    if (visiveis > 3) {
        cabecalho->setSectionResizeMode(QHeaderView::Interactive);
        cabecalho->setStretchLastSection(false);
        cxGrid1->resizeColumnsToContents();
    } else {
        cabecalho->setSectionResizeMode(QHeaderView::Stretch);
    }
    // The check box column keeps a fixed width of 41 pixels.
    if (multipla && modelo->columnCount() > 0) {
        cabecalho->setSectionResizeMode(0, QHeaderView::Fixed);
        cxGrid1->setColumnWidth(0, 41);
    }
    const int primeiraDeDados = multipla ? 1 : 0;
    // After the sizing above, the first data column is widened to at least 50 pixels.
    if (primeiraDeDados < modelo->columnCount() && cxGrid1->columnWidth(primeiraDeDados) < 50) {
        cxGrid1->setColumnWidth(primeiraDeDados, 50);
    }
    cxGrid1->mostrarColunaAtual();
}

QStringList TF_PesquisaGlobal5Report::montarLista(bool multipla, int resultField) {
    QStringList lista;
    // A closed query or one with no rows gives an empty list.
    if (!Query.Active() || Query.IsEmpty()) {
        return lista;
    }
    auto colunasDaLinha = [this] {
        QStringList colunas;
        for (int i = 0; i < Query.FieldCount(); ++i) {
            colunas << QString::fromStdString(Query.Fields(i).AsString());
        }
        return colunas;
    };
    // Single mode returns all columns of the current row as text.
    if (!multipla) {
        return colunasDaLinha();
    }
    Query.First();
    // A single row counts as chosen even if unmarked, and the list then holds all of its columns,
    // not just the ResultField value.
    if (umaLinhaSo()) {
        return colunasDaLinha();
    }
    // Field 0 is the mark; only rows whose mark reads 1 add the text of field resultField, used
    // here directly as the field index.
    data::TField& sel = Query.Fields(0);
    data::TField& resultado = Query.Fields(resultField);
    for (; !Query.Eof(); Query.Next()) {
        if (sel.AsInteger() == 1) {
            lista << QString::fromStdString(resultado.AsString());
        }
    }
    return lista;
}

void TF_PesquisaGlobal5Report::FormShow() {
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        cxGrid1->setFocus();
    }
    // The boxes go back to Ativos only and a first search runs; if it finds one row, its B_OKClick
    // is dropped because onShow is still running.
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    B_LocalizaClick();
}

bool TF_PesquisaGlobal5Report::onCloseQuery() {
    // Any close other than OK resets the parameters; closing is never refused.
    if (modalResult() != platform::mrOk) {
        LimpaParametros();
    }
    return true;
}

void TF_PesquisaGlobal5Report::Word_SearchChange() {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5Report::Word_SearchKeyDown(platform::VirtualKey& key, Qt::KeyboardModifiers) {
    if (key == platform::vkReturn) {
        B_LocalizaClick();
    }
}

void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    // With the status filter on and both boxes cleared there is nothing to show, so the search
    // stops after a message.
    if (filtroAtivo() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        platform::showInformation(kMensagemSemSituacao);
        return;
    }
    // Rebuilding from the wrapped text drops the clauses added by the previous search.
    MontaConsulta();
    {
        TCursorOcupado ocupado;
        escreverClausulaWhere();
        if (filtroAtivo()) {
            QString situacao;
            // Only Ativos adds the condition field = 1 and only Inativos adds field = 0, both
            // joined with AND; with both checked an empty line is added and no status condition.
            if (chkAtivos->isChecked() && !chkInativos->isChecked()) {
                situacao = QStringLiteral(" AND ") + campoAtivo_ + QStringLiteral(" = 1 ");
            } else if (chkInativos->isChecked() && !chkAtivos->isChecked()) {
                situacao = QStringLiteral(" AND ") + campoAtivo_ + QStringLiteral(" = 0 ");
            }
            Query.SQL().Add(situacao.toStdString());
        }
        Query.Close();
        Query.Open();
    }
    // A search that yields one row accepts it at once.
    if (umaLinhaSo()) {
        B_OKClick();
    }
}

void TF_PesquisaGlobal5Report::chkAtivosClick() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::chkInativosClick() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {
    if (!Query.Active() || Query.IsEmpty()) {
        return;
    }
    // In multiple mode the double-clicked row is marked first, so it is part of the returned list.
    if (multipla_) {
        const int linha = cxGrid1->linhaAtual();
        cxGrid1->modelo()->setData(cxGrid1->modelo()->index(linha, 0), Qt::Checked, Qt::CheckStateRole);
    }
    B_OKClick();
}

void TF_PesquisaGlobal5Report::marcarTodas(TMarcacao marcacao) {
    // An open but empty query has nothing to mark; a closed one is opened first.
    if (Query.Active() && Query.IsEmpty()) {
        return;
    }
    // linhaAtual is 0-based and -1 with no current row; atual + 1 is passed to SetRecNo below, so
    // row 4 is restored as record 5 and no current row becomes record 1.
    const int atual = std::max(cxGrid1->linhaAtual(), 0);
    if (!Query.Active()) {
        Query.Open();
    }
    {
        TCursorOcupado ocupado;
        Query.First();
        data::TField& sel = Query.Fields(0);
        for (; !Query.Eof(); Query.Next()) {
            // Marcar writes 1, Desmarcar writes 0, and Inverter writes 0 for any nonzero mark and
            // 1 for zero.
            int64_t valor = 1;
            if (marcacao == TMarcacao::Desmarcar) {
                valor = 0;
            } else if (marcacao == TMarcacao::Inverter) {
                valor = sel.AsInteger() != 0 ? 0 : 1;
            }
            Query.Edit();
            sel.SetAsInteger(valor);
            Query.Post();
        }
        Query.SetRecNo(atual + 1);
    }
    // The model is told the values changed so the check boxes repaint from the edited rows.
    cxGrid1->modelo()->valoresMudaram();
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() {
    marcarTodas(TMarcacao::Marcar);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() {
    marcarTodas(TMarcacao::Desmarcar);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() {
    marcarTodas(TMarcacao::Inverter);
}

TCoresCelula TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(int linha, bool selecionada) const {
    // Selected cells are drawn white on kFundoSelecionado.
    if (selecionada) {
        return {platform::kWhite, kFundoSelecionado};
    }
    // When filtroAtivo() is true, unselected rows whose status column text is not exactly 1 get
    // red text; the invalid background tells the delegate to use the palette's base colour.
    const bool inativa = filtroAtivo() && cxGrid1->modelo()->texto(linha, colunaAtivo_) != QLatin1String("1");
    return {inativa ? QColor(255, 0, 0) : platform::kBlack, QColor()};
}

}  // namespace korva::lookup
