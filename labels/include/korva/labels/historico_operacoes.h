#pragma once
// The repeating panel grid of a box's operation history: one 185-pixel panel per row of the
// history query, painted by a delegate (no widgets per row), rows fetched as the view needs them.
// The grid's current panel is the query's current row, so controls bound to the query follow it.
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "korva/data/query.h"

namespace korva::labels {

// The columns of a history row, as the delegate reads them.
enum class ColunaOperacao {
    Operacao,
    DataOperacao,
    Linha1,
    Linha2,
    Linha3,
    Linha4,
    Linha5,
    Linha6,
    Status,
    PesoOperacao,
    SequenciaOperacao,
};

class ModeloOperacoes : public QAbstractListModel {
    Q_OBJECT

public:
    // The role that gives a column's text: kPapelColuna + the column's number.
    static constexpr int kPapelColuna = Qt::UserRole + 1;

    explicit ModeloOperacoes(data::TQuery& query, QObject* parent = nullptr);
    ~ModeloOperacoes() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The text of one column of one row ("" for a column the result lacks).
    QString texto(int linha, ColunaOperacao coluna) const;

private:
    void recomecar();

    data::TQuery& query_;
    int aoAbrir_ = 0;
    int aoFechar_ = 0;
    int linhas_ = 0;
};

class DelegateOperacao : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kAlturaPainel = 185;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class GradeOperacoes : public QListView {
    Q_OBJECT

public:
    GradeOperacoes(data::TQuery& query, QWidget* parent = nullptr);
    ~GradeOperacoes() override;

    ModeloOperacoes* modelo() const { return modelo_; }

private:
    void linhaAtualMudou(const QModelIndex& atual);
    void aoRecomecar();

    data::TQuery& query_;
    ModeloOperacoes* modelo_;
    bool sincronizando_ = false;
};

}  // namespace korva::labels
