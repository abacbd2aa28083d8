// translateStatement: tokens, syntax tree, SQLite text.
#include "generator.h"
#include "lexer.h"
#include "parser.h"
#include "translator.h"

namespace korva::engine {

Translation translateStatement(std::string_view sql, Catalog& catalog) {
    const std::vector<dialect::Token> tokens = dialect::tokenize(sql);
    const dialect::StatementPtr statement = dialect::parseStatement(sql, tokens);
    return dialect::generateTranslation(*statement, sql, tokens, catalog);
}

}  // namespace korva::engine
