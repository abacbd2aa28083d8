/*
 * Shows an open query as a read-only table where one row is selected at a time. ModeloGrade turns
 * the query's rows and a list of named columns into a Qt table model, and GradeDados is the view
 * that owns that model and sets the column widths. The model resets itself on each AfterOpen and
 * AfterClose of the query and reads cells by row index on demand. It unregisters both handlers in
 * its destructor, so the query must outlive it. Escape is left unhandled so the form around the
 * grid receives it.
 */
#include "korva/labels/grade_dados.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "korva/labels/campo_vinculado.h"
#include "korva/platform/formats.h"

namespace korva::labels {

ModeloGrade::ModeloGrade(data::TQuery& query, std::vector<ColunaGrade> colunas, QObject* parent)
    : QAbstractTableModel(parent), query_(query), colunas_(std::move(colunas)) {
    // The handles returned by add are kept so the destructor removes exactly these two handlers.
    aoAbrir_ = query_.AfterOpen.add([this](data::TQuery&) { recomecar(); });
    aoFechar_ = query_.AfterClose.add([this](data::TQuery&) { recomecar(); });
    recomecar();
}

ModeloGrade::~ModeloGrade() {
    query_.AfterOpen.remove(aoAbrir_);
    query_.AfterClose.remove(aoFechar_);
}

void ModeloGrade::recomecar() {
    beginResetModel();
    // The screens' grids hold a box's few rows: all of them are read at once.
    linhas_ = query_.Active() && !query_.IsEmpty() ? static_cast<int>(query_.RecordCount()) : 0;
    endResetModel();
}

int ModeloGrade::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : linhas_;
}

int ModeloGrade::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(colunas_.size());
}

QString ModeloGrade::texto(int linha, int coluna) const {
    // Out-of-range rows or columns, including rows asked for after a close shrank linhas_ to 0,
    // give an empty cell.
    if (linha < 0 || linha >= linhas_ || coluna < 0 || coluna >= static_cast<int>(colunas_.size())) {
        return {};
    }
    data::TField* campo = query_.FindField(colunas_[coluna].campo);
    // A column whose field the query lacks shows as empty rather than failing.
    if (!campo || campo->Index() < 0) {
        return {};
    }
    const engine::Value& valor = query_.ValueAt(linha, campo->Index());
    // Only non-null numbers whose field has a DisplayFormat use it; nulls, text and unformatted
    // numbers go through textoValor.
    if (!valor.isNull() && valor.isNumber() && !campo->DisplayFormat.empty()) {
        return platform::formatFloat(QString::fromStdString(campo->DisplayFormat), valor.toDouble());
    }
    return textoValor(valor);
}

QVariant ModeloGrade::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return texto(index.row(), index.column());
    }
    return {};
}

QVariant ModeloGrade::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and unknown sections fall back to the base class, which gives Qt's default
    // numbering.
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(colunas_.size())) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return colunas_[section].cabecalho;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return {};
}

GradeDados::GradeDados(data::TQuery& query, std::vector<ColunaGrade> colunas, QWidget* parent)
    : QTableView(parent), modelo_(new ModeloGrade(query, std::move(colunas), this)) {
    setModel(modelo_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The columns keep their widths and the last one takes what is left of the grid's width.
    horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < static_cast<int>(modelo_->colunas().size()); ++i) {
        setColumnWidth(i, modelo_->colunas()[i].largura);
    }
}

// Ignoring the ShortcutOverride keeps the view from claiming Escape as a key it handles.
// keyPressEvent below ignores the press as well, so the key propagates to the parent form.
bool GradeDados::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->ignore();
        return false;
    }
    return QTableView::event(event);
}

void GradeDados::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace korva::labels
