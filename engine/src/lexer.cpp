#include "lexer.h"

#include <limits>

#include "korva/engine/error.h"

namespace korva::engine::dialect {

namespace {

bool isIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }

bool isIdentChar(unsigned char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

class Lexer {
public:
    explicit Lexer(std::string_view sql) : sql_(sql) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        tokens.reserve(sql_.size() / 4 + 2);
        for (;;) {
            skipBlanksAndComments();
            Token token;
            token.begin = static_cast<uint32_t>(at_);
            token.pos = pos();
            if (at_ >= sql_.size()) {
                token.end = token.begin;
                tokens.push_back(token);
                return tokens;
            }
            token.type = scanToken();
            token.end = static_cast<uint32_t>(at_);
            tokens.push_back(token);
        }
    }

private:
    SourcePos pos() const { return {line_, column_}; }

    unsigned char peek(std::size_t ahead = 0) const {
        return at_ + ahead < sql_.size() ? static_cast<unsigned char>(sql_[at_ + ahead]) : 0;
    }

    // Columns count characters: UTF-8 continuation bytes do not start one.
    void advance() {
        unsigned char c = static_cast<unsigned char>(sql_[at_]);
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column_;
        }
        ++at_;
    }

    void skipBlanksAndComments() {
        while (at_ < sql_.size()) {
            unsigned char c = peek();
            if (isBlank(c)) {
                advance();
            } else if (c == '-' && peek(1) == '-') {
                while (at_ < sql_.size() && sql_[at_] != '\n') advance();
            } else if (c == '/' && peek(1) == '*') {
                SourcePos start = pos();
                advance();
                advance();
                while (at_ < sql_.size() && !(peek() == '*' && peek(1) == '/')) advance();
                if (at_ >= sql_.size()) failAt(1742, "comment not terminated properly", start);
                advance();
                advance();
            } else {
                return;
            }
        }
    }

    TokenType scanToken() {
        unsigned char c = peek();
        if (isIdentStart(c)) {
            while (at_ < sql_.size() && isIdentChar(peek())) advance();
            return TokenType::Identifier;
        }
        if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return scanNumber();
        switch (c) {
            case '\'': return scanString();
            case '"': return scanQuotedIdentifier();
            case ':': return scanParameter();
            case '(': return single(TokenType::LParen);
            case ')': return single(TokenType::RParen);
            case ',': return single(TokenType::Comma);
            case '.': return single(TokenType::Dot);
            case ';': return single(TokenType::Semicolon);
            case '+': return single(TokenType::Plus);
            case '-': return single(TokenType::Minus);
            case '*': return single(TokenType::Star);
            case '/': return single(TokenType::Slash);
            case '=': return single(TokenType::Eq);
            case '|':
                if (peek(1) == '|') return twice(TokenType::Concat);
                break;
            case '<':
                if (peek(1) == '=') return twice(TokenType::Le);
                if (peek(1) == '>') return twice(TokenType::Ne);
                return single(TokenType::Lt);
            case '>':
                if (peek(1) == '=') return twice(TokenType::Ge);
                return single(TokenType::Gt);
            case '!':
            case '^':
            case '~':
                if (peek(1) == '=') return twice(TokenType::Ne);
                break;
            default: break;
        }
        failAt(911, "invalid character", pos());
    }

    TokenType single(TokenType type) {
        advance();
        return type;
    }

    TokenType twice(TokenType type) {
        advance();
        advance();
        return type;
    }

    TokenType scanNumber() {
        while (isDigit(peek())) advance();
        if (peek() == '.' && peek(1) != '.') {
            advance();
            while (isDigit(peek())) advance();
        }
        if ((peek() == 'e' || peek() == 'E') &&
            (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            advance();
            if (peek() == '+' || peek() == '-') advance();
            while (isDigit(peek())) advance();
        }
        return TokenType::Number;
    }

    TokenType scanString() {
        SourcePos start = pos();
        advance();
        for (;;) {
            if (at_ >= sql_.size()) failAt(1756, "quoted string not properly terminated", start);
            if (peek() == '\'') {
                advance();
                if (peek() != '\'') return TokenType::String;
            }
            advance();
        }
    }

    TokenType scanQuotedIdentifier() {
        SourcePos start = pos();
        advance();
        std::size_t first = at_;
        while (at_ < sql_.size() && peek() != '"') advance();
        if (at_ >= sql_.size()) failAt(1740, "missing double quote in identifier", start);
        if (at_ == first) failAt(1741, "illegal zero-length identifier", start);
        advance();
        return TokenType::QuotedIdentifier;
    }

    TokenType scanParameter() {
        SourcePos start = pos();
        advance();
        if (!isIdentChar(peek())) failAt(911, "invalid character", start);
        while (at_ < sql_.size() && isIdentChar(peek())) advance();
        return TokenType::Parameter;
    }

    std::string_view sql_;
    std::size_t at_ = 0;
    int line_ = 1;
    int column_ = 1;
};

}  // namespace

std::vector<Token> tokenize(std::string_view sql) {
    if (sql.size() >= std::numeric_limits<uint32_t>::max()) {
        throw Error(kSyntax, "invalid SQL statement: the text is too long");
    }
    return Lexer(sql).run();
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view upperB) {
    if (a.size() != upperB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upperB[i]) return false;
    }
    return true;
}

std::string stringValue(std::string_view tokenText) {
    std::string out;
    if (tokenText.size() < 2) return out;
    std::string_view inner = tokenText.substr(1, tokenText.size() - 2);
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        out.push_back(inner[i]);
        if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
    }
    return out;
}

std::string nameValue(const Token& token, std::string_view sql) {
    std::string_view text = sql.substr(token.begin, token.end - token.begin);
    switch (token.type) {
        case TokenType::QuotedIdentifier: return std::string(text.substr(1, text.size() - 2));
        case TokenType::Parameter: return upperAscii(text.substr(1));
        default: return upperAscii(text);
    }
}

std::string positionSuffix(SourcePos pos) {
    return " (line " + std::to_string(pos.line) + ", column " + std::to_string(pos.column) + ")";
}

void failAt(int code, const std::string& message, SourcePos pos) {
    throw Error(code, message + positionSuffix(pos));
}

}  // namespace korva::engine::dialect
