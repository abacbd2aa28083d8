/*
 * Scans SQL text for :name parameters, skipping quoted text and comments, and collects each name
 * once in order of first appearance. The scanner moves pos forward one construct at a time: quotes
 * and comments jump to their end, and a colon followed by a name character takes the whole run of
 * name characters.
 */
#include "sql_names.h"

#include "convert.h"

namespace korva::data {

namespace {

// Bytes of 0x80 and above count as name characters, so multibyte UTF-8 letters stay inside a name.
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

// Index just past a quoted text that starts at `pos` with `quote`; doubled quotes stay inside.
size_t skipQuoted(std::string_view sql, size_t pos, char quote) {
    // Steps past the opening quote. Unterminated text runs to the end of the SQL.
    ++pos;
    while (pos < sql.size()) {
        if (sql[pos] == quote) {
            if (pos + 1 < sql.size() && sql[pos + 1] == quote) {
                pos += 2;
                continue;
            }
            return pos + 1;
        }
        ++pos;
    }
    return pos;
}

size_t skipComment(std::string_view sql, size_t pos) {
    if (sql[pos] == '-') {
        const size_t end = sql.find('\n', pos);
        return end == std::string_view::npos ? sql.size() : end;
    }
    const size_t end = sql.find("*/", pos + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
}

void addName(std::vector<std::string>& names, std::string name) {
    for (const auto& known : names) {
        if (sameName(known, name)) {
            return;
        }
    }
    names.push_back(std::move(name));
}

}  // namespace

std::vector<std::string> parameterNames(std::string_view sql) {
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < sql.size()) {
        const char c = sql[pos];
        const char next = pos + 1 < sql.size() ? sql[pos + 1] : '\0';
        if (c == '\'' || c == '"') {
            pos = skipQuoted(sql, pos, c);
        } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
            pos = skipComment(sql, pos);
        } else if (c == ':' && isNameChar(next)) {
            size_t end = pos + 1;
            while (end < sql.size() && isNameChar(sql[end])) {
                ++end;
            }
            // Example: "a = :Id or b = :ID" yields only ["Id"].
            addName(names, std::string(sql.substr(pos + 1, end - pos - 1)));
            pos = end;
        } else {
            ++pos;
        }
    }
    return names;
}

}  // namespace korva::data
