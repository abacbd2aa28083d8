/*
 * Formats query fields and result values as display text, and binds one field of a query to a
 * display callback. A VinculoCampo subscribes to the query's open, close and scroll events; on
 * each it looks the field up by name and passes its text on, or an empty string when the query is
 * inactive or lacks the field. The destructor removes the same three handlers by the ids kept at
 * subscription.
 */
#include "korva/labels/campo_vinculado.h"

#include <QLabel>

#include "korva/platform/formats.h"

namespace korva::labels {

namespace {

bool ehData(data::TFieldType tipo) {
    return tipo == data::TFieldType::ftDate || tipo == data::TFieldType::ftDateTime;
}

bool ehNumero(data::TFieldType tipo) {
    switch (tipo) {
        case data::TFieldType::ftSmallint:
        case data::TFieldType::ftInteger:
        case data::TFieldType::ftLargeint:
        case data::TFieldType::ftFloat:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString textoExibido(const data::TField& campo) {
    // A field with a negative index shows as empty, like a null one.
    if (campo.Index() < 0 || campo.IsNull()) {
        return {};
    }
    if (ehData(campo.DataType())) {
        return platform::formatDateTime(campo.AsDateTime());
    }
    // A number without a display format falls through to AsString below.
    if (ehNumero(campo.DataType()) && !campo.DisplayFormat.empty()) {
        return platform::formatFloat(QString::fromStdString(campo.DisplayFormat), campo.AsFloat());
    }
    return QString::fromStdString(campo.AsString());
}

QString textoValor(const engine::Value& valor) {
    if (valor.isNull()) {
        return {};
    }
    if (valor.isDate()) {
        return platform::formatDateTime(valor.date().days);
    }
    return QString::fromStdString(valor.toText());
}

VinculoCampo::VinculoCampo(data::TQuery& query, std::string campo, Exibir exibir)
    : query_(query), campo_(std::move(campo)), exibir_(std::move(exibir)) {
    aoAbrir_ = query_.AfterOpen.add([this](data::TQuery&) { atualizar(); });
    aoFechar_ = query_.AfterClose.add([this](data::TQuery&) { atualizar(); });
    aoMover_ = query_.AfterScroll.add([this](data::TQuery&) { atualizar(); });
    // Run once here so the target shows the query's current state before any event fires.
    atualizar();
}

VinculoCampo::VinculoCampo(data::TQuery& query, std::string campo, QLabel* label)
    : VinculoCampo(query, std::move(campo), [alvo = QPointer<QLabel>(label)](const QString& texto) {
          if (alvo) {
              alvo->setText(texto);
          }
      }) {}

VinculoCampo::~VinculoCampo() {
    query_.AfterOpen.remove(aoAbrir_);
    query_.AfterClose.remove(aoFechar_);
    query_.AfterScroll.remove(aoMover_);
}

void VinculoCampo::atualizar() {
    data::TField* campo = query_.Active() ? query_.FindField(campo_) : nullptr;
    exibir_(campo ? textoExibido(*campo) : QString());
}

}  // namespace korva::labels
