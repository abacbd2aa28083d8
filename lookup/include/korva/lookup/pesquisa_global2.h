#pragma once
// TF_PesquisaGlobal2: the lookup over a plain query that the dialog wraps as a subquery, searching
// by column, operator, case mode and value (the WHERE region) and ordering by a clicked column
// title (the ORDER BY region).
#include "korva/lookup/pesquisa_predicado.h"

class QAction;
class QMenu;
class QToolButton;

namespace korva::platform {
class Panel;
}

namespace korva::lookup {

class TGradeConsulta;

class TF_PesquisaGlobal2 : public TF_PesquisaPredicado {
    Q_OBJECT

public:
    platform::Panel* Panel1 = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    TGradeConsulta* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

    // Shows the caller's query and returns field ResultField (from 1) of the picked row, or null on
    // cancel. A failure of the query itself when it first runs reaches the caller.
    engine::Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                       pgStyle Style);

    virtual void B_PesquisaClick();
    virtual void DBGrid1TitleClick(int coluna);
    virtual void DBGrid1KeyDown(platform::VirtualKey& key, Qt::KeyboardModifiers shift);
    virtual void Word_SearchKeyDown(platform::VirtualKey& key, Qt::KeyboardModifiers shift);

protected:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
    void FormShow() override;
};

}  // namespace korva::lookup
