/*
 * Holds one query parameter. Each typed setter stores the value, records its field type and marks
 * the parameter bound. Value() converts the stored value to the recorded type on every read, so
 * the As... getters always see the converted form.
 */
#include "convert.h"
#include "korva/data/query.h"

namespace korva::data {

void TParam::SetAsString(const std::string& value) {
    dataType_ = TFieldType::ftString;
    value_ = engine::Value(value);
    bound_ = true;
}

void TParam::SetAsFloat(double value) {
    dataType_ = TFieldType::ftFloat;
    value_ = engine::Value(value);
    bound_ = true;
}

void TParam::SetAsInteger(int64_t value) {
    dataType_ = TFieldType::ftInteger;
    value_ = engine::Value(value);
    bound_ = true;
}

void TParam::SetAsDateTime(double days) {
    dataType_ = TFieldType::ftDateTime;
    value_ = engine::Value(engine::Date{days});
    bound_ = true;
}

// Leaves dataType_ as it was, so Value() still converts a variant to the type of the last typed
// setter.
void TParam::SetAsVariant(engine::Value value) {
    value_ = std::move(value);
    bound_ = true;
}

// Resets to a default engine::Value but keeps bound_ true and the type, so boundParams still sends
// this parameter.
void TParam::Clear() {
    value_ = engine::Value();
    bound_ = true;
}

engine::Value TParam::Value() const {
    return convertTo(value_, dataType_);
}

std::string TParam::AsString() const {
    return valueAsString(Value());
}

double TParam::AsFloat() const {
    return valueAsFloat(Value());
}

int32_t TParam::AsInteger() const {
    return valueAsInteger(Value());
}

}  // namespace korva::data
