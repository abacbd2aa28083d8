/*
 * Shows the rows of the Q_LoteEntradaDetalhe query, run against "Data_Base", in a four-column
 * grid, as a modal form. exibirDetalhes sets the query's two parameters, reopens it, and shows the
 * form only when rows come back. On each open, a handler registered in the constructor sets the
 * PESO display format; the destructor unregisters it.
 */
#include "korva/labels/consulta_etiqueta_detalhe.h"

#include <QVBoxLayout>
#include <cmath>

#include "korva/labels/grade_dados.h"
#include "korva/labels/sql_consulta_etiqueta.h"
#include "korva/platform/message_box.h"
#include "korva/platform/panel.h"

namespace korva::labels {

namespace {

constexpr const char* kBancoDados = "Data_Base";
// Applied to PESO after every open, so weights always show three decimals.
constexpr const char* kFormatoPeso = "##,###,##0.000";
const QString kSemDetalhes = QStringLiteral("Etiqueta informada não possui detalhes!");

}  // namespace

TF_ConsultaEtiquetaDetalhe::TF_ConsultaEtiquetaDetalhe(QWidget* owner)
    : forms::TF_Single_Form5(owner), Q_LoteEntradaDetalhe(kBancoDados) {
    setObjectName(QStringLiteral("F_ConsultaEtiquetaDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Rastreabilidade"));
    Q_LoteEntradaDetalhe.Name = "Q_LoteEntradaDetalhe";
    Q_LoteEntradaDetalhe.SQL().SetText(sql::kLoteEntradaDetalhe);

    // The SQL is set before the grid is built; each column entry gives object name, caption, field
    // name and width.
    cxGridPrincipalDBTV =
        new GradeDados(Q_LoteEntradaDetalhe,
                       {
                           {QStringLiteral("cxGridPrincipalDBTVDATA_ABATE"), QStringLiteral("Data Abate"),
                            "DATA_ABATE", 105},
                           {QStringLiteral("cxGridPrincipalDBTVLOTE_RECEPCAO"),
                            QStringLiteral("Lote/Recepção"), "LOTE_RECEPCAO", 102},
                           {QStringLiteral("cxGridPrincipalDBTVPROCEDENCIA"), QStringLiteral("Procedência"),
                            "PROCEDENCIA", 247},
                           {QStringLiteral("cxGridPrincipalDBTVPESO"), QStringLiteral("Peso"), "PESO", 82},
                       },
                       clientArea());
    cxGridPrincipalDBTV->setObjectName(QStringLiteral("cxGridPrincipalDBTV"));
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGridPrincipalDBTV);

    // The returned handle is kept so the destructor can remove the callback, which captures this.
    aposAbrir_ =
        Q_LoteEntradaDetalhe.AfterOpen.add([this](data::TQuery& q) { Q_LoteEntradaDetalheAfterOpen(q); });
    // The client area counts the toolbar, as in every base form.
    resize(538, 276);
}

TF_ConsultaEtiquetaDetalhe::~TF_ConsultaEtiquetaDetalhe() {
    Q_LoteEntradaDetalhe.AfterOpen.remove(aposAbrir_);
    // The grid follows the query; it goes first.
    delete cxGridPrincipalDBTV;
}

void TF_ConsultaEtiquetaDetalhe::exibirDetalhes(double idLoteEntrada, double dataAbate) {
    // Closing first makes the new parameter values apply on the following Open.
    Q_LoteEntradaDetalhe.Close();
    Q_LoteEntradaDetalhe.ParamByName("id_lote_entrada").SetAsFloat(idLoteEntrada);
    data::TParam& dia = Q_LoteEntradaDetalhe.ParamByName("data_abate");
    // Keeps only the whole-day part, e.g. 45000.75 becomes 45000, and the date type then drops any
    // time.
    dia.SetAsDateTime(std::floor(dataAbate));
    dia.SetDataType(data::TFieldType::ftDate);
    Q_LoteEntradaDetalhe.Open();
    // With no rows the user gets a warning and the form is never shown.
    if (Q_LoteEntradaDetalhe.IsEmpty()) {
        platform::messageDialog(kSemDetalhes, platform::MessageKind::Warning, platform::mbOk);
        return;
    }
    showModal();
}

void TF_ConsultaEtiquetaDetalhe::Q_LoteEntradaDetalheAfterOpen(data::TQuery& DataSet) {
    DataSet.FieldByName("PESO").DisplayFormat = kFormatoPeso;
}

}  // namespace korva::labels
