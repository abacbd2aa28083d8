#pragma once
// Tokenizer of the server dialect: one pass over the statement text, comments dropped,
// every token keeping its byte span and its line and column for error messages.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva::engine::dialect {

struct SourcePos {
    int line = 1;
    int column = 1;
};

enum class TokenType : uint8_t {
    End,
    Identifier,        // unquoted: compared without regard to case
    QuotedIdentifier,  // "Name": case kept
    String,            // 'text' ('' inside for a quote)
    Number,
    Parameter,         // :name or :1
    LParen,
    RParen,
    Comma,
    Dot,
    Semicolon,
    Plus,
    Minus,
    Star,
    Slash,
    Concat,  // ||
    Eq,
    Ne,  // <> != ^= ~=
    Lt,
    Le,
    Gt,
    Ge,
};

// Words of the dialect, recognised once by the tokenizer so that the parser compares numbers.
enum class Kw : uint8_t {
    None,
    ALL,
    AND,
    ANY,
    AS,
    ASC,
    BEGIN,
    BETWEEN,
    BY,
    BYTE,
    CALL,
    CASCADE,
    CASE,
    CHAR,
    CHECK,
    COMMIT,
    CONNECT,
    CONSTRAINT,
    CONSTRAINTS,
    CREATE,
    CROSS,
    DATE,
    DECLARE,
    DEFAULT,
    DELETE,
    DESC,
    DISTINCT,
    DROP,
    ELSE,
    END,
    ESCAPE,
    EXCEPT,
    EXCEPTION,
    EXEC,
    EXECUTE,
    EXISTS,
    FIRST,
    FOR,
    FOREIGN,
    FROM,
    FULL,
    GLOBAL,
    GROUP,
    HAVING,
    IDENTIFIED,
    IF,
    IN,
    INDEX,
    INNER,
    INSERT,
    INTERSECT,
    INTO,
    IS,
    JOIN,
    KEY,
    LAST,
    LEFT,
    LEVEL,
    LIKE,
    LOOP,
    MINUS,
    NATURAL,
    NOT,
    NULL_,
    NULLS,
    OF,
    ON,
    OR,
    ORDER,
    OUTER,
    PRESERVE,
    PRIMARY,
    PRIOR,
    PURGE,
    REFERENCES,
    RETURN,
    RIGHT,
    ROLE,
    ROLLBACK,
    ROWNUM,
    ROWS,
    SELECT,
    SET,
    SOME,
    START,
    SYSDATE,
    TABLE,
    TEMPORARY,
    THEN,
    UNION,
    UNIQUE,
    UPDATE,
    USING,
    VALUES,
    WHEN,
    WHERE,
    WHILE,
    WITH,
    WORK,
};

struct Token {
    TokenType type = TokenType::End;
    Kw keyword = Kw::None;  // the word an unquoted identifier spells, if any
    bool reserved = false;  // a word that cannot stand as a name (SELECT, FROM ...)
    uint32_t begin = 0;     // byte span in the statement text
    uint32_t end = 0;
    SourcePos pos;
};

// Splits a statement into tokens; the last token is End. Throws Error on a character the
// dialect does not know, an unterminated quote or an unterminated comment. When `upperCopy` is
// given it receives the statement with the letters of its unquoted words and of its parameter
// names upper-cased.
std::vector<Token> tokenize(std::string_view sql, std::string* upperCopy = nullptr);
// The same into `tokens` (cleared first), which keeps its capacity between statements.
void tokenize(std::string_view sql, std::string* upperCopy, std::vector<Token>& tokens);

// ASCII upper-casing (identifiers of the dialect are ASCII; other bytes are kept).
std::string upperAscii(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view upperB);

// The value of a String token: quotes removed, '' turned into '.
std::string stringValue(std::string_view tokenText);
// The name a token stands for: upper case for Identifier and Parameter (without the colon),
// as written for QuotedIdentifier (without the quotes).
std::string nameValue(const Token& token, std::string_view sql);

// " (line L, column C)"
std::string positionSuffix(SourcePos pos);
// Throws Error(code, message + position suffix).
[[noreturn]] void failAt(int code, const std::string& message, SourcePos pos);

}  // namespace korva::engine::dialect
