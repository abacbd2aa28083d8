#pragma once
// What TF_PesquisaGlobal2, TF_PesquisaGlobal5 and TF_PesquisaGlobal5Report share: the search by
// column, operator, case mode and value that writes the WHERE region of the marked query, and the
// grid. Each dialog places these controls in its own layout.
#include <QString>
#include <QStringList>

#include "korva/engine/value.h"
#include "korva/lookup/pesquisa_base.h"
#include "korva/lookup/texto_consulta.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace korva::lookup {

class TGradeConsulta;

class TF_PesquisaPredicado : public TF_PesquisaBase {
    Q_OBJECT

public:
    QComboBox* ComboBox1 = nullptr;  // the column
    QComboBox* ComboBox2 = nullptr;  // the operator
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;

    QString Predicado(const QString& operador, const QString& valor) const {
        return lookup::Predicado(operador, valor);
    }

    TGradeConsulta* grade() const { return grade_; }

protected:
    TF_PesquisaPredicado(QWidget* owner, const QString& nome, const QString& nomeBarra, int larguraBotoes,
                         bool figuraSobreTexto, const QStringList& operadores);

    TModoCaixa modoCaixa() const;
    // Replaces the WHERE region by the search of the selected column, operator and case mode, and
    // runs the query again.
    void escreverPesquisa();
    // Only writes that WHERE region.
    void escreverClausulaWhere();
    // Orders by the clicked column, ascending, keeping the WHERE region.
    void ordenarPorTitulo(int coluna);
    // Refills the column list with the names of the open result.
    void preencherCampos();
    // Selects an entry by its 1-based position; a position outside the list selects nothing.
    static void selecionarPosicao(QComboBox* lista, int posicao);
    void aoAceitar() override;
    // The value of a field (from 0) of the row accepted; null when the result is empty.
    engine::Value valorDaLinhaAtual(int campo);
    // Exactly one row in the result (reads at most two).
    bool umaLinhaSo();

    TGradeConsulta* grade_ = nullptr;
};

}  // namespace korva::lookup
