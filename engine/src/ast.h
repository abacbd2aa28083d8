#pragma once
// Syntax tree of the server dialect, as the parser builds it and the generator reads it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "korva/engine/value.h"
#include "lexer.h"
#include "secret_text.h"

namespace korva::engine::dialect {

// An identifier: upper case when written unquoted, as written when quoted. The text views the
// statement (or its upper-case copy), which outlives the tree.
struct Name {
    std::string_view text;
    bool quoted = false;
    SourcePos pos;
};
// a.b.c: at most three parts (schema.table.column, schema.package.function), kept inline.
class NamePath {
public:
    static constexpr std::size_t kMaxParts = 3;
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Name& operator[](std::size_t i) const { return parts_[i]; }
    const Name& front() const { return parts_[0]; }
    const Name& back() const { return parts_[count_ - 1]; }
    const Name* begin() const { return parts_; }
    const Name* end() const { return parts_ + count_; }
    bool full() const { return count_ == kMaxParts; }
    void push_back(const Name& n) { parts_[count_++] = n; }

private:
    Name parts_[kMaxParts];
    std::size_t count_ = 0;
};

struct Query;
struct Expr;
// Expression nodes live in the statement's arena; the tree holds plain pointers.
using ExprPtr = Expr*;
using QueryPtr = std::unique_ptr<Query>;

enum class ExprKind : uint8_t {
    Null,
    Number,       // text: the literal as written
    String,       // text: the value (never empty: '' parses as Null)
    DateLiteral,  // DATE 'YYYY-MM-DD'; text: the value
    Param,        // text: upper-case name
    Column,       // path; outerMark for (+)
    Rownum,
    Sysdate,
    Negate,    // args[0]
    Not,       // args[0]
    And,       // args: the operands, flattened
    Or,        // args: the operands, flattened
    Arith,     // args[0] op args[1]
    Concat,    // args: the operands of a || b || c, flattened
    Compare,   // args[0] op args[1]
    Like,      // args: value, pattern [, escape]
    In,        // args[0] value, args[1..] the list; or query
    Exists,    // query
    IsNull,    // args[0]
    Between,   // args: value, low, high
    Case,      // args: [operand] (when, then)... [else]; hasOperand, hasElse
    Call,      // path, args; distinct, starArg, parens
    Subquery,  // query
};

enum class ArithOp : uint8_t { Add, Sub, Mul, Div };
enum class CompareOp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

// A long statement makes many nodes: members ordered by size, so that no padding is wasted.
struct Expr {
    SourcePos pos;
    std::string_view text;       // views the statement, its upper-case copy or the arena
    std::span<const Name> path;  // Column and Call: the parts, held by the arena
    std::vector<ExprPtr> args;
    QueryPtr query;
    int depth = 1;  // height of the tree below, subqueries included
    ExprKind kind = ExprKind::Null;
    ArithOp arith = ArithOp::Add;
    CompareOp compare = CompareOp::Eq;
    bool negated = false;    // NOT LIKE, NOT IN, NOT BETWEEN, NOT EXISTS, IS NOT NULL
    bool outerMark = false;  // column(+)
    bool distinct = false;   // aggregate(DISTINCT x)
    bool starArg = false;    // COUNT(*)
    bool parens = false;     // a call written with parentheses
    bool hasOperand = false;
    bool hasElse = false;
    bool grouped = false;    // written inside parentheses (keeps a || chain from flattening)
};

enum class JoinKind : uint8_t { Comma, Inner, Left, Right, Full, Cross };

struct FromItem {
    std::span<const Name> table;  // held by the arena; empty for a subquery
    QueryPtr subquery;
    std::optional<Name> alias;
    JoinKind join = JoinKind::Comma;  // how it joins the items before it
    ExprPtr on = nullptr;
    SourcePos pos;
};

struct SelectItem {
    ExprPtr expr = nullptr;  // null for * and alias.*
    bool star = false;
    std::span<const Name> starQualifier;  // alias.*, held by the arena (empty for a bare *)
    std::optional<Name> alias;
    SourcePos pos;
    uint32_t begin = 0;  // source span of the expression, for the result column name
    uint32_t end = 0;
};

struct SelectCore {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<FromItem> from;
    ExprPtr where = nullptr;
    std::vector<ExprPtr> groupBy;
    ExprPtr having = nullptr;
    SourcePos pos;
};

enum class SetOp : uint8_t { None, UnionAll, Union, Minus, Intersect };

enum class NullsOrder : uint8_t { Default, First, Last };

struct OrderItem {
    ExprPtr expr = nullptr;
    bool descending = false;
    NullsOrder nulls = NullsOrder::Default;
};

// One member of a compound query: a SELECT, or a parenthesised query.
struct QueryTerm {
    SetOp op = SetOp::None;  // how it joins the members before it
    std::unique_ptr<SelectCore> core;
    QueryPtr nested;
    SourcePos pos;
};

// WITH name [(columns)] AS (query): a named subquery the rest of its query reads as a table.
struct CommonTable {
    Name name;
    std::vector<Name> columns;  // empty: the query's own column names
    QueryPtr query;
};

struct Query {
    std::vector<CommonTable> with;  // in order: each sees the ones before it
    std::vector<QueryTerm> terms;
    std::vector<OrderItem> orderBy;
    SourcePos pos;
    uint32_t begin = 0;  // source span: its text's length foretells the length of its translation
    uint32_t end = 0;
    int depth = 1;  // height of the tree below
};

struct ColumnDef {
    Name name;
    std::string declaredType;  // as emitted: NUMBER(10,2), VARCHAR2(30), DATE ...
    bool notNull = false;
    bool primaryKey = false;
    bool unique = false;
    ExprPtr defaultValue = nullptr;
    NamePath references;
    std::vector<Name> referencedColumns;
};

struct TableConstraint {
    enum class Kind : uint8_t { PrimaryKey, Unique, ForeignKey };
    Kind kind = Kind::PrimaryKey;
    std::optional<Name> name;
    std::vector<Name> columns;
    NamePath references;
    std::vector<Name> referencedColumns;
};

struct Assignment {
    Name column;
    ExprPtr value = nullptr;
};

class BlockPool;

// Owner of every expression node of one statement, of their name parts and of the few texts
// that are not a piece of the statement: blocks freed together. Given a pool, the blocks come
// from it and go back to it, so that the next statement builds its tree in memory already
// mapped (the first touch of fresh pages costs more than building the nodes).
class ExprArena {
public:
    explicit ExprArena(BlockPool* pool = nullptr) : nodes_(pool), names_(pool) {}
    ~ExprArena();
    ExprArena(const ExprArena&) = delete;
    ExprArena& operator=(const ExprArena&) = delete;

    Expr* make() { return new (nodes_.next(1)) Expr(); }
    // A copy of the path, its parts side by side.
    std::span<const Name> keep(const NamePath& path);
    // Keeps a text (a string literal with doubled quotes) for as long as the nodes.
    std::string_view keep(std::string text);

    static constexpr std::size_t kBlockBytes = 32 * 1024;
    struct Block {
        alignas(std::max_align_t) unsigned char bytes[kBlockBytes];
    };

private:
    static Block* takeBlock(BlockPool* pool);
    static void giveBack(BlockPool* pool, Block* block);

    // Objects of one size laid out in blocks; `count` of them side by side.
    template <class T>
    struct Run {
        static constexpr std::size_t kPerBlock = kBlockBytes / sizeof(T);
        explicit Run(BlockPool* from) : pool(from) {}
        BlockPool* pool;
        std::vector<Block*> blocks;
        std::size_t used = kPerBlock;  // objects made in the last block

        void* next(std::size_t count) {
            if (used + count > kPerBlock) {
                blocks.push_back(takeBlock(pool));
                used = 0;
            }
            void* at = blocks.back()->bytes + sizeof(T) * used;
            used += count;
            return at;
        }
        std::size_t madeIn(std::size_t block) const { return block + 1 == blocks.size() ? used : kPerBlock; }
    };
    static_assert(std::is_trivially_destructible_v<Name>);

    Run<Expr> nodes_;
    Run<Name> names_;
    std::deque<std::string> texts_;  // a deque: its strings never move, views stay valid
};

// Spare blocks kept between statements for their arenas. Bounded: a statement far longer than
// usual does not leave its memory held for good. Used by one thread at a time.
class BlockPool {
public:
    static constexpr std::size_t kMaxBlocks = 16;

    BlockPool() = default;
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    ExprArena::Block* take();
    void giveBack(ExprArena::Block* block);

private:
    std::vector<ExprArena::Block*> blocks_;
};

struct Statement;
using StatementPtr = std::unique_ptr<Statement>;

struct Statement {
    // Declared first so that it goes last: the nodes outlive everything that points at them.
    std::unique_ptr<ExprArena> arena;

    enum class Kind : uint8_t {
        Query,
        Insert,
        Update,
        Delete,
        CreateTable,
        CreateIndex,
        DropTable,
        DropIndex,
        Block,
        Call,
        Null,  // NULL; inside a block
        SetRole,
        Commit,
        Rollback,
    };
    Kind kind = Kind::Query;
    SourcePos pos;
    uint32_t firstToken = 0;  // token range, for numbering parameters by first appearance
    uint32_t endToken = 0;

    QueryPtr query;               // Query; INSERT ... SELECT
    NamePath target;              // DML table, created/dropped table or index, called routine
    std::optional<Name> alias;    // DML alias
    std::vector<Name> columns;    // INSERT column list; index columns
    std::vector<bool> descending; // index columns
    std::vector<ExprPtr> values;  // INSERT VALUES; call arguments
    std::vector<Assignment> assignments;  // UPDATE SET
    ExprPtr where = nullptr;

    bool temporary = false;  // CREATE GLOBAL TEMPORARY TABLE
    bool unique = false;     // CREATE UNIQUE INDEX
    NamePath indexTable;     // CREATE INDEX ... ON table
    std::vector<ColumnDef> columnDefs;
    std::vector<TableConstraint> constraints;

    std::vector<StatementPtr> steps;  // block

    std::string roleName;
    SecretText rolePassword;
    bool hasPassword = false;
};

}  // namespace korva::engine::dialect
