#include "korva/labels/historico_operacoes.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <algorithm>
#include <array>

#include "korva/labels/campo_vinculado.h"
#include "korva/platform/guard.h"

namespace korva::labels {

namespace {

constexpr std::array<const char*, 11> kNomesColunas = {
    "OPERACAO",
    "DATA_OPERACAO",
    "LINHA_1",
    "LINHA_2",
    "LINHA_3",
    "LINHA_4",
    "LINHA_5",
    "LINHA_6",
    "STATUS",
    "PESO_OPERACAO",
    "SEQUENCIA_OPERACAO",
};

// Rows read from the server per step while the view scrolls.
constexpr int kLinhasPorBusca = 32;

const QColor kBarraCinza(174, 174, 174);
const QColor kCaixaNumero(111, 111, 111);
const QColor kFundoPainel(240, 240, 240);

QFont fonte(int pixels, bool negrito) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

}  // namespace

ModeloOperacoes::ModeloOperacoes(data::TQuery& query, QObject* parent)
    : QAbstractListModel(parent), query_(query) {
    aoAbrir_ = query_.AfterOpen.add([this](data::TQuery&) { recomecar(); });
    aoFechar_ = query_.AfterClose.add([this](data::TQuery&) { recomecar(); });
    recomecar();
}

ModeloOperacoes::~ModeloOperacoes() {
    query_.AfterOpen.remove(aoAbrir_);
    query_.AfterClose.remove(aoFechar_);
}

void ModeloOperacoes::recomecar() {
    beginResetModel();
    linhas_ = query_.Active() && !query_.IsEmpty() ? static_cast<int>(query_.FetchedCount()) : 0;
    endResetModel();
}

int ModeloOperacoes::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : linhas_;
}

bool ModeloOperacoes::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && query_.Active() && !query_.AllFetched();
}

void ModeloOperacoes::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    int64_t novas = 0;
    platform::guard([&] { novas = query_.FetchMore(kLinhasPorBusca); });
    const int total = static_cast<int>(query_.FetchedCount());
    if (novas <= 0 || total <= linhas_) {
        return;
    }
    beginInsertRows({}, linhas_, total - 1);
    linhas_ = total;
    endInsertRows();
}

QString ModeloOperacoes::texto(int linha, ColunaOperacao coluna) const {
    if (linha < 0 || linha >= linhas_ || !query_.Active()) {
        return {};
    }
    data::TField* campo = query_.FindField(kNomesColunas[static_cast<std::size_t>(coluna)]);
    if (!campo || campo->Index() < 0) {
        return {};
    }
    return textoValor(query_.ValueAt(linha, campo->Index()));
}

QVariant ModeloOperacoes::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return texto(index.row(), ColunaOperacao::Operacao);
    }
    const int coluna = role - kPapelColuna;
    if (coluna >= 0 && coluna < static_cast<int>(kNomesColunas.size())) {
        return texto(index.row(), static_cast<ColunaOperacao>(coluna));
    }
    return {};
}

namespace {

// A row as wide as the view shows, less its vertical scroll bar once rows overflow: a panel is
// never cut on the right (its weight) nor needs a horizontal scroll bar. The view lays its rows
// out again a moment after the scroll bar comes; until then the row is painted that wide.
QRect dentroDaVista(const QStyleOptionViewItem& option) {
    QRect linha = option.rect;
    if (const auto* vista = qobject_cast<const QAbstractScrollArea*>(option.widget)) {
        linha.setRight(std::min(linha.right(), vista->viewport()->width() - 1));
    }
    return linha;
}

}  // namespace

QSize DelegateOperacao::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {dentroDaVista(option).width(), kAlturaPainel};
}

void DelegateOperacao::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    auto coluna = [&index](ColunaOperacao c) {
        return index.data(ModeloOperacoes::kPapelColuna + static_cast<int>(c)).toString();
    };
    const QRect linha = dentroDaVista(option);
    const QRect painel = linha.adjusted(2, 2, -2, -3);
    const bool atual = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;

    painter->save();
    painter->fillRect(linha, option.palette.color(QPalette::Base));
    painter->fillRect(painel, kFundoPainel);
    painter->setPen(atual ? QColor(0, 102, 151) : QColor(160, 160, 160));
    painter->drawRect(painel.adjusted(0, 0, -1, -1));

    // The top bar: number box, date, operation and the weight on the right.
    const QRect barra(painel.left() + 1, painel.top() + 1, painel.width() - 2, 24);
    painter->fillRect(barra, kBarraCinza);
    const QRect caixaNumero(barra.left() + 3, barra.top() + 2, 42, barra.height() - 4);
    painter->fillRect(caixaNumero, kCaixaNumero);
    painter->setPen(Qt::white);
    painter->setFont(fonte(16, true));
    painter->drawText(caixaNumero, Qt::AlignCenter, coluna(ColunaOperacao::SequenciaOperacao));
    painter->setFont(fonte(13, true));
    const QRect textoBarra = barra.adjusted(caixaNumero.width() + 12, 0, -8, 0);
    const QString data = coluna(ColunaOperacao::DataOperacao);
    painter->drawText(textoBarra, Qt::AlignLeft | Qt::AlignVCenter, data);
    // The operation follows the date with a gap, whatever the font makes of the date's width.
    const int inicioOperacao =
        painter->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 18;
    painter->drawText(textoBarra.adjusted(inicioOperacao, 0, -110, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      coluna(ColunaOperacao::Operacao));
    painter->drawText(textoBarra, Qt::AlignRight | Qt::AlignVCenter, coluna(ColunaOperacao::PesoOperacao));

    // The detail lines: 1 and 4 side by side, then 2, 3, 5, and 6 over two wrapped rows.
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(fonte(12, false));
    const int esquerda = painel.left() + 10;
    const int largura = painel.width() - 20;
    const int alturaLinha = 21;
    int topo = barra.bottom() + 6;
    const QRect primeira(esquerda, topo, largura, alturaLinha);
    painter->drawText(primeira.adjusted(0, 0, -largura / 2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      coluna(ColunaOperacao::Linha1));
    painter->drawText(primeira.adjusted(largura / 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      coluna(ColunaOperacao::Linha4));
    for (ColunaOperacao c : {ColunaOperacao::Linha2, ColunaOperacao::Linha3, ColunaOperacao::Linha5}) {
        topo += alturaLinha;
        painter->drawText(QRect(esquerda, topo, largura, alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
                          coluna(c));
    }
    topo += alturaLinha;
    painter->drawText(QRect(esquerda, topo, largura, alturaLinha * 2),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, coluna(ColunaOperacao::Linha6));
    painter->restore();
}

GradeOperacoes::GradeOperacoes(data::TQuery& query, QWidget* parent)
    : QListView(parent), query_(query), modelo_(new ModeloOperacoes(query, this)) {
    setModel(modelo_);
    setItemDelegate(new DelegateOperacao(this));
    // Rows take the view's width again when it changes (the vertical scroll bar coming or going);
    // a row's size is known without measuring its text, so no size is kept for all rows.
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& atual) { linhaAtualMudou(atual); });
    connect(modelo_, &QAbstractItemModel::modelReset, this, [this] { aoRecomecar(); });
}

GradeOperacoes::~GradeOperacoes() {
    // The model follows the query: it must go before the query does.
    setModel(nullptr);
    delete modelo_;
}

void GradeOperacoes::aoRecomecar() {
    if (modelo_->rowCount() == 0) {
        return;
    }
    // A freshly opened history starts on its first row, as the query does.
    sincronizando_ = true;
    setCurrentIndex(modelo_->index(0));
    sincronizando_ = false;
}

void GradeOperacoes::linhaAtualMudou(const QModelIndex& atual) {
    if (sincronizando_ || !atual.isValid() || !query_.Active()) {
        return;
    }
    platform::guard([&] { query_.SetRecNo(atual.row() + 1); });
}

}  // namespace korva::labels
