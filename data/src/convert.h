#pragma once
// Conversions between server values and the client's types.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "korva/data/query.h"
#include "korva/engine/value.h"

namespace korva::data {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double value);

// The whole text (blanks around it allowed) as a number; nullopt when it is not one.
std::optional<double> parseNumber(std::string_view text);

// Up to 15 significant digits, "." as decimal separator, no exponent below 1e15.
std::string formatFloat(double value);

// "dd/mm/yyyy", followed by " hh:nn:ss" when the time of day is not midnight.
std::string formatDateTime(double days);
// "dd/mm/yyyy[ hh:nn[:ss]]" or "yyyy-mm-dd[ hh:nn:ss]".
std::optional<double> parseDateTime(std::string_view text);

std::string valueAsString(const engine::Value& value);
double valueAsFloat(const engine::Value& value);
int64_t valueAsLargeInt(const engine::Value& value);
int32_t valueAsInteger(const engine::Value& value);
double valueAsDateTime(const engine::Value& value);

// A value converted to a declared type (ftUnknown keeps it as it is).
engine::Value convertTo(const engine::Value& value, TFieldType type);

TFieldType fieldTypeOf(engine::SqlType type);

// ASCII case-insensitive equality, as names are compared.
bool sameName(std::string_view a, std::string_view b);

}  // namespace korva::data
