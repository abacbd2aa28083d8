#pragma once
// The grid of the lookup dialogs: a table over a query whose rows are read from the server only as
// they are scrolled into view (a lookup over a million rows opens with its first rows), painted by
// the view (no widget per row). A check-box column can stand for a 0/1 column of the result; its
// edits go into the query's local copy of the row and never to the database.
#include <QAbstractTableModel>
#include <QTableView>
#include <cstdint>

#include "korva/data/query.h"

namespace korva::lookup {

// The text of a value as the dialogs show and return it: null "", dates dd/mm/yyyy.
QString textoValor(const engine::Value& valor);

class TModeloConsulta : public QAbstractTableModel {
    Q_OBJECT

public:
    // Rows read from the server per step while the view scrolls.
    static constexpr int kLinhasPorBusca = 64;

    explicit TModeloConsulta(data::TQuery& query, QObject* parent = nullptr);
    ~TModeloConsulta() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The column shown as a check box (ticked for "1"), or -1 for none.
    void definirColunaMarcacao(int coluna);
    int colunaMarcacao() const { return colunaMarcacao_; }

    QString texto(int linha, int coluna) const;
    QString nomeCampo(int coluna) const;
    // Tells the view that the values of every row it holds may have changed.
    void valoresMudaram();

private:
    void recomecar();

    data::TQuery& query_;
    int aoAbrir_ = 0;
    int aoFechar_ = 0;
    int linhas_ = 0;
    int colunas_ = 0;
    int colunaMarcacao_ = -1;
};

class TGradeConsulta : public QTableView {
    Q_OBJECT

public:
    explicit TGradeConsulta(data::TQuery& query, QWidget* parent = nullptr);
    ~TGradeConsulta() override;

    TModeloConsulta* modelo() const { return modelo_; }
    data::TQuery& consulta() const { return query_; }
    // The row the user is on (0 when the grid has rows but none is current), -1 when empty.
    int linhaAtual() const;
    // Whether each freshly opened result sizes the columns to their first rows (on by default).
    void definirAjusteAoConteudo(bool ligado) { ajusteAoConteudo_ = ligado; }
    // Keeps the current row on a column that is shown (after columns were hidden).
    void mostrarColunaAtual();
    // Places the query's current row on the grid's current row.
    void posicionarConsulta();

signals:
    // A click on the title of the column with this index.
    void tituloClicado(int coluna);

private:
    data::TQuery& query_;
    TModeloConsulta* modelo_;
    bool ajusteAoConteudo_ = true;
};

}  // namespace korva::lookup
