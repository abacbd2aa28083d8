#pragma once
// Writes result sets in the three output formats.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "korva/engine/connection.h"
#include "options.h"

namespace korva::sql {

class Printer {
public:
    virtual ~Printer() = default;
    // Reads the cursor to its end and writes it.
    virtual void printResult(engine::Cursor& cursor) = 0;
    // A statement that returned no rows; `changed` rows for DML, else nullopt.
    virtual void printDone(std::optional<int64_t> changed) = 0;
};

std::unique_ptr<Printer> makePrinter(Format format, std::ostream& out);

// Shared by the formats: dates "YYYY-MM-DD HH:MM:SS", numbers in their shortest exact form.
std::string plainText(const engine::Value& value);
std::string jsonString(const std::string& text);
std::string jsonValue(const engine::Value& value);
std::string tsvField(const std::string& text);

}  // namespace korva::sql
