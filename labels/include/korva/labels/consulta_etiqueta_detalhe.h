#pragma once
// The traceability detail screen ("Detalhes Rastreabilidade"): the slaughter lots and supplier
// receptions that fed one box, with their date, origin and the weight they gave. The label
// query screen creates it, calls exibirDetalhes once and frees it.
#include "korva/data/query.h"
#include "korva/forms/base_forms.h"

namespace korva::labels {

class GradeDados;

class TF_ConsultaEtiquetaDetalhe : public forms::TF_Single_Form5 {
    Q_OBJECT

public:
    ~TF_ConsultaEtiquetaDetalhe() override;

    data::TQuery Q_LoteEntradaDetalhe;
    // The grid cxGridPrincipal with its one table view: DATA_ABATE, LOTE_RECEPCAO, PROCEDENCIA,
    // PESO.
    GradeDados* cxGridPrincipalDBTV = nullptr;

    // Looks the box (its record id and production day; the time of day does not count) up and
    // shows its rows modally; with none, warns and shows nothing.
    void exibirDetalhes(double idLoteEntrada, double dataAbate);

    virtual void Q_LoteEntradaDetalheAfterOpen(data::TQuery& DataSet);

protected:
    explicit TF_ConsultaEtiquetaDetalhe(QWidget* owner = nullptr);

private:
    int aposAbrir_ = 0;
};

}  // namespace korva::labels
