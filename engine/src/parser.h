#pragma once
// Recursive-descent parser of the server dialect: tokens in, one statement's syntax tree out.
#include <string_view>
#include <vector>

#include "ast.h"
#include "lexer.h"

namespace korva::engine::dialect {

// Deepest nesting of expressions and queries the parser accepts; deeper text is refused with an
// error instead of exhausting the stack.
inline constexpr int kMaxNesting = 200;
// Tallest syntax tree accepted (chains such as a || b + c || d grow a tree without nesting).
inline constexpr int kMaxTreeHeight = 2 * kMaxNesting;

// Parses the whole token list as one statement (a trailing ";" is allowed). Throws Error with
// a server-style code and the position of the fault. `upperSql` is the statement with the
// letters of its unquoted words and parameter names upper-cased (see tokenize); names and texts
// in the tree view it and `sql`.
// `pool`, when given, lends the memory of the tree's nodes (see ExprArena) and must outlive it.
StatementPtr parseStatement(std::string_view sql, std::string_view upperSql, const std::vector<Token>& tokens,
                            BlockPool* pool = nullptr);

}  // namespace korva::engine::dialect
