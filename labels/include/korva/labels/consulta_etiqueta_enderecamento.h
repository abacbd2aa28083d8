#pragma once
// The storage address history of a box ("Movimentação de Endereçamento"): every chamber and
// address the box was placed at, oldest first. It has no handlers of its own: the label query
// screen fills it, shows it and frees it.
#include <QPointer>

#include "korva/data/query.h"
#include "korva/forms/base_forms.h"

namespace korva::labels {

class GradeDados;

class TF_ConsultaEtiquetaEnderecamento : public forms::TF_Single_Form5 {
    Q_OBJECT

public:
    ~TF_ConsultaEtiquetaEnderecamento() override;

    data::TQuery Q_Enderecamento;
    // The grid cxGrid1 with its one table view: DATA_ENTRADA, DATA_SAIDA, DESCRICAO_CAMARA,
    // DESCRICAO_ENDERECO, USUARIO.
    GradeDados* grdEnderecamento = nullptr;

protected:
    explicit TF_ConsultaEtiquetaEnderecamento(QWidget* owner = nullptr);
};

// Names the history screen while it lives; empties by itself when the screen is freed.
extern QPointer<TF_ConsultaEtiquetaEnderecamento> F_ConsultaEtiquetaEnderecamento;

}  // namespace korva::labels
