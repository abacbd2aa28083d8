#pragma once
// A read-only data grid over a query: one row per result row, the columns the screen names with
// their centred headers and widths, each cell the field's text as a data-bound label shows it
// (dates dd/mm/yyyy, numbers through the field's display format). The grid follows the query:
// it refills when the query opens and empties when it closes.
#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <string>
#include <vector>

#include "korva/data/query.h"

namespace korva::labels {

struct ColunaGrade {
    QString nome;       // the column's component name
    QString cabecalho;  // its header
    std::string campo;  // the field it shows
    int largura = 0;    // its width in pixels
};

class ModeloGrade : public QAbstractTableModel {
    Q_OBJECT

public:
    ModeloGrade(data::TQuery& query, std::vector<ColunaGrade> colunas, QObject* parent = nullptr);
    ~ModeloGrade() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<ColunaGrade>& colunas() const { return colunas_; }
    // The text of a cell as the grid shows it.
    QString texto(int linha, int coluna) const;

private:
    void recomecar();

    data::TQuery& query_;
    std::vector<ColunaGrade> colunas_;
    int aoAbrir_ = 0;
    int aoFechar_ = 0;
    int linhas_ = 0;
};

class GradeDados : public QTableView {
    Q_OBJECT

public:
    GradeDados(data::TQuery& query, std::vector<ColunaGrade> colunas, QWidget* parent = nullptr);

    ModeloGrade* modelo() const { return modelo_; }

protected:
    // Esc belongs to the screen (it closes it), also while the grid has the focus.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ModeloGrade* modelo_;
};

}  // namespace korva::labels
