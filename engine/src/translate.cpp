// translateStatement: tokens, syntax tree, SQLite text.
#include "generator.h"
#include "lexer.h"
#include "parser.h"
#include "translator.h"

namespace korva::engine {

Translation translateStatement(std::string_view sql, Catalog& catalog) {
    std::string upper;
    const std::vector<dialect::Token> tokens = dialect::tokenize(sql, &upper);
    const dialect::StatementPtr statement = dialect::parseStatement(sql, upper, tokens);
    return dialect::generateTranslation(*statement, sql, tokens, catalog);
}

}  // namespace korva::engine
