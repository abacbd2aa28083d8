/*
 * Reads and writes a query's field through current(), which refuses a closed query or a column the
 * open result lacks and then asks the query for the current row's value. A null pointer from the
 * query means no current row, and every reading then gives the empty value of its kind. Setters
 * convert the value to the field's data type, write it into the query's edit slot and raise
 * OnDataChange with this field.
 */
#include "convert.h"
#include "korva/data/error.h"
#include "korva/data/query.h"

namespace korva::data {

const engine::Value* TField::current() const {
    query_->checkActive();
    if (index_ < 0) {
        throw ClientError(query_->describe() + "Field '" + name_ + "' not found");
    }
    return query_->currentValue(index_);
}

bool TField::IsNull() const {
    const engine::Value* value = current();
    // With no current row the field counts as null.
    return !value || value->isNull();
}

std::string TField::AsString() const {
    const engine::Value* value = current();
    return value ? valueAsString(*value) : std::string();
}

double TField::AsFloat() const {
    const engine::Value* value = current();
    return value ? valueAsFloat(*value) : 0.0;
}

int32_t TField::AsInteger() const {
    const engine::Value* value = current();
    return value ? valueAsInteger(*value) : 0;
}

int64_t TField::AsLargeInt() const {
    const engine::Value* value = current();
    return value ? valueAsLargeInt(*value) : 0;
}

double TField::AsDateTime() const {
    const engine::Value* value = current();
    return value ? valueAsDateTime(*value) : 0.0;
}

engine::Value TField::AsVariant() const {
    const engine::Value* value = current();
    return value ? *value : engine::Value();
}

void TField::store(engine::Value value) {
    current();  // refuses a closed query or a column the result no longer has
    engine::Value& slot = query_->editValue(index_);
    // The conversion runs before the assignment, so one that throws leaves the slot as it was;
    // e.g. 2.5 set on an ftInteger field stores 2.
    slot = convertTo(value, dataType_);
    query_->OnDataChange(*query_, this);
}

void TField::SetAsString(const std::string& value) {
    store(engine::Value(value));
}

void TField::SetAsFloat(double value) {
    store(engine::Value(value));
}

void TField::SetAsInteger(int64_t value) {
    store(engine::Value(value));
}

void TField::SetAsDateTime(double days) {
    // On an ftString field a day count is stored as text such as "07/03/2024".
    store(engine::Value(engine::Date{days}));
}

void TField::SetAsVariant(const engine::Value& value) {
    store(value);
}

void TField::Clear() {
    // Null passes convertTo unchanged, so the field becomes null whatever its type.
    store(engine::Value());
}

}  // namespace korva::data
