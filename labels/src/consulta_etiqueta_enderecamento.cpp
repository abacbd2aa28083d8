/*
 * Builds a read-only screen listing a box's addressing movements. The constructor gives a query
 * its SQL text and lays a five-column grid over it in the base form's client area. The grid's
 * model follows that query's open and close, so opening the query is what fills the grid.
 */
#include "korva/labels/consulta_etiqueta_enderecamento.h"

#include <QVBoxLayout>

#include "korva/labels/grade_dados.h"
#include "korva/labels/sql_consulta_etiqueta.h"

namespace korva::labels {

// Guarded pointer to the screen; it becomes null by itself once the form is destroyed.
QPointer<TF_ConsultaEtiquetaEnderecamento> F_ConsultaEtiquetaEnderecamento;

TF_ConsultaEtiquetaEnderecamento::TF_ConsultaEtiquetaEnderecamento(QWidget* owner)
    : forms::TF_Single_Form5(owner), Q_Enderecamento("Data_Base") {
    setObjectName(QStringLiteral("F_ConsultaEtiquetaEnderecamento"));
    setWindowTitle(QStringLiteral("Movimentação de Endereçamento"));
    Q_Enderecamento.Name = "Q_Enderecamento";
    Q_Enderecamento.SQL().SetText(sql::kEnderecamento);

    // Field names must match the query's columns, or those cells stay empty. Widths are pixels,
    // and the last column also stretches to fill what is left.
    grdEnderecamento = new GradeDados(
        Q_Enderecamento,
        {
            {QStringLiteral("grdEnderecamentoColumn1"), QStringLiteral("Data Entrada"), "DATA_ENTRADA", 134},
            {QStringLiteral("grdEnderecamentoColumn2"), QStringLiteral("Data Saída"), "DATA_SAIDA", 141},
            {QStringLiteral("grdEnderecamentoColumn3"), QStringLiteral("Câmara"), "DESCRICAO_CAMARA", 178},
            {QStringLiteral("grdEnderecamentoColumn4"), QStringLiteral("Endereço"), "DESCRICAO_ENDERECO",
             193},
            {QStringLiteral("grdEnderecamentoColumn5"), QStringLiteral("Usuário"), "USUARIO", 126},
        },
        clientArea());
    grdEnderecamento->setObjectName(QStringLiteral("grdEnderecamento"));
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grdEnderecamento);
    // The client area counts the toolbar, as in every base form.
    resize(774, 383);
}

// Qt deletes child widgets only in the QWidget destructor, which runs after Q_Enderecamento is
// gone. Deleting the grid here lets its model remove its handlers from a query that still exists.
TF_ConsultaEtiquetaEnderecamento::~TF_ConsultaEtiquetaEnderecamento() {
    // The grid follows the query; it goes first.
    delete grdEnderecamento;
}

}  // namespace korva::labels
