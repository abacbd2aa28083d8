#pragma once
// Internals of the generator, shared by its source files (expressions, queries, statements).
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ast.h"
#include "generator.h"

namespace korva::engine::dialect {

// A result column of a query: its name as the server reports it and its static type.
using OutColumn = CatalogColumn;

// One table or subquery of a FROM clause, as column references see it.
struct Source {
    std::string_view refName;  // what qualified references use: the alias, else the table's name
    std::string_view schema;   // schema of an unaliased table, for schema.table.column
    bool aliased = false;
    bool isTable = false;   // has a rowid
    std::string emitAlias;  // quoted alias in the SQLite text (unique within its FROM)
    std::string body;       // SQLite text of the table or "(subquery)", without the alias
    bool placed = false;    // the subquery's text is already in the output, where FROM wants it
    const std::vector<OutColumn>* columns = nullptr;  // the catalog's, or the subquery's (not copied)
    SourcePos pos;
};

struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
};

// What an expression may contain where it is being generated.
struct ExprContext {
    bool rownum = false;      // ROWNUM (select list and ORDER BY of a block)
    bool aggregates = false;  // MAX, COUNT ... (select list, HAVING, ORDER BY)
    bool outerMarks = false;  // column(+) (the ON of a converted outer join)
};

// A column reference resolved against the scopes.
struct Resolution {
    const Source* source = nullptr;  // null: a routine
    int scopeLevel = 0;              // 0 the current block, 1 its parent ...
    int sourceIndex = -1;            // within its scope
    int column = -1;                 // -1 with a source: the rowid
    std::string routine;             // qualified name of a function called without ()
    SqlType routineType = SqlType::Unknown;
};

// What the (+) marks of one WHERE conjunct say about the tables of its block.
struct MarkScan {
    std::vector<int> marked;    // sources with marked columns
    std::vector<int> unmarked;  // sources referenced without a mark
    bool underOrIn = false;
    bool subquery = false;
    SourcePos markPos;
};

// Facts about the query block being generated.
struct BlockState {
    bool aggregate = false;
    bool rownum = false;
};

// A WITH subquery as the queries after it read it: by its name, with its result columns.
struct NamedQuery {
    std::string_view name;
    const std::vector<OutColumn>* columns = nullptr;
};

// Precedence levels of the emitted SQLite text; an operand whose level is below what its
// place needs is put in parentheses.
enum Level : int {
    kLevelAny = 0,
    kLevelOr = 1,
    kLevelAnd = 2,
    kLevelNot = 3,
    kLevelCompare = 4,
    kLevelOperand = 5,  // what a comparison operand needs
    kLevelAdd = 6,
    kLevelMul = 7,
    kLevelUnary = 8,
    kLevelAtom = 9,
};

class Generator {
public:
    Generator(std::string_view sql, const std::vector<Token>& tokens, Catalog& catalog)
        : sql_(sql), tokens_(tokens), catalog_(catalog) {}

    Translation translate(const Statement& statement);

private:
    // ---- statements (generator.cpp) -----------------------------------------------------
    Translation statement(const Statement& s);
    void beginStatement(const Statement& s);
    Translation finishStatement(Translation::Kind kind);
    void insertStatement(const Statement& s, Translation& t);
    void updateStatement(const Statement& s, Translation& t);
    void deleteStatement(const Statement& s, Translation& t);
    void createTable(const Statement& s, Translation& t);
    void createIndex(const Statement& s, Translation& t);
    void dropStatement(const Statement& s, Translation& t);
    void callStatement(const Statement& s, Translation& t);
    void blockStatement(const Statement& s, Translation& t);
    Source targetSource(const Statement& s, CatalogTable& table, std::string& qualified);
    std::string defaultValue(const Expr& e);

    // ---- queries (generator_query.cpp) --------------------------------------------------
    std::vector<OutColumn> query(const Query& q, const Scope* outer, bool keepOrder);
    std::vector<OutColumn> queryBody(const Query& q, const Scope* outer, bool keepOrder);
    void withClause(const Query& q, const Scope* outer);
    const NamedQuery* namedQuery(std::span<const Name> path) const;
    std::vector<OutColumn> core(const SelectCore& c, const Scope* outer, const std::vector<OrderItem>* orderBy,
                                bool keepOrder, bool named = true);
    std::vector<OutColumn> compound(const Query& q, const Scope* outer, bool keepOrder);
    std::vector<OutColumn> wrappedTerm(const QueryTerm& term, const Scope* outer);
    Source makeSource(const FromItem& item, bool keepOrder, bool inPlace);
    void uniqueAliases(Scope& scope);
    void selectList(const SelectCore& c, const Scope& scope, bool named, std::vector<OutColumn>& columns);
    void expandStar(const SelectItem& item, const Scope& scope, bool named, std::vector<OutColumn>& columns);
    std::string itemName(const SelectItem& item, const std::string* columnName) const;
    void orderBy(const std::vector<OrderItem>& items, const Scope* scope, const std::vector<OutColumn>& columns);
    void fromClause(const SelectCore& c, Scope& scope, std::vector<const Expr*>& where,
                    std::vector<const Expr*>& markedWhere);
    void scanMarks(const Expr& e, const Scope& scope, MarkScan& scan, bool underOrIn);
    bool rownumLimit(const Expr& e, std::string* sql);

    // ---- expressions (generator_expr.cpp) -----------------------------------------------
    SqlType expr(const Expr& e, const Scope& scope, ExprContext ctx, int minLevel);
    SqlType exprBody(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType coerced(const Expr& e, SqlType target, const Scope& scope, ExprContext ctx, int minLevel);
    SqlType column(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType compare(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType like(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType in(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType between(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType caseExpr(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType arith(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType concat(const Expr& e, const Scope& scope, ExprContext ctx);

    // Writes terms from..to joined by `op` (" AND ", " OR "). SQLite reads a AND b AND c ... as a
    // tree as deep as the chain and refuses one deeper than 1000: a long chain is written as
    // parenthesised halves, the same condition in a tree of logarithmic depth.
    static constexpr std::size_t kFlatTerms = 64;
    template <class F>
    void joinBalanced(std::size_t from, std::size_t to, const char* op, F&& term) {
        if (to - from > kFlatTerms) {
            const std::size_t middle = from + (to - from) / 2;
            out_ += '(';
            joinBalanced(from, middle, op, term);
            out_ += ')';
            out_ += op;
            out_ += '(';
            joinBalanced(middle, to, op, term);
            out_ += ')';
            return;
        }
        for (std::size_t i = from; i < to; ++i) {
            if (i > from) out_ += op;
            term(i);
        }
    }
    void concatRange(const Expr& e, std::size_t from, std::size_t to, const Scope& scope, ExprContext ctx);
    SqlType subquery(const Expr& e, const Scope& scope, const char* prefix);
    SqlType call(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType builtin(int which, const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType routineCall(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType decode(const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType aggregate(std::string_view fn, const Expr& e, const Scope& scope, ExprContext ctx);
    SqlType textFunction(std::string_view fn, const Expr& e, const Scope& scope, ExprContext ctx, SqlType result);
    SqlType argumentList(const Expr& e, std::size_t from, const Scope& scope, ExprContext ctx);
    SqlType asText(const Expr& e, const Scope& scope, ExprContext ctx);
    void parameter(std::string_view upperName);

    // ---- names (generator_expr.cpp) -----------------------------------------------------
    Resolution resolve(const Expr& e, const Scope& scope);
    std::optional<Catalog::RoutineInfo> routineInfo(const std::string& name);
    const CatalogTable* table(const std::string& qualified);
    void noteRead(const std::string& qualified);

    // Runs f with the output redirected; returns what it wrote. `expected`: room to reserve, so
    // that a long text is written once instead of through ever larger copies.
    template <class F>
    std::string capture(F&& f, std::size_t expected = 0) {
        std::string saved;
        saved.swap(out_);
        out_.reserve(expected);
        f();
        std::string written;
        written.swap(out_);
        out_.swap(saved);
        return written;
    }

    struct Recursion {
        explicit Recursion(Generator& g);
        ~Recursion() { --generator.recursion_; }
        Generator& generator;
    };

    std::string_view sql_;
    const std::vector<Token>& tokens_;
    Catalog& catalog_;

    std::string out_;
    std::unordered_map<std::string, int> paramIndex_;
    std::vector<std::string> paramNames_;
    std::vector<std::string> tablesRead_;
    struct TableEntry {
        std::optional<CatalogTable> storage;  // a copy, when the catalog does not lend its tables
        const CatalogTable* table = nullptr;
    };
    std::unordered_map<std::string, TableEntry> tables_;
    std::deque<std::vector<OutColumn>> subqueryColumns_;  // columns of the FROM subqueries
    std::vector<NamedQuery> namedQueries_;  // the WITH subqueries in reach, innermost last
    std::unordered_map<std::string, std::optional<Catalog::RoutineInfo>> routines_;
    BlockState* block_ = nullptr;
    const std::string* lastColumnName_ = nullptr;  // set when the last expression was a plain column
    int recursion_ = 0;
    int synthetic_ = 0;
};

// Helpers shared by the generator's files.
std::string quoteIdent(std::string_view name);
void appendQuoted(std::string& out, std::string_view name);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string quoteString(std::string_view text);
std::string joinPath(std::span<const Name> path);
// A number literal the server would read from this text, as SQLite text; empty when not one.
std::string numberLiteral(std::string_view text);
// Flattens the top-level AND of a condition into its conjuncts.
void conjuncts(const Expr* e, std::vector<const Expr*>& out);

}  // namespace korva::engine::dialect
