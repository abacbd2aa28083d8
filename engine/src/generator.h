#pragma once
// SQLite text from the syntax tree, with the server's semantics (see translator.h for the
// contract with the runtime and sqlite_functions.md for the functions the text calls).
#include <string_view>
#include <vector>

#include "ast.h"
#include "lexer.h"
#include "translator.h"

namespace korva::engine::dialect {

// Deepest recursion the generator allows itself (the parser already bounds the tree; this is
// a second fence against running out of stack).
inline constexpr int kMaxGeneratorRecursion = 1000;

Translation generateTranslation(const Statement& statement, std::string_view sql, const std::vector<Token>& tokens,
                                Catalog& catalog);

}  // namespace korva::engine::dialect
