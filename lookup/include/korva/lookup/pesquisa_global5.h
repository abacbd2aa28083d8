#pragma once
// TF_PesquisaGlobal5: TF_PesquisaGlobal2 with an initial ordering column, a ROWID column carried
// but never shown or offered, the search button in the tool bar (enabled while there is a value)
// and a search that finds exactly one row accepting it at once.
#include "korva/lookup/pesquisa_predicado.h"

class QAction;
class QMenu;
class QToolButton;

namespace korva::platform {
class Panel;
}

namespace korva::lookup {

class TGradeConsulta;

class TF_PesquisaGlobal5 : public TF_PesquisaPredicado {
    Q_OBJECT

public:
    QToolButton* B_Localiza = nullptr;
    platform::Panel* Panel1 = nullptr;
    TGradeConsulta* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

    // As TF_PesquisaGlobal2::Open, plus the column to order by at first (none when empty).
    engine::Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                       pgStyle Style, const QString& OrderField);

    virtual void B_LocalizaClick();
    virtual void DBGrid1TitleClick(int coluna);
    virtual void Word_SearchChange();
    virtual void Word_SearchKeyDown(platform::VirtualKey& key, Qt::KeyboardModifiers shift);
    virtual void QueryAfterOpen();

protected:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);
    void FormShow() override;

private:
    QAction* acaoLocaliza_ = nullptr;  // B_Localiza's place in the tool bar
};

}  // namespace korva::lookup
