#pragma once
// Values between the client and the server, in the server's text format.
#include <optional>
#include <string>

#include "korva/engine/value.h"

namespace korva::server {

using Oid = unsigned int;

// A parameter as sent: its text (none for null) and its type. Text goes as "unknown", so that
// the server reads it as the type its place asks for ('5' against a number column is 5).
struct BoundValue {
    std::optional<std::string> text;
    Oid type = 0;
};
BoundValue bindValue(const engine::Value& value);

// A result value of the given column type.
engine::Value readValue(const char* text, Oid type);
engine::SqlType sqlTypeOf(Oid type);

}  // namespace korva::server
