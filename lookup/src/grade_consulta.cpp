/*
 * Backs the lookup grid with a table model that reads cells straight from the query by row and
 * column as the view paints them. The model recounts its rows and columns each time the query
 * opens or closes. The view then pulls further rows through canFetchMore and fetchMore, in steps
 * of kLinhasPorBusca. The marked column is shown only as a check box, and its edits go through the
 * query's Edit and Post on that row. TGradeConsulta owns the model, selects whole rows, and moves
 * the query's current record to the grid's row when asked.
 */
#include "korva/lookup/grade_consulta.h"

#include <QHeaderView>

#include "korva/data/error.h"
#include "korva/platform/formats.h"
#include "korva/platform/guard.h"

namespace korva::lookup {

// Null is tested before the date case, so a null date gives the empty text. Dates are formatted
// from their day count. Any other value gives its own text.
QString textoValor(const engine::Value& valor) {
    if (valor.isNull()) {
        return {};
    }
    if (valor.isDate()) {
        return platform::formatDateTime(valor.date().days);
    }
    return QString::fromStdString(valor.toText());
}

TModeloConsulta::TModeloConsulta(data::TQuery& query, QObject* parent)
    : QAbstractTableModel(parent), query_(query) {
    // The handles from add are kept so that the destructor removes exactly these two handlers. A
    // query that outlives the model would otherwise call recomecar on a freed object.
    aoAbrir_ = query_.AfterOpen.add([this](data::TQuery&) { recomecar(); });
    aoFechar_ = query_.AfterClose.add([this](data::TQuery&) { recomecar(); });
    recomecar();
}

TModeloConsulta::~TModeloConsulta() {
    query_.AfterOpen.remove(aoAbrir_);
    query_.AfterClose.remove(aoFechar_);
}

void TModeloConsulta::recomecar() {
    beginResetModel();
    const bool aberta = query_.Active();
    // The first screenful comes with the result; the rest as the view scrolls.
    if (aberta && !query_.AllFetched() && query_.FetchedCount() < kLinhasPorBusca) {
        // Only the shortfall is asked for: with 10 rows read it asks for 54 more. The fetch runs
        // under platform::guard, and the counts below use whatever FetchedCount reports
        // afterwards.
        platform::guard([&] { query_.FetchMore(kLinhasPorBusca - query_.FetchedCount()); });
    }
    // An open but empty result shows no rows but keeps its columns, so the titles stay on screen.
    linhas_ = aberta && !query_.IsEmpty() ? static_cast<int>(query_.FetchedCount()) : 0;
    colunas_ = aberta ? query_.FieldCount() : 0;
    endResetModel();
}

int TModeloConsulta::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : linhas_;
}

int TModeloConsulta::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : colunas_;
}

bool TModeloConsulta::canFetchMore(const QModelIndex& parent) const {
    // More rows can come from two places: rows already read but not yet shown (linhas_ below
    // FetchedCount), or the server while AllFetched is false.
    return !parent.isValid() && query_.Active() && (linhas_ < query_.FetchedCount() || !query_.AllFetched());
}

void TModeloConsulta::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    // Rows a walk over the result has already read are shown first; then the server is asked.
    if (linhas_ >= query_.FetchedCount()) {
        platform::guard([&] { query_.FetchMore(kLinhasPorBusca); });
    }
    // At most kLinhasPorBusca rows are added per call, capped by what has been read. With linhas_
    // 64 and 200 rows read, total is 128 and no server call is made. With 128 shown, 128 read and
    // 30 more returned, total is 158. If the server returns nothing, total equals linhas_ and no
    // rows are inserted.
    const int total =
        static_cast<int>(std::min<int64_t>(query_.FetchedCount(), int64_t{linhas_} + kLinhasPorBusca));
    if (total <= linhas_) {
        return;
    }
    beginInsertRows({}, linhas_, total - 1);
    linhas_ = total;
    endInsertRows();
}

QString TModeloConsulta::texto(int linha, int coluna) const {
    // A cell that is out of range, or a closed query, gives the empty text instead of reaching
    // ValueAt.
    if (linha < 0 || linha >= linhas_ || coluna < 0 || coluna >= colunas_ || !query_.Active()) {
        return {};
    }
    return textoValor(query_.ValueAt(linha, coluna));
}

QString TModeloConsulta::nomeCampo(int coluna) const {
    if (coluna < 0 || coluna >= colunas_ || !query_.Active()) {
        return {};
    }
    return QString::fromStdString(query_.FieldNames()[static_cast<size_t>(coluna)]);
}

QVariant TModeloConsulta::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    // Only the text "1" ticks the box; "0", null and anything else leave it unticked.
    if (index.column() == colunaMarcacao_) {
        if (role == Qt::CheckStateRole) {
            return texto(index.row(), index.column()) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
        }
        return {};  // the box alone, no text beside it
    }
    if (role == Qt::DisplayRole) {
        return texto(index.row(), index.column());
    }
    return {};
}

bool TModeloConsulta::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != colunaMarcacao_ || role != Qt::CheckStateRole) {
        return false;
    }
    bool feito = false;
    platform::guard([&] {
        // SetRecNo counts from 1, hence row + 1. If any step throws, feito stays false, so no
        // dataChanged is sent and false is returned.
        query_.SetRecNo(index.row() + 1);
        query_.Edit();
        query_.Fields(index.column()).SetAsInteger(value.toInt() == Qt::Checked ? 1 : 0);
        query_.Post();
        feito = true;
    });
    if (feito) {
        emit dataChanged(index, index, {Qt::CheckStateRole});
    }
    return feito;
}

Qt::ItemFlags TModeloConsulta::flags(const QModelIndex& index) const {
    Qt::ItemFlags resultado = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == colunaMarcacao_) {
        resultado |= Qt::ItemIsUserCheckable;
    }
    return resultado;
}

QVariant TModeloConsulta::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Vertical) {
        return QString();  // the row indicator carries no number
    }
    return section == colunaMarcacao_ ? QString() : nomeCampo(section);
}

void TModeloConsulta::definirColunaMarcacao(int coluna) {
    // A reset is used because the flags and header text of two columns change at once.
    beginResetModel();
    colunaMarcacao_ = coluna;
    endResetModel();
}

void TModeloConsulta::valoresMudaram() {
    // An empty model is skipped because index(-1, -1) would be invalid.
    if (linhas_ > 0 && colunas_ > 0) {
        emit dataChanged(index(0, 0), index(linhas_ - 1, colunas_ - 1));
    }
}

TGradeConsulta::TGradeConsulta(data::TQuery& query, QWidget* parent)
    : QTableView(parent), query_(query), modelo_(new TModeloConsulta(query, this)) {
    setModel(modelo_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    QFont titulos = horizontalHeader()->font();
    titulos.setBold(true);
    horizontalHeader()->setFont(titulos);
    // A title click reaches listeners as tituloClicado with the column's model index.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TGradeConsulta::tituloClicado);
    // A freshly opened result starts on its first row, as the query does.
    connect(modelo_, &QAbstractItemModel::modelReset, this, [this] {
        if (ajusteAoConteudo_) {
            resizeColumnsToContents();
        }
        // An empty result gets no current index, which makes linhaAtual report -1.
        if (modelo_->rowCount() > 0) {
            setCurrentIndex(modelo_->index(0, 0));
        }
    });
}

TGradeConsulta::~TGradeConsulta() {
    // The model follows the query: it must go before the query does.
    setModel(nullptr);
    delete modelo_;
}

int TGradeConsulta::linhaAtual() const {
    if (modelo_->rowCount() == 0) {
        return -1;
    }
    const QModelIndex atual = currentIndex();
    // With rows present but no current index, row 0 is reported, so posicionarConsulta moves the
    // query to its first record.
    return atual.isValid() ? atual.row() : 0;
}

void TGradeConsulta::mostrarColunaAtual() {
    const QModelIndex atual = currentIndex();
    if (!atual.isValid() || !isColumnHidden(atual.column())) {
        return;
    }
    // Chooses the leftmost shown column on the same row. If every column is hidden, the current
    // index stays where it was.
    for (int coluna = 0; coluna < modelo_->columnCount(); ++coluna) {
        if (!isColumnHidden(coluna)) {
            setCurrentIndex(modelo_->index(atual.row(), coluna));
            return;
        }
    }
}

void TGradeConsulta::posicionarConsulta() {
    const int linha = linhaAtual();
    if (linha >= 0 && query_.Active()) {
        // Record numbers count from 1.
        query_.SetRecNo(linha + 1);
    }
}

}  // namespace korva::lookup
