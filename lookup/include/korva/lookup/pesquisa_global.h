#pragma once
// TF_PesquisaGlobal: the lookup over a query the caller writes whole, with the search value in its
// parameter WordSearch. The dialog fills the parameter with a pattern by the chosen mode, and the
// column-title sort rewrites the query's own WHERE and ORDER BY.
#include <QString>
#include <vector>

#include "korva/engine/value.h"
#include "korva/lookup/pesquisa_base.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;

namespace korva::lookup {

class TGradeConsulta;

class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT

public:
    platform::Panel* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // "Conteúdo"
    QRadioButton* RadioButton2 = nullptr;  // "Iniciado por"
    QRadioButton* RadioButton3 = nullptr;  // "Finalizado por"
    QLineEdit* Word_Search = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    TGradeConsulta* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Pesquisar2 = nullptr;

    // 1-based position of the result field Open returns.
    int ResultField = 1;
    // True: the search panel is shown and the query has the parameter WordSearch.
    bool WordSearch = false;

    // Shows the dialog modally. On accept: the value of field ResultField of the current row (and
    // every field's value kept for GetResults); on cancel: null, the last pick kept. The query is
    // closed either way.
    engine::Value Open();
    // A field of the row the last accepted Open picked, from 1; null outside the row's fields.
    engine::Value GetResults(int index) const;

    virtual void B_PesquisaClick();
    virtual void DBGrid1TitleClick(int coluna);

protected:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
    void FormShow() override;
    void aoAceitar() override;

private:
    QString padraoPesquisa() const;

    std::vector<engine::Value> Results;
};

// The column-title sort: orders the query behind the grid by the clicked column, toggling between
// ascending and descending; a sort the server refuses shows "Erro no filtro!" and puts the previous
// text back.
void OrdenaGrid(TGradeConsulta& grade, int coluna);

}  // namespace korva::lookup
