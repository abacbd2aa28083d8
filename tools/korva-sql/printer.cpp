/*
 * Turns engine values into text and writes each statement's result through one of three printers
 * that makePrinter picks from the Format option. plainText gives the common text form, and
 * jsonString, jsonValue and tsvField add the escaping each format needs. A caller makes one
 * printer for a run and calls printResult for each statement that returns rows and printDone for
 * the others, so the table printer's note that something was already written carries across all
 * statements of the run.
 */
#include "printer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace korva::sql {

// Null becomes the empty string, so in table and TSV output a null and an empty text look alike;
// JSON tells them apart through jsonValue.
std::string plainText(const engine::Value& value) {
    if (value.isNull()) {
        return "";
    }
    if (value.isText()) {
        return value.text();
    }
    if (value.isInteger()) {
        return std::to_string(value.integer());
    }
    if (value.isDate()) {
        return engine::formatIsoDate(value.date().days);
    }
    // Without a precision, std::to_chars writes the shortest text that reads back to the same
    // double; std::to_string is only the fallback when to_chars reports an error.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.real());
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value.real());
}

namespace {

// Length of the well-formed UTF-8 character at text[pos] (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when the bytes there are not one.
std::size_t wellFormedLength(const std::string& text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the range of the second byte
    // The lead byte fixes the length and, for E0, ED, F0 and F4, narrows the second byte's range:
    // E0 needs A0..BF so no overlong form passes, ED stops at 9F to keep out surrogates, F0 needs
    // 90..BF, and F4 stops at 8F to stay at or under U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length check comes first, so a character cut by the end of the text is refused before
    // any byte past the end is read; the later bytes need only be continuation bytes.
    if (pos + length > text.size() || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

// Bytes that are not UTF-8 (a column of another encoding, a cut character) become U+FFFD, one
// for each, so that the output is always JSON.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // For "\xE2\x82" at the end of the text, the lead needs three bytes but only two
            // remain, so 0xE2 becomes one U+FFFD; the loop then reaches 0x82, a lone continuation
            // byte, and writes a second one.
            const std::size_t length = wellFormedLength(text, at);
            if (length == 0) {
                out += "\\ufffd";
            } else {
                out.append(text, at, length);
                // Skips the rest of the character; the loop's ++at then moves past its last byte.
                at += length - 1;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Integers and reals go out bare, so a JSON reader gets numbers; dates go out as quoted text.
std::string jsonValue(const engine::Value& value) {
    if (value.isNull()) {
        return "null";
    }
    if (value.isInteger() || value.isReal()) {
        return plainText(value);
    }
    return jsonString(plainText(value));
}

// Escaping tab, newline and carriage return keeps each row on one line with tabs only between
// fields; doubling the backslash keeps a literal backslash before t apart from an escaped tab.
std::string tsvField(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

// A malformed byte counts as one column, and a character that is wide on screen also counts as
// one.
size_t displayWidth(const std::string& text) {
    size_t width = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++width;  // counts UTF-8 characters, not bytes
        }
    }
    return width;
}

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    return text;
}

class TablePrinter : public Printer {
public:
    explicit TablePrinter(std::ostream& out) : out_(out) {}

    // Every row is read and kept before anything is written, because a column's width is the
    // widest of its header and all its cells. A column is right-aligned only when each non-null
    // value in it is a number, so a column of nulls stays right-aligned. For example, column "n"
    // holding 5 and 12 has width 2 and prints " n", "----", "  5", " 12", then "(2 rows)".
    void printResult(engine::Cursor& cursor) override {
        const auto& columns = cursor.columns();
        std::vector<std::string> header;
        std::vector<size_t> widths;
        std::vector<bool> numeric(columns.size(), columns.empty() ? false : true);
        for (const auto& column : columns) {
            header.push_back(column.name);
            widths.push_back(displayWidth(column.name));
        }
        std::vector<std::vector<std::string>> rows;
        while (cursor.next()) {
            std::vector<std::string> row;
            for (size_t i = 0; i < columns.size(); ++i) {
                const engine::Value value = cursor.value(i);
                if (!value.isNull() && !value.isNumber()) {
                    numeric[i] = false;
                }
                row.push_back(oneLine(plainText(value)));
                widths[i] = std::max(widths[i], displayWidth(row.back()));
            }
            rows.push_back(std::move(row));
        }
        separate();
        printRow(header, widths, std::vector<bool>(columns.size(), false));
        printRule(widths);
        for (const auto& row : rows) {
            printRow(row, widths, numeric);
        }
        out_ << "(" << rows.size() << (rows.size() == 1 ? " row)" : " rows)") << "\n";
    }

    // Only DML prints a count; other statements without rows print nothing and leave printed_
    // unset, so they add no blank line.
    void printDone(std::optional<int64_t> changed) override {
        if (changed) {
            separate();
            out_ << "(" << *changed << (*changed == 1 ? " row changed)" : " rows changed)") << "\n";
        }
    }

private:
    void separate() {
        if (printed_) {
            out_ << "\n";
        }
        printed_ = true;
    }

    void printRow(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
                  const std::vector<bool>& rightAligned) {
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i) {
            const std::string pad(widths[i] - displayWidth(cells[i]), ' ');
            line += i == 0 ? " " : " | ";
            line += rightAligned[i] ? pad + cells[i] : cells[i] + pad;
        }
        // Drops the padding of a left-aligned last column, so lines end without blanks.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out_ << line << "\n";
    }

    // Each "-+-" sits under a " | " and the outer dashes sit under the row's edge blanks, so the
    // rule matches an untrimmed row.
    void printRule(const std::vector<size_t>& widths) {
        std::string line;
        for (size_t i = 0; i < widths.size(); ++i) {
            line += i == 0 ? "-" : "-+-";
            line += std::string(widths[i], '-');
        }
        out_ << line << "-\n";
    }

    std::ostream& out_;
    bool printed_ = false;
};

class TsvPrinter : public Printer {
public:
    explicit TsvPrinter(std::ostream& out) : out_(out) {}

    // The header line is written even when no rows follow; rows are written as they are read,
    // without buffering.
    void printResult(engine::Cursor& cursor) override {
        const auto& columns = cursor.columns();
        std::vector<std::string> names;
        for (const auto& column : columns) {
            names.push_back(tsvField(column.name));
        }
        printLine(names);
        while (cursor.next()) {
            std::vector<std::string> row;
            for (size_t i = 0; i < columns.size(); ++i) {
                row.push_back(tsvField(plainText(cursor.value(i))));
            }
            printLine(row);
        }
    }

    void printDone(std::optional<int64_t>) override {}

private:
    void printLine(const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            out_ << (i == 0 ? "" : "\t") << cells[i];
        }
        out_ << "\n";
    }

    std::ostream& out_;
};

class JsonPrinter : public Printer {
public:
    explicit JsonPrinter(std::ostream& out) : out_(out) {}

    // Writes one line of column names as a JSON array, then one array per row; several queries in
    // a run give several header lines, not one document.
    void printResult(engine::Cursor& cursor) override {
        const auto& columns = cursor.columns();
        std::vector<std::string> names;
        for (const auto& column : columns) {
            names.push_back(jsonString(column.name));
        }
        printArray(names);
        while (cursor.next()) {
            std::vector<std::string> row;
            for (size_t i = 0; i < columns.size(); ++i) {
                row.push_back(jsonValue(cursor.value(i)));
            }
            printArray(row);
        }
    }

    void printDone(std::optional<int64_t>) override {}

private:
    void printArray(const std::vector<std::string>& items) {
        out_ << "[";
        for (size_t i = 0; i < items.size(); ++i) {
            out_ << (i == 0 ? "" : ",") << items[i];
        }
        out_ << "]\n";
    }

    std::ostream& out_;
};

}  // namespace

// Format::Table, and any value not listed, falls through to the table printer.
std::unique_ptr<Printer> makePrinter(Format format, std::ostream& out) {
    switch (format) {
        case Format::Tsv:
            return std::make_unique<TsvPrinter>(out);
        case Format::Json:
            return std::make_unique<JsonPrinter>(out);
        case Format::Table:
            break;
    }
    return std::make_unique<TablePrinter>(out);
}

}  // namespace korva::sql
