/*
 * Splits SQL text into tokens that carry byte offsets and a line and column, and marks identifiers
 * that spell a keyword along with whether that keyword is reserved. tokenize checks the length,
 * can copy the text into a buffer, and runs one Lexer over it. The lexer skips blanks and
 * comments, scans one token at a time and ends the list with an empty token at the end of the
 * input. As it scans words and parameter names it upper-cases those bytes in the copy at the same
 * offsets, so every other span of the copy keeps its original case. Errors are thrown through
 * failAt with a code and the position appended, and helpers recover literal values and names from
 * token spans.
 */
#include "lexer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "korva/engine/error.h"

namespace korva::engine::dialect {

namespace {

// One keyword table entry: its spelling in upper case, its enum value and whether it is reserved.
struct KeywordDef {
    std::string_view word;
    Kw keyword;
    bool reserved;
};

// Every word the parser looks for; reserved ones cannot stand as names.
constexpr KeywordDef kKeywords[] = {
    {"ALL", Kw::ALL, true},
    {"AND", Kw::AND, true},
    {"ANY", Kw::ANY, true},
    {"AS", Kw::AS, true},
    {"ASC", Kw::ASC, true},
    {"BEGIN", Kw::BEGIN, false},
    {"BETWEEN", Kw::BETWEEN, true},
    {"BY", Kw::BY, true},
    {"BYTE", Kw::BYTE, false},
    {"CALL", Kw::CALL, false},
    {"CASCADE", Kw::CASCADE, false},
    {"CASE", Kw::CASE, true},
    {"CHAR", Kw::CHAR, false},
    {"CHECK", Kw::CHECK, true},
    {"COMMIT", Kw::COMMIT, false},
    {"CONNECT", Kw::CONNECT, true},
    {"CONSTRAINT", Kw::CONSTRAINT, true},
    {"CONSTRAINTS", Kw::CONSTRAINTS, false},
    {"CREATE", Kw::CREATE, true},
    {"CROSS", Kw::CROSS, true},
    {"DATE", Kw::DATE, false},
    {"DECLARE", Kw::DECLARE, false},
    {"DEFAULT", Kw::DEFAULT, true},
    {"DELETE", Kw::DELETE, true},
    {"DESC", Kw::DESC, true},
    {"DISTINCT", Kw::DISTINCT, true},
    {"DROP", Kw::DROP, true},
    {"ELSE", Kw::ELSE, true},
    {"END", Kw::END, true},
    {"ESCAPE", Kw::ESCAPE, true},
    {"EXCEPT", Kw::EXCEPT, true},
    {"EXCEPTION", Kw::EXCEPTION, false},
    {"EXEC", Kw::EXEC, false},
    {"EXECUTE", Kw::EXECUTE, false},
    {"EXISTS", Kw::EXISTS, true},
    {"FIRST", Kw::FIRST, false},
    {"FOR", Kw::FOR, true},
    {"FOREIGN", Kw::FOREIGN, false},
    {"FROM", Kw::FROM, true},
    {"FULL", Kw::FULL, true},
    {"GLOBAL", Kw::GLOBAL, false},
    {"GROUP", Kw::GROUP, true},
    {"HAVING", Kw::HAVING, true},
    {"IDENTIFIED", Kw::IDENTIFIED, false},
    {"IF", Kw::IF, false},
    {"IN", Kw::IN, true},
    {"INDEX", Kw::INDEX, false},
    {"INNER", Kw::INNER, true},
    {"INSERT", Kw::INSERT, true},
    {"INTERSECT", Kw::INTERSECT, true},
    {"INTO", Kw::INTO, true},
    {"IS", Kw::IS, true},
    {"JOIN", Kw::JOIN, true},
    {"KEY", Kw::KEY, false},
    {"LAST", Kw::LAST, false},
    {"LEFT", Kw::LEFT, true},
    {"LEVEL", Kw::LEVEL, false},
    {"LIKE", Kw::LIKE, true},
    {"LOOP", Kw::LOOP, false},
    {"MINUS", Kw::MINUS, true},
    {"NATURAL", Kw::NATURAL, true},
    {"NOT", Kw::NOT, true},
    {"NULL", Kw::NULL_, true},
    {"NULLS", Kw::NULLS, false},
    {"OF", Kw::OF, true},
    {"ON", Kw::ON, true},
    {"OR", Kw::OR, true},
    {"ORDER", Kw::ORDER, true},
    {"OUTER", Kw::OUTER, true},
    {"PRESERVE", Kw::PRESERVE, false},
    {"PRIMARY", Kw::PRIMARY, false},
    {"PRIOR", Kw::PRIOR, true},
    {"PURGE", Kw::PURGE, false},
    {"REFERENCES", Kw::REFERENCES, false},
    {"RETURN", Kw::RETURN, false},
    {"RIGHT", Kw::RIGHT, true},
    {"ROLE", Kw::ROLE, false},
    {"ROLLBACK", Kw::ROLLBACK, false},
    {"ROWNUM", Kw::ROWNUM, false},
    {"ROWS", Kw::ROWS, false},
    {"SELECT", Kw::SELECT, true},
    {"SET", Kw::SET, true},
    {"SOME", Kw::SOME, false},
    {"START", Kw::START, true},
    {"SYSDATE", Kw::SYSDATE, false},
    {"TABLE", Kw::TABLE, false},
    {"TEMPORARY", Kw::TEMPORARY, false},
    {"THEN", Kw::THEN, true},
    {"UNION", Kw::UNION, true},
    {"UNIQUE", Kw::UNIQUE, true},
    {"UPDATE", Kw::UPDATE, false},
    {"USING", Kw::USING, true},
    {"VALUES", Kw::VALUES, true},
    {"WHEN", Kw::WHEN, true},
    {"WHERE", Kw::WHERE, true},
    {"WHILE", Kw::WHILE, false},
    {"WITH", Kw::WITH, true},
    {"WORK", Kw::WORK, false},
};

// Bit flags combined per byte; bytes 0x80 and above count as letters, so the bytes of UTF-8 words
// scan as identifier characters.
enum CharClass : uint8_t { kIdentStart = 1, kIdentChar = 2, kBlank = 4, kDigit = 8 };

// Built at compile time; for example '7' gets kIdentChar|kDigit (10) and '_' gets only kIdentChar,
// so an underscore can continue a word but never start one.
constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = 0;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80) k |= kIdentStart | kIdentChar;
        if (c >= '0' && c <= '9') k |= kIdentChar | kDigit;
        if (c == '_' || c == '$' || c == '#') k |= kIdentChar;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') k |= kBlank;
        t[static_cast<std::size_t>(c)] = k;
    }
    return t;
}();

// Maps only ASCII a–z to A–Z; every other byte, including UTF-8 bytes, maps to itself.
constexpr std::array<unsigned char, 256> kUpper = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return t;
}();

// The parameters are unsigned char, so a byte always indexes within 0..255 of the tables.
bool isIdentStart(unsigned char c) { return (kClasses[c] & kIdentStart) != 0; }
bool isIdentChar(unsigned char c) { return (kClasses[c] & kIdentChar) != 0; }
bool isDigit(unsigned char c) { return (kClasses[c] & kDigit) != 0; }
bool isBlank(unsigned char c) { return (kClasses[c] & kBlank) != 0; }

// The keyword a word spells (any letter case), or null. Words are compared only with the few
// keywords of their first letter.
const KeywordDef* findKeyword(std::string_view word) {
    // Built once, on the first call. Each keyword goes into the bucket of its first letter minus
    // 'A', which relies on every entry starting with an upper-case ASCII letter.
    static const std::array<std::vector<const KeywordDef*>, 26> buckets = [] {
        std::array<std::vector<const KeywordDef*>, 26> b;
        for (const KeywordDef& k : kKeywords) b[static_cast<std::size_t>(k.word[0] - 'A')].push_back(&k);
        return b;
    }();
    // A quick reject: the table's words run from two letters ("AS") to eleven ("CONSTRAINTS").
    if (word.size() < 2 || word.size() > 11) return nullptr;
    char first = word[0];
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    if (first < 'A' || first > 'Z') return nullptr;
    for (const KeywordDef* candidate : buckets[static_cast<std::size_t>(first - 'A')]) {
        // equalsNoCase folds only the scanned word, because the table's spellings are already
        // upper case.
        if (candidate->word.size() == word.size() && equalsNoCase(word, candidate->word)) return candidate;
    }
    return nullptr;
}

// A single-pass scanner: at_ is the byte offset, and line_ and column_ give the position of at_,
// so every step through the input must update all three together.
class Lexer {
public:
    Lexer(std::string_view sql, char* upper) : sql_(sql), upper_(upper) {}

    // Each pass records the start offset and position after skipping blanks, then scans one token;
    // reaching the end pushes a final token with end equal to begin. Only plain identifiers are
    // looked up as keywords, so quoted identifiers never become keywords.
    void run(std::vector<Token>& tokens) {
        tokens.clear();
        // A guess of about one token per five bytes; for example, a 100-byte statement reserves 36
        // tokens.
        tokens.reserve(sql_.size() / 5 + 16);
        for (;;) {
            skipBlanksAndComments();
            Token token;
            token.begin = static_cast<uint32_t>(at_);
            token.pos = pos();
            if (at_ >= sql_.size()) {
                token.end = token.begin;
                tokens.push_back(token);
                return;
            }
            token.type = scanToken();
            token.end = static_cast<uint32_t>(at_);
            if (token.type == TokenType::Identifier) {
                if (const KeywordDef* k = findKeyword(sql_.substr(token.begin, token.end - token.begin))) {
                    token.keyword = k->keyword;
                    token.reserved = k->reserved;
                }
            }
            tokens.push_back(token);
        }
    }

private:
    SourcePos pos() const { return {line_, column_}; }

    // Returns 0 past the end, so lookahead tests such as peek(1) == '*' are simply false at the
    // end of the input.
    unsigned char peek(std::size_t ahead = 0) const {
        return at_ + ahead < sql_.size() ? static_cast<unsigned char>(sql_[at_ + ahead]) : 0;
    }

    // Columns count characters: UTF-8 continuation bytes do not start one.
    void advance() {
        // Requires at_ < size.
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
        const char* data = sql_.data();
        const std::size_t size = sql_.size();
        for (;;) {
            std::size_t at = at_;
            int column = column_;
            while (at < size && (data[at] == ' ' || data[at] == '\t')) {
                ++at;
                ++column;
            }
            at_ = at;
            column_ = column;
            if (at >= size) return;
            const unsigned char c = static_cast<unsigned char>(data[at]);
            if (isBlank(c)) {
                advance();
            } else if (c == '-' && peek(1) == '-') {
                while (at_ < size && data[at_] != '\n') advance();
            } else if (c == '/' && peek(1) == '*') {
                SourcePos start = pos();
                advance();
                advance();
                while (at_ < size && !(peek() == '*' && peek(1) == '/')) advance();
                if (at_ >= size) failAt(1742, "comment not terminated properly", start);
                advance();
                advance();
            } else {
                return;
            }
        }
    }

    // Dispatches on the first byte. Words are scanned inline, numbers and quoted forms by their
    // own methods, and operators take one or two bytes.
    TokenType scanToken() {
        unsigned char c = peek();
        if (isIdentStart(c)) {
            // No line break inside a word: columns move with the characters.
            // The upper-case copy gets the word's letters as they go by.
            const unsigned char* data = reinterpret_cast<const unsigned char*>(sql_.data());
            const std::size_t size = sql_.size();
            const std::size_t first = at_;
            std::size_t at = at_;
            // ORs every byte of the word together. If the top bit never gets set, the word is
            // plain ASCII and columns equal bytes. "café" is 5 bytes (é is 0xC3 0xA9), so it is
            // recounted, skipping continuation bytes, as 4 columns.
            unsigned char high = 0;
            while (at < size && isIdentChar(data[at])) {
                high |= data[at];
                if (upper_ != nullptr) upper_[at] = static_cast<char>(kUpper[data[at]]);
                ++at;
            }
            int columns = static_cast<int>(at - first);
            if ((high & 0x80) != 0) {
                columns = 0;
                for (std::size_t i = first; i < at; ++i) columns += (data[i] & 0xC0) != 0x80;
            }
            at_ = at;
            column_ += columns;
            return TokenType::Identifier;
        }
        // ".5" starts a number, while a lone "." falls through to Dot.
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
            // A lone '|' breaks out of the switch and ends in the invalid character error.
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
            // "!=", "^=" and "~=" all give Ne; any of these bytes alone is an invalid character.
            case '!':
            case '^':
            case '~':
                if (peek(1) == '=') return twice(TokenType::Ne);
                break;
            default: break;
        }
        // failAt always throws, so control never falls off the end of this function.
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

    // Reads digits, then an optional fraction and an optional exponent. A dot followed by another
    // dot is left unread. The exponent is taken only when digits follow it: "2.5e-3" is one
    // number, while in "2e+x" the number is just "2" and "e" then scans as a word.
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
        // For 'it''s' starting at offset 0, first is 1. The closing quote is at 6, so at_ ends at
        // 7, and 7-1-1 minus one doubled quote gives 4, the length of it's.
        const std::size_t first = at_ + 1;
        std::size_t doubledQuotes = 0;
        advance();
        for (;;) {
            skipTo('\'');
            if (at_ >= sql_.size()) failAt(1756, "quoted string not properly terminated", start);
            advance();
            // After a closing quote, a second quote right behind it continues the literal instead
            // of ending it.
            if (peek() != '\'') break;
            advance();  // '' stands for a quote
            ++doubledQuotes;
        }
        // The server's limit; it also keeps a huge literal from being copied over and over.
        if (at_ - 1 - first - doubledQuotes > kMaxLiteralBytes) failAt(kLiteralTooLong, "string literal too long", start);
        return TokenType::String;
    }

    // Moves to the next `quote` (or the end), keeping lines and columns.
    void skipTo(char quote) {
        const char* data = sql_.data();
        const std::size_t size = sql_.size();
        std::size_t at = at_;
        int column = column_;
        // Newlines move to the next line and reset the column. The loop stops on the quote itself
        // without taking it.
        while (at < size && data[at] != quote) {
            const unsigned char c = static_cast<unsigned char>(data[at]);
            if (c == '\n') {
                ++line_;
                column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column;
            }
            ++at;
        }
        at_ = at;
        column_ = column;
    }

    // The name runs to the first '"' with no escape, so it cannot contain a double quote. An empty
    // name fails with 1741 and a missing closing quote with 1740, both at the opening quote.
    TokenType scanQuotedIdentifier() {
        SourcePos start = pos();
        advance();
        std::size_t first = at_;
        skipTo('"');
        if (at_ >= sql_.size()) failAt(1740, "missing double quote in identifier", start);
        if (at_ == first) failAt(1741, "illegal zero-length identifier", start);
        advance();
        return TokenType::QuotedIdentifier;
    }

    // The colon must be followed by at least one identifier character, and a digit counts, so ":1"
    // is a parameter. The colon itself is not upper-cased in the copy.
    TokenType scanParameter() {
        SourcePos start = pos();
        advance();
        if (!isIdentChar(peek())) failAt(911, "invalid character", start);
        while (at_ < sql_.size() && isIdentChar(peek())) {
            // Names of parameters are upper case: the copy holds the name the parser keeps.
            if (upper_ != nullptr) upper_[at_] = static_cast<char>(kUpper[static_cast<unsigned char>(sql_[at_])]);
            advance();
        }
        return TokenType::Parameter;
    }

    std::string_view sql_;
    char* upper_;  // same length as sql_, or null
    std::size_t at_ = 0;
    // Lines and columns both count from 1.
    int line_ = 1;
    int column_ = 1;
};

}  // namespace

// Offsets are stored as uint32_t, so longer text is refused before any scanning. The copy is
// filled before lexing, so the lexer writes into a buffer of the same length, and the buffer is
// not resized while the lexer holds its pointer.
void tokenize(std::string_view sql, std::string* upperCopy, std::vector<Token>& tokens) {
    if (sql.size() >= std::numeric_limits<uint32_t>::max()) {
        throw Error(kSyntax, "invalid SQL statement: the text is too long");
    }
    if (upperCopy != nullptr) upperCopy->assign(sql);
    Lexer(sql, upperCopy != nullptr ? upperCopy->data() : nullptr).run(tokens);
}

// The same tokenizing, returning a fresh vector instead of refilling one the caller passes in.
std::vector<Token> tokenize(std::string_view sql, std::string* upperCopy) {
    std::vector<Token> tokens;
    tokenize(sql, upperCopy, tokens);
    return tokens;
}

// Folds only ASCII letters; UTF-8 bytes pass through unchanged.
std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Only a is folded, so upperB must already be upper case: ("select", "SELECT") is true, but
// ("SELECT", "select") is false.
bool equalsNoCase(std::string_view a, std::string_view upperB) {
    if (a.size() != upperB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upperB[i]) return false;
    }
    return true;
}

// Drops the first and last byte and turns each '' into ': the token 'it''s' yields it's. Text
// shorter than two bytes yields an empty string.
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

// Quoted identifiers keep their case and lose their quotes. Parameters lose the colon and are
// upper-cased, and all other tokens are upper-cased.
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

// Always throws; callers rely on it never returning.
void failAt(int code, const std::string& message, SourcePos pos) {
    throw Error(code, message + positionSuffix(pos));
}

}  // namespace korva::engine::dialect
