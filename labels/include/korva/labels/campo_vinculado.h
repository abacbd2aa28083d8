#pragma once
// A control that shows one field of a query's current row and follows the query: it refreshes
// when the query opens, closes or moves to another row, and shows nothing while it is closed.
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "korva/data/query.h"
#include "korva/engine/value.h"

class QLabel;

namespace korva::labels {

// The text a field shows: empty for null; dates "dd/mm/yyyy", with " hh:mm:ss" when there is a
// time of day; numbers through the field's display format (workstation separators) when it has
// one; anything else as the field reads.
QString textoExibido(const data::TField& campo);

// A value of a result as a control shows it, without a field (dates as above, numbers as the
// server prints them).
QString textoValor(const engine::Value& valor);

class VinculoCampo {
public:
    using Exibir = std::function<void(const QString& texto)>;

    VinculoCampo(data::TQuery& query, std::string campo, Exibir exibir);
    // Shows the field in a label (nothing happens once the label is gone).
    VinculoCampo(data::TQuery& query, std::string campo, QLabel* label);
    ~VinculoCampo();
    VinculoCampo(const VinculoCampo&) = delete;
    VinculoCampo& operator=(const VinculoCampo&) = delete;

    const std::string& campo() const { return campo_; }
    // Shows the current row's value now.
    void atualizar();

private:
    data::TQuery& query_;
    std::string campo_;
    Exibir exibir_;
    int aoAbrir_ = 0;
    int aoFechar_ = 0;
    int aoMover_ = 0;
};

}  // namespace korva::labels
