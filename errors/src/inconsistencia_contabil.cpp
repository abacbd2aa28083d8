/*
 * Holds the accounting inconsistency form and its report. The form owns Q_Inconsistencia.
 * ModeloInconsistencias listens to the query's AfterOpen and AfterClose events and resets itself
 * to the query's record count; each reset refreshes the grid and the footer's total. FormCreate
 * opens the query and sets the company and period that RelatorioBeforePrint writes into the report
 * header. Printing uses the layout built in the constructor and feeds it rows through
 * LinhasConsulta, which walks the query from its first row and then goes back to the row that was
 * current before.
 */
#include "korva/errors/inconsistencia_contabil.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "korva/errors/sql_erros.h"
#include "korva/library/data_module.h"
#include "korva/library/format_settings.h"
#include "korva/library/session_utilities.h"
#include "korva/platform/colors.h"
#include "korva/platform/formats.h"
#include "korva/platform/guard.h"

namespace korva::errors {

// Null until the factory creates the form; QPointer clears itself when the form is deleted.
QPointer<TF_ProcessarContabilizacaoInconsistencia> F_ProcessarContabilizacaoInconsistencia;

namespace {

using platform::ReportAlign;
using platform::ReportElement;
using Kind = platform::ReportElement::Kind;

// One grid column: its object name, header title, query field and width.
struct Coluna {
    const char* nome;
    const char* titulo;
    const char* campo;
    int largura;  // pixels; 0: the remaining width
};

// Same order as ColunaInconsistencia; the array index is the grid column. Only the last column has
// width 0, and setStretchLastSection makes it fill the rest.
constexpr std::array<Coluna, 6> kColunas = {{
    {"cxGrid1DBTableView1CODIGO_EMPRESA", "Empresa", "CODIGO_EMPRESA", 76},
    {"cxGrid1DBTableView1DATA", "Data", "DATA", 74},
    {"cxGrid1DBTableView1CHAVE", "Chave", "CHAVE", 69},
    {"cxGrid1DBTableView1ESPECIE", "Espécie", "ESPECIE", 126},
    {"cxGrid1DBTableView1DOCUMENTO", "Documento", "DOCUMENTO", 146},
    {"cxGrid1DBTableView1DESCRICAO", "Descrição", "DESCRICAO", 0},
}};

// The footer summary's display format: the word, then the count with thousands separators.
constexpr const char* kFormatoTotal = "Total:,0";

QFont msSansSerif(bool negrito) {
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setPixelSize(11);  // 8 point at 96 pixels per inch
    fonte.setBold(negrito);
    return fonte;
}

// A value as a grid cell shows it: dates "dd/mm/yyyy" (with the time when there is one), numbers
// as the server prints them.
QString textoCelula(const engine::Value& valor) {
    // Null values show as empty cells.
    if (valor.isNull()) {
        return {};
    }
    if (valor.isDate()) {
        return platform::formatDateTime(valor.toDouble());
    }
    return QString::fromStdString(valor.toText());
}

ReportElement rotulo(const char* nome, const QString& texto, double esquerda, double topo, double largura,
                     platform::ReportFont fonte, ReportAlign alinhamento = ReportAlign::Left) {
    return ReportElement{Kind::Label, QString::fromLatin1(nome), esquerda, topo, largura, texto, fonte,
                         alinhamento};
}

ReportElement linha(const char* nome, double esquerda, double topo, double largura) {
    // A line carries no text and a default font.
    return ReportElement{Kind::Line, QString::fromLatin1(nome), esquerda, topo, largura, {},
                         {},         ReportAlign::Left};
}

ReportElement campo(Kind tipo, const char* nome, const char* nomeCampo, double esquerda, double largura,
                    ReportAlign alinhamento) {
    // A field element sits at the top of its band, and its text slot holds the query field's name
    // instead of literal text.
    return ReportElement{tipo,    QString::fromLatin1(nome),      esquerda,   0,
                         largura, QString::fromLatin1(nomeCampo), {8, false}, alinhamento};
}

// The report's rows: the form's query, from its first row; its current row is given back after.
class LinhasConsulta : public platform::ReportRows {
public:
    // The bookmark is taken only from an open query; otherwise marca_ stays default-constructed.
    explicit LinhasConsulta(data::TQuery& query) : query_(query) {
        if (query_.Active()) {
            marca_ = query_.GetBookmark();
        }
    }
    ~LinhasConsulta() override {
        // The restore is wrapped in ignoreFailures, so a failure there does not leave the
        // destructor.
        platform::ignoreFailures([this] {
            if (query_.Active() && !marca_.IsNull() && query_.BookmarkValid(marca_)) {
                query_.GotoBookmark(marca_);
            }
        });
    }

    void first() override {
        if (query_.Active()) {
            query_.First();
        }
    }
    // A closed or empty query counts as ended, so the report prints no detail rows for it.
    bool eof() override { return !query_.Active() || query_.IsEmpty() || query_.Eof(); }
    void next() override { query_.Next(); }
    QString text(const QString& nome) override {
        const data::TField* campo = query_.FindField(nome.toStdString());
        // A field the query lacks prints as empty text.
        return campo ? textoCelula(campo->AsVariant()) : QString();
    }

private:
    data::TQuery& query_;
    data::TBookmark marca_;
};

}  // namespace

// pplbEmpresa and pplbPeriodo start as "-". RelatorioBeforePrint looks them up by name, so those
// names must not change.
platform::BandedReport relatorioInconsistencias() {
    const platform::ReportFont titulo{14, true};
    const platform::ReportFont cabecalho{9, false, true};
    const platform::ReportFont colunas{8};
    const platform::ReportFont rodape{9};

    platform::BandedReport relatorio;
    relatorio.paper = QPageSize(QPageSize::A4);
    // QMarginsF takes left, top, right, bottom, so the bottom margin is the wide one.
    relatorio.margins = QMarginsF(6.35, 6.35, 6.35, 19.05);

    relatorio.header.height = 38.1;
    relatorio.header.elements = {
        rotulo("ppLabel1", QStringLiteral("Relação Inconsistências Contabilização"), 99.748, 11.377, 97.102,
               titulo, ReportAlign::Right),
        linha("ppLine1", 0.265, 18.256, 202.142),
        rotulo("ppLabel2", QStringLiteral("Empresa:"), 0.794, 20.638, 14.023, cabecalho),
        rotulo("pplbEmpresa", QStringLiteral("-"), 15.61, 20.638, 113.242, cabecalho),
        rotulo("ppLabel3", QStringLiteral("Período:"), 2.117, 25.4, 12.7, cabecalho),
        rotulo("pplbPeriodo", QStringLiteral("-"), 15.61, 25.4, 67.733, cabecalho),
        linha("ppLine2", 0, 32.808, 202.142),
        rotulo("ppLabel5", QStringLiteral("Empresa"), 0.794, 33.338, 11.113, colunas),
        rotulo("ppLabel4", QStringLiteral("Data"), 13.229, 33.338, 5.821, colunas),
        rotulo("ppLabel8", QStringLiteral("Chave"), 40.217, 33.338, 8.202, colunas),
        rotulo("ppLabel6", QStringLiteral("Espécie"), 49.477, 33.338, 10.054, colunas),
        rotulo("ppLabel7", QStringLiteral("Documento"), 86.519, 33.338, 14.288, colunas),
        rotulo("ppLabel9", QStringLiteral("Descrição"), 107.95, 33.338, 12.965, colunas),
        linha("ppLine3", 0, 37.306, 202.142),
    };

    // The report's memo prints DESCRICAO_ERRO, while the grid shows DESCRICAO, the query's first
    // 250 characters of it.
    relatorio.detail.height = 3.704;
    relatorio.detail.elements = {
        campo(Kind::Field, "ppDBText5", "CODIGO_EMPRESA", 0.529, 11.113, ReportAlign::Right),
        campo(Kind::Field, "ppDBText4", "DATA", 13.229, 16.933, ReportAlign::Left),
        campo(Kind::Field, "ppDBText8", "CHAVE", 30.956, 17.463, ReportAlign::Right),
        campo(Kind::Field, "ppDBText6", "ESPECIE", 49.213, 35.983, ReportAlign::Left),
        campo(Kind::Field, "ppDBText12", "DOCUMENTO", 86.519, 20.638, ReportAlign::Left),
        campo(Kind::Memo, "ppDBMemo1", "DESCRICAO_ERRO", 107.95, 85.461, ReportAlign::Left),
    };

    relatorio.footer.height = 5.027;
    ReportElement data = rotulo("ppSystemVariable5", {}, 153.723, 0.529, 16.404, rodape);
    // The kind is changed after rotulo, so the element keeps a label's placement but prints the
    // date; the page number below works the same way.
    data.kind = Kind::Date;
    ReportElement pagina = rotulo("ppSystemVariable6", {}, 194.998, 0.529, 1.852, rodape, ReportAlign::Right);
    pagina.kind = Kind::PageNumber;
    relatorio.footer.elements = {
        linha("ppLine6", 0, 0, 202.142),
        rotulo("ppLabel28", QStringLiteral("Korva - Sistemas Corporativos - RB"), 0, 0.529, 52.652, rodape),
        rotulo("ppLabel29", QStringLiteral("Emissão:"), 138.377, 0.529, 14.023, rodape),
        data,
        rotulo("ppLabel30", QStringLiteral("Pag.:"), 178.859, 0.529, 7.408, rodape),
        pagina,
    };
    return relatorio;
}

ModeloInconsistencias::ModeloInconsistencias(data::TQuery& query, QObject* parent)
    : QAbstractTableModel(parent), query_(query) {
    // The handler ids are kept so the destructor can remove them.
    aoAbrir_ = query_.AfterOpen.add([this](data::TQuery&) { recomecar(); });
    aoFechar_ = query_.AfterClose.add([this](data::TQuery&) { recomecar(); });
    recomecar();
}

// The form declares Q_Inconsistencia before DS_Inconsistencia, so the query is destroyed after
// this model and these removals act on a live query.
ModeloInconsistencias::~ModeloInconsistencias() {
    query_.AfterOpen.remove(aoAbrir_);
    query_.AfterClose.remove(aoFechar_);
}

void ModeloInconsistencias::recomecar() {
    // A full reset, because a reopened query can have any number of rows. A closed or empty query
    // gives 0.
    beginResetModel();
    // Every row is read at once: the footer counts them all and the report prints them all.
    linhas_ = query_.Active() && !query_.IsEmpty() ? static_cast<int>(query_.RecordCount()) : 0;
    endResetModel();
}

int ModeloInconsistencias::rowCount(const QModelIndex& parent) const {
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : linhas_;
}

int ModeloInconsistencias::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColunas.size());
}

QVariant ModeloInconsistencias::data(const QModelIndex& index, int role) const {
    // Rows at or past linhas_ are refused, so a view can never read beyond the last count.
    if (!index.isValid() || index.row() >= linhas_ || !query_.Active()) {
        return {};
    }
    // The field is looked up by name on each call; a missing field gives an empty cell.
    const data::TField* campo = query_.FindField(kColunas[static_cast<std::size_t>(index.column())].campo);
    if (!campo || campo->Index() < 0) {
        return {};
    }
    // Reads by row number, without moving the query's current row.
    const engine::Value& valor = query_.ValueAt(index.row(), campo->Index());
    if (role == Qt::DisplayRole) {
        return textoCelula(valor);
    }
    // Numbers are right-aligned; other values keep the view's default alignment.
    if (role == Qt::TextAlignmentRole && valor.isNumber()) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ModeloInconsistencias::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(kColunas.size())) {
        // The vertical header and out-of-range sections fall back to the base class.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(kColunas[static_cast<std::size_t>(section)].titulo);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant(Qt::AlignCenter);
    }
    return {};
}

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : forms::TF_Single_Form5(owner), Relatorio(relatorioInconsistencias()) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    // Adds the maximize button to the flags inherited from the base form.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    auto* divisor = new QFrame(ToolBar1);
    divisor->setObjectName(QStringLiteral("ToolButton1"));
    divisor->setFrameShape(QFrame::VLine);
    divisor->setFrameShadow(QFrame::Sunken);
    divisor->setFixedSize(8, 26);
    // The divider is a QFrame, stored in ToolButton1.
    ToolButton1 = divisor;
    ToolBar1->addWidget(ToolButton1);

    B_Imprime = new QToolButton(ToolBar1);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    B_Imprime->setText(QStringLiteral("&Imprime"));
    B_Imprime->setToolTip(QStringLiteral("Imprimir o relatório"));
    B_Imprime->setAutoRaise(true);
    B_Imprime->setFocusPolicy(Qt::NoFocus);
    B_Imprime->setFixedSize(65, 26);
    B_Imprime->setFont(msSansSerif(true));
    QPalette paleta = B_Imprime->palette();
    paleta.setColor(QPalette::ButtonText, platform::kNavy);
    paleta.setColor(QPalette::WindowText, platform::kNavy);
    B_Imprime->setPalette(paleta);
    ToolBar1->addWidget(B_Imprime);
    platform::connectGuarded(B_Imprime, &QToolButton::clicked, this,
                             &TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick);

    Q_Inconsistencia = std::make_unique<data::TQuery>(library::kDatabaseName);
    Q_Inconsistencia->Name = "Q_Inconsistencia";
    Q_Inconsistencia->SQL().Add(sql::kInconsistencia);
    // The model is made after the query's SQL is set and before cxGrid1 takes it.
    DS_Inconsistencia = std::make_unique<ModeloInconsistencias>(*Q_Inconsistencia);
    // The hook captures this; Relatorio is a member, so the hook never outlives the form.
    Relatorio.beforePrint = [this] { RelatorioBeforePrint(); };

    cxGrid1 = new QTableView(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(DS_Inconsistencia.get());
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setWordWrap(false);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->verticalHeader()->setDefaultSectionSize(18);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    for (std::size_t i = 0; i < kColunas.size(); ++i) {
        if (kColunas[i].largura > 0) {
            // Width 0 is skipped; that column is sized by stretching.
            cxGrid1->setColumnWidth(static_cast<int>(i), kColunas[i].largura);
        }
    }

    auto* rodape = new QWidget(clientArea());
    rodape->setObjectName(QStringLiteral("cxGrid1Footer"));
    rodape->setFixedHeight(20);
    rodape->setAutoFillBackground(true);
    cxGrid1Rodape = new QLabel(rodape);
    cxGrid1Rodape->setObjectName(QStringLiteral("cxGrid1DBTableView1CODIGO_EMPRESAFooter"));
    const auto alinharRodape = [this] {
        // The footer label follows column 0: its left edge is the column's viewport position plus
        // the grid's frame, so it moves on resize and on horizontal scroll.
        const int esquerda = cxGrid1->columnViewportPosition(0) + cxGrid1->frameWidth();
        // With column 0 at 0, a 1-pixel frame and width 76, the label sits at x 3 with width 72.
        cxGrid1Rodape->setGeometry(esquerda + 2, 2, cxGrid1->columnWidth(0) - 4, 16);
    };
    connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, alinharRodape);
    connect(cxGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, alinharRodape);
    alinharRodape();
    // Each model reset, that is each open or close of the query, recounts the footer.
    connect(DS_Inconsistencia.get(), &QAbstractItemModel::modelReset, this, [this] { atualizarRodape(); });

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(rodape);
    atualizarRodape();
}

void TF_ProcessarContabilizacaoInconsistencia::atualizarRodape() {
    // The row count goes through kFormatoTotal as a double, the type formatFloat takes.
    cxGrid1Rodape->setText(platform::formatFloat(QString::fromLatin1(kFormatoTotal),
                                                 static_cast<double>(DS_Inconsistencia->rowCount())));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    // The query is active in the form's definition: it opens as the form is made.
    Q_Inconsistencia->Open();
    // The base FormCreate runs only once the query is open.
    TF_Single_Form5::FormCreate();
    // The company name is looked up from the current company's code, converted to a number.
    sEmpresaContabil = library::NomeEmpresa(library::EmpresaAtual().toDouble());
    // Both ends of the period are the server's current date, read in two separate calls.
    const QString inicio = library::DateToStr(library::DataHoraServidor());
    const QString fim = library::DateToStr(library::DataHoraServidor());
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() {
    TF_Single_Form5::FormShow();
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    // The printer chosen in the dialog is handed to imprimirRelatorio.
    platform::printWithDialog(this, [this](QPrinter& impressora) { imprimirRelatorio(impressora); });
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    // element() is dereferenced without a check, so both names must exist in
    // relatorioInconsistencias' header.
    Relatorio.element(QStringLiteral("pplbEmpresa"))->text = sEmpresaContabil;
    Relatorio.element(QStringLiteral("pplbPeriodo"))->text = sPeriodoContabil;
}

int TF_ProcessarContabilizacaoInconsistencia::imprimirRelatorio(QPagedPaintDevice& dispositivo) {
    // linhas restores the query's current row when it goes out of scope after printing.
    LinhasConsulta linhas(*Q_Inconsistencia);
    return Relatorio.print(dispositivo, linhas);
}

}  // namespace korva::errors
