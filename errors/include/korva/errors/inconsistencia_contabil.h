#pragma once
// The accounting inconsistency report: the rows the database recorded in
// KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO, in a grid with a row count, printable as a list report
// headed by the company's name and the period.
//
// Only the exception translator opens it (erro.h), through the application's form factory, for
// one accounting failure; it never writes to the database.
#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <memory>

#include "korva/data/query.h"
#include "korva/forms/base_forms.h"
#include "korva/platform/report.h"

class QLabel;
class QPagedPaintDevice;
class QTableView;
class QToolButton;

namespace korva::errors {

// The grid's columns, left to right.
enum class ColunaInconsistencia { Empresa, Data, Chave, Especie, Documento, Descricao };

// The table view's data: the rows of the query as the grid shows them.
class ModeloInconsistencias : public QAbstractTableModel {
    Q_OBJECT

public:
    ModeloInconsistencias(data::TQuery& query, QObject* parent = nullptr);
    ~ModeloInconsistencias() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void recomecar();

    data::TQuery& query_;
    int linhas_ = 0;
    int aoAbrir_ = 0;
    int aoFechar_ = 0;
};

class TF_ProcessarContabilizacaoInconsistencia : public forms::TF_Single_Form5 {
    Q_OBJECT

public:
    QWidget* ToolButton1 = nullptr;  // divider
    QToolButton* B_Imprime = nullptr;
    QTableView* cxGrid1 = nullptr;
    QLabel* cxGrid1Rodape = nullptr;  // the footer's row count, under "Empresa"

    std::unique_ptr<data::TQuery> Q_Inconsistencia;
    std::unique_ptr<ModeloInconsistencias> DS_Inconsistencia;
    platform::BandedReport Relatorio;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate() override;
    void FormShow() override;
    // Prints the report through the system's print dialog.
    virtual void B_ImprimeClick();
    // The report's before-print event: the header takes the company and the period.
    void RelatorioBeforePrint();

    // Prints the report on a device (a printer or a PDF file); returns the number of pages.
    int imprimirRelatorio(QPagedPaintDevice& dispositivo);

protected:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);

private:
    void atualizarRodape();
};

// The application's form variable: set while the translator's report exists.
extern QPointer<TF_ProcessarContabilizacaoInconsistencia> F_ProcessarContabilizacaoInconsistencia;

// The report's layout: A4 portrait, its bands, fonts and positions.
platform::BandedReport relatorioInconsistencias();

}  // namespace korva::errors
