#pragma once
// TF_PesquisaGlobal5Report: the lookup for a report's filters. The caller fills parametrosPesquisa
// and gets back a list of texts: the ticked rows' result column (multi-selection) or every column of
// the picked row. An optional filter shows active rows, inactive rows or both. parametrosPesquisa is
// back at its defaults after every Open, whatever happened.
#include <QColor>
#include <QStringList>
#include <optional>

#include "korva/lookup/pesquisa_predicado.h"

class QAction;
class QCheckBox;
class QMenu;
class QToolButton;

namespace korva::platform {
class Panel;
}

namespace korva::lookup {

class TGradeConsulta;

struct TParametrosPesquisa {
    QString Sql;
    int ResultField = 1;      // with multi-selection: the returned column, from 0 over all columns
    int DefaultField = 2;     // 1-based, in the offered field list
    int DefaultOperator = 3;  // 1-based, in the operator list ("Contendo")
    QString nomeCampoAtivo;   // the active-flag column (1 active, 0 inactive)
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

// The colours a cell is drawn with.
struct TCoresCelula {
    QColor texto;
    QColor fundo;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaPredicado {
    Q_OBJECT

public:
    inline static const QColor kFundoSelecionado{10, 36, 106};
    inline static const QString kMensagemSemSituacao =
        QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !");

    TParametrosPesquisa parametrosPesquisa;

    QToolButton* B_Localiza = nullptr;
    platform::Panel* Panel1 = nullptr;
    platform::Panel* Panel3 = nullptr;
    platform::Panel* Panel4 = nullptr;
    platform::Panel* Panel5 = nullptr;
    platform::Panel* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    TGradeConsulta* cxGrid1 = nullptr;
    platform::Panel* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

    // The list of the pick, or nothing on cancel or failure (shown to nobody).
    std::optional<QStringList> Open();

    void LimpaParametros();
    void MontaConsulta();

    virtual void B_LocalizaClick();
    virtual void Word_SearchChange();
    virtual void Word_SearchKeyDown(platform::VirtualKey& key, Qt::KeyboardModifiers shift);
    virtual void chkAtivosClick();
    virtual void chkInativosClick();
    virtual void cxGrid1DBTableView1DblClick();
    virtual void b_SelecionarTodosClick();
    virtual void b_DesmarcarTodosClick();
    virtual void b_InverterSelecaoClick();
    // The colours of a cell of a row, selected in the grid or not.
    TCoresCelula cxGrid1DBTableView1CustomDrawCell(int linha, bool selecionada) const;

    // The active filter is in use in the current Open.
    bool filtroAtivo() const { return !campoAtivo_.isEmpty(); }

protected:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);
    void onCreate() override;
    void FormShow() override;
    bool onCloseQuery() override;

private:
    enum class TMarcacao { Marcar, Desmarcar, Inverter };
    void marcarTodas(TMarcacao marcacao);
    // Shows the first `visiveis` columns and sizes them; done again each time the query opens.
    void aplicarColunas();
    QStringList montarLista(bool multipla, int resultField);

    QAction* acaoLocaliza_ = nullptr;
    QString campoAtivo_;     // nomeCampoAtivo of the Open running
    int colunaAtivo_ = -1;   // its position in the result
    bool multipla_ = false;  // multi-selection in the Open running
    int colunasVisiveis_ = 0;
};

}  // namespace korva::lookup
