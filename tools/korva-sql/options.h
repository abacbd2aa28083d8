#pragma once
// The command line of korva-sql.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korva/engine/value.h"

namespace korva::sql {

enum class Format { Table, Tsv, Json };

struct Options {
    std::string database;
    std::vector<std::string> statements;                        // -e, in order
    std::vector<std::pair<std::string, engine::Value>> params;  // --param, --param-text
    Format format = Format::Table;
    bool translate = false;
    std::optional<std::string> user;  // --user: log in instead of opening as the owner
    bool help = false;
};

// Refuses a bad command line with std::invalid_argument carrying the reason.
Options parseOptions(const std::vector<std::string>& args);

// A --param value: a number when the whole text reads as one and keeps every digit as a number,
// else the text.
engine::Value parseParamValue(const std::string& text);

const char* usageText();

}  // namespace korva::sql
