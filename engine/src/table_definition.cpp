/*
 * Reads column names and declared types from a CREATE TABLE text without running SQLite.
 * SchemaLexer cuts the text into tokens that are views into it and flags tokens preceded by a
 * comment. DefinitionReader walks those tokens through CREATE TABLE [IF NOT EXISTS] name ( columns
 * [table constraints] ). It returns nullopt for any form it does not read, so the caller can fall
 * back to SQLite. Declared types are spans of the original text, so the input must outlive the
 * result.
 */
#include "table_definition.h"

#include <cstddef>

namespace korva::engine {
namespace {

// End marks both a fresh token and the end of the text; the lexer reports end of text as success
// with kind End.
enum class TokenKind { Word, Quoted, Number, Punct, End };

struct SchemaToken {
    TokenKind kind = TokenKind::End;
    std::string_view text;      // as written, quotes included
    // Lets the reader refuse a type whose words are split by a comment, since the type is copied
    // as one span of text.
    bool afterComment = false;  // a comment stands between this token and the one before
};

bool isWordStart(char c) {
    // Bytes of 0x80 and above count as letters, so a UTF-8 identifier lexes as one word.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isWordChar(char c) {
    // Digits and '$' may follow but not start a word.
    return isWordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the tokens of a schema text one at a time; skips blanks and comments.
class SchemaLexer {
public:
    explicit SchemaLexer(std::string_view sql) : sql_(sql) {}

    // False when the text is not well formed (an unterminated quote or comment).
    bool next(SchemaToken& token) {
        // Reset on every call, so afterComment only reflects the blanks just skipped and an
        // exhausted text yields kind End with empty text.
        token = SchemaToken{};
        if (!skipBlanks(token.afterComment)) {
            return false;
        }
        if (pos_ >= sql_.size()) {
            return true;
        }
        const std::size_t start = pos_;
        const char c = sql_[pos_];
        // Quoted tokens keep their quotes in text; unquoted() strips them where a name is needed.
        if (c == '"' || c == '\'' || c == '`') {
            if (!skipQuoted(c, c)) {
                return false;
            }
            token.kind = TokenKind::Quoted;
        } else if (c == '[') {
            if (!skipQuoted('[', ']')) {
                return false;
            }
            token.kind = TokenKind::Quoted;
        } else if (isWordStart(c)) {
            while (pos_ < sql_.size() && isWordChar(sql_[pos_])) {
                ++pos_;
            }
            token.kind = TokenKind::Word;
        } else if (isDigit(c) || c == '.') {
            while (pos_ < sql_.size() && (isWordChar(sql_[pos_]) || sql_[pos_] == '.')) {
                ++pos_;
            }
            token.kind = TokenKind::Number;
        } else {
            ++pos_;
            token.kind = TokenKind::Punct;
        }
        token.text = sql_.substr(start, pos_ - start);
        return true;
    }

    std::size_t offsetOf(std::string_view token) const {
        // Tokens are views into sql_, so pointer difference gives their byte offset; only valid
        // for tokens produced by this lexer.
        return static_cast<std::size_t>(token.data() - sql_.data());
    }
    std::string_view text() const { return sql_; }

private:
    bool skipBlanks(bool& sawComment) {
        while (pos_ < sql_.size()) {
            const char c = sql_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c != '-' && c != '/') {
                break;
            } else if (sql_.substr(pos_, 2) == "--") {
                const std::size_t eol = sql_.find('\n', pos_);
                // A line comment without a trailing newline runs to the end of the text.
                pos_ = eol == std::string_view::npos ? sql_.size() : eol + 1;
                sawComment = true;
            } else if (sql_.substr(pos_, 2) == "/*") {
                const std::size_t close = sql_.find("*/", pos_ + 2);
                if (close == std::string_view::npos) {
                    // An unclosed block comment makes the whole text unreadable.
                    return false;
                }
                pos_ = close + 2;
                sawComment = true;
            } else {
                break;
            }
        }
        return true;
    }

    bool skipQuoted(char open, char close) {
        ++pos_;  // the opening quote
        while (pos_ < sql_.size()) {
            if (sql_[pos_++] != close) {
                continue;
            }
            // A doubled quote stands for itself (brackets have no escape).
            if (open != '[' && pos_ < sql_.size() && sql_[pos_] == close) {
                ++pos_;
                continue;
            }
            return true;
        }
        return false;
    }

    std::string_view sql_;
    std::size_t pos_ = 0;
};

bool isKeyword(const SchemaToken& t, std::string_view upperWord) {
    // Only Word tokens match, so a quoted "NOT" is never a keyword. Only ASCII letters are folded,
    // and the argument must already be upper case.
    if (t.kind != TokenKind::Word || t.text.size() != upperWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < upperWord.size(); ++i) {
        char c = t.text[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != upperWord[i]) {
            return false;
        }
    }
    return true;
}

bool isPunct(const SchemaToken& t, char c) {
    return t.kind == TokenKind::Punct && t.text.size() == 1 && t.text[0] == c;
}

// Words that end a column's type: the first word of a column constraint.
bool endsType(const SchemaToken& t) {
    // AS is included so "x INT AS (expr)" stops its type before AS, letting skipConstraints reject
    // the generated column.
    static constexpr std::string_view kWords[] = {"CONSTRAINT", "PRIMARY",   "NOT",     "NULL",
                                                  "UNIQUE",     "CHECK",     "DEFAULT", "COLLATE",
                                                  "REFERENCES", "GENERATED", "AS"};
    for (std::string_view w : kWords) {
        if (isKeyword(t, w)) {
            return true;
        }
    }
    return false;
}

// Words that open a table constraint; after the first one no columns follow.
bool startsTableConstraint(const SchemaToken& t) {
    return isKeyword(t, "CONSTRAINT") || isKeyword(t, "PRIMARY") || isKeyword(t, "UNIQUE") ||
           isKeyword(t, "CHECK") || isKeyword(t, "FOREIGN");
}

std::string unquoted(std::string_view text) {
    // Text shorter than two characters cannot hold a pair of quotes and is returned unchanged.
    if (text.size() < 2) {
        return std::string(text);
    }
    const char open = text.front();
    if (open == '[') {
        return std::string(text.substr(1, text.size() - 2));
    }
    std::string out;
    out.reserve(text.size() - 2);
    // Doubled quotes collapse: "a""b" yields a"b, because after appending a quote the loop skips
    // the next character.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        out += text[i];
        if (text[i] == open) {
            ++i;  // the second of a doubled quote
        }
    }
    return out;
}

class DefinitionReader {
public:
    explicit DefinitionReader(std::string_view sql) : lexer_(sql) {}

    std::optional<std::vector<DeclaredColumn>> read() {
        // The token after CREATE must be TABLE, so forms such as CREATE TEMP TABLE or CREATE
        // VIRTUAL TABLE give nullopt.
        if (!advance() || !isKeyword(token_, "CREATE") || !advance() || !isKeyword(token_, "TABLE") ||
            !advance()) {
            return std::nullopt;
        }
        // IF must be followed by NOT EXISTS and then another token; anything else rejects the
        // text.
        if (isKeyword(token_, "IF") && !(advance() && isKeyword(token_, "NOT") && advance() &&
                                         isKeyword(token_, "EXISTS") && advance())) {
            return std::nullopt;
        }
        if (!skipTableName() || !isPunct(token_, '(')) {
            return std::nullopt;
        }
        std::vector<DeclaredColumn> columns;
        do {
            // Each pass starts on the '(' or ',' before the next definition.
            if (!advance()) {
                return std::nullopt;
            }
            if (startsTableConstraint(token_)) {
                // Returns the columns read so far without checking what follows. Text after the
                // closing ')', such as table options, is not read.
                return skipToClose(0) ? std::optional(std::move(columns)) : std::nullopt;
            }
            DeclaredColumn column;
            if (!readColumn(column)) {
                return std::nullopt;
            }
            columns.push_back(std::move(column));
        } while (isPunct(token_, ','));
        if (!isPunct(token_, ')') || columns.empty()) {
            return std::nullopt;
        }
        return columns;
    }

private:
    // Fails both on malformed text and at the end of the text, so truncated input fails wherever
    // another token is needed.
    bool advance() { return lexer_.next(token_) && token_.kind != TokenKind::End; }

    // name or schema.name; leaves the token after it current.
    bool skipTableName() {
        if (token_.kind != TokenKind::Word && token_.kind != TokenKind::Quoted) {
            return false;
        }
        if (!advance()) {
            return false;
        }
        if (isPunct(token_, '.')) {
            return advance() && (token_.kind == TokenKind::Word || token_.kind == TokenKind::Quoted) &&
                   advance();
        }
        return true;
    }

    // name [type words [(n [, m])]] [constraints]; leaves the ',' or ')' after it current.
    bool readColumn(DeclaredColumn& column) {
        if (token_.kind != TokenKind::Word && token_.kind != TokenKind::Quoted) {
            return false;
        }
        column.name = token_.kind == TokenKind::Quoted ? unquoted(token_.text) : std::string(token_.text);
        if (!advance()) {
            return false;
        }
        std::size_t typeBegin = 0;
        std::size_t typeEnd = 0;
        bool typed = false;
        while (token_.kind == TokenKind::Word && !endsType(token_)) {
            // Only comments between type words matter; one before the first type word lies outside
            // the span.
            if (typed && token_.afterComment) {
                return false;  // the type text would carry the comment
            }
            if (!typed) {
                typeBegin = lexer_.offsetOf(token_.text);
                typed = true;
            }
            // The span runs from the first type word to the end of the last, so "DOUBLE PRECISION"
            // keeps its blank as written.
            typeEnd = lexer_.offsetOf(token_.text) + token_.text.size();
            if (!advance()) {
                return false;
            }
        }
        // A quoted token where a type word or constraint would stand is refused.
        if (token_.kind == TokenKind::Quoted) {
            return false;  // a quoted type name: left to SQLite
        }
        if (typed && isPunct(token_, '(')) {
            if (token_.afterComment || !skipTypeSize(typeEnd)) {
                return false;
            }
        }
        if (typed) {
            // An untyped column keeps an empty view.
            column.type = lexer_.text().substr(typeBegin, typeEnd - typeBegin);
        }
        return skipConstraints();
    }

    // (n) or (n, m) after a type; typeEnd moves past the ')'.
    bool skipTypeSize(std::size_t& typeEnd) {
        // Any tokens are accepted up to the first ')'. A nested '(' or a comment inside the size
        // rejects the column.
        while (advance()) {
            if (token_.afterComment) {
                return false;
            }
            if (isPunct(token_, ')')) {
                typeEnd = lexer_.offsetOf(token_.text) + 1;
                // The token after ')' must exist, because a column always ends with ',' or ')'.
                return advance();
            }
            if (isPunct(token_, '(')) {
                return false;
            }
        }
        return false;
    }

    // Column constraints up to the ',' or ')' that ends the column; a generated column is left
    // to SQLite (PRAGMA table_info leaves some of them out).
    bool skipConstraints() {
        // depth counts parentheses opened by constraints such as CHECK(a > 0), so a ',' or ')'
        // inside them does not end the column.
        int depth = 0;
        for (;;) {
            if (depth == 0 && (isPunct(token_, ',') || isPunct(token_, ')'))) {
                return true;
            }
            if (depth == 0 && (isKeyword(token_, "GENERATED") || isKeyword(token_, "AS"))) {
                return false;
            }
            if (isPunct(token_, '(')) {
                ++depth;
            } else if (isPunct(token_, ')')) {
                --depth;
            }
            if (!advance()) {
                return false;
            }
        }
    }

    // Skips to the ')' closing the definition list (depth: parentheses already open inside it).
    bool skipToClose(int depth) {
        for (;;) {
            if (isPunct(token_, '(')) {
                ++depth;
            } else if (isPunct(token_, ')')) {
                if (depth-- == 0) {
                    return true;
                }
            }
            if (!advance()) {
                return false;
            }
        }
    }

    SchemaLexer lexer_;
    SchemaToken token_;
};

}  // namespace

std::optional<std::vector<DeclaredColumn>> columnsOfCreateTable(std::string_view sql) {
    // Each call builds a fresh reader, so no state carries between calls.
    return DefinitionReader(sql).read();
}

}  // namespace korva::engine
