// translateStatement: tokens, syntax tree, SQLite text.
#include "generator.h"
#include "lexer.h"
#include "parser.h"
#include "translator.h"

namespace korva::engine {
namespace {

// The tokens and the upper-case copy of the statement, kept by the thread between statements:
// a long statement then reuses memory already mapped instead of touching fresh pages.
struct Workspace {
    static constexpr std::size_t kMaxKeptBytes = 256 * 1024;  // beyond it a statement's buffers go

    std::vector<dialect::Token> tokens;
    std::string upper;
    bool busy = false;

    void trim() {
        if (tokens.capacity() * sizeof(dialect::Token) > kMaxKeptBytes) {
            std::vector<dialect::Token>().swap(tokens);
        }
        if (upper.capacity() > kMaxKeptBytes) {
            std::string().swap(upper);
        }
    }
};

thread_local Workspace workspace;

Translation translateWith(std::string_view sql, Catalog& catalog, std::vector<dialect::Token>& tokens,
                          std::string& upper) {
    dialect::tokenize(sql, &upper, tokens);
    const dialect::StatementPtr statement = dialect::parseStatement(sql, upper, tokens);
    return dialect::generateTranslation(*statement, sql, tokens, catalog);
}

}  // namespace

Translation translateStatement(std::string_view sql, Catalog& catalog) {
    if (workspace.busy) {  // a translation inside a translation (a catalog that translates)
        std::vector<dialect::Token> tokens;
        std::string upper;
        return translateWith(sql, catalog, tokens, upper);
    }
    workspace.busy = true;
    struct Release {
        ~Release() {
            workspace.trim();
            workspace.busy = false;
        }
    } release;
    return translateWith(sql, catalog, workspace.tokens, workspace.upper);
}

}  // namespace korva::engine
