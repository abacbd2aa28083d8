/*
 * Turns the token vector of one statement into a Statement tree by recursive descent, with one
 * Parser method per grammar rule. The rules descend from statements through queries and select
 * cores to expressions ordered by precedence. Expression nodes come from an ExprArena built on the
 * caller's BlockPool, and the arena is moved into the finished Statement so the nodes stay with
 * it. The Nesting guard bounds recursion depth, and close and measure bound tree height by storing
 * a depth in every finished node. Each syntax error throws through failAt, with a server-style
 * code and the position of the current token.
 */
#include "parser.h"

#include <algorithm>

#include "korva/engine/error.h"

namespace korva::engine::dialect {

namespace {

// Only these six tokens start a binary comparison in predicate.
bool isComparison(TokenType t) {
    return t == TokenType::Eq || t == TokenType::Ne || t == TokenType::Lt || t == TokenType::Le ||
           t == TokenType::Gt || t == TokenType::Ge;
}

// Called only after isComparison, so the default branch stands for the Eq token.
CompareOp compareOp(TokenType t) {
    switch (t) {
        case TokenType::Ne: return CompareOp::Ne;
        case TokenType::Lt: return CompareOp::Lt;
        case TokenType::Le: return CompareOp::Le;
        case TokenType::Gt: return CompareOp::Gt;
        case TokenType::Ge: return CompareOp::Ge;
        default: return CompareOp::Eq;
    }
}

// Used once per statement. Its only state is the token cursor at_, the end offset of the last
// consumed token and the recursion depth.
class Parser {
public:
    Parser(std::string_view sql, std::string_view upperSql, const std::vector<Token>& tokens, BlockPool* pool)
        : sql_(sql), upper_(upperSql), tokens_(tokens), pool_(pool) {}

    // The arena is created before any node and handed to the statement only at the end; if a
    // failure throws first, the local unique_ptr frees it. A block may be followed by '/', a plain
    // statement by ';', and anything after that is error 933.
    StatementPtr statement() {
        auto arena = std::make_unique<ExprArena>(pool_);
        arena_ = arena.get();
        if (at(TokenType::End)) fail(900, "invalid SQL statement");
        StatementPtr stmt;
        if (atKeyword(Kw::BEGIN) || atKeyword(Kw::DECLARE)) {
            stmt = blockStatement();
            accept(TokenType::Slash);
        } else {
            stmt = simpleStatement(/*inBlock=*/false);
            accept(TokenType::Semicolon);
        }
        if (!at(TokenType::End)) fail(933, "SQL command not properly ended");
        stmt->arena = std::move(arena);
        return stmt;
    }

private:
    // ---- token access -------------------------------------------------------------------
    const Token& cur() const { return tokens_[at_]; }
    // Looking past the end of the vector returns the final token, which tokenize makes End, so
    // callers can peek several tokens ahead without bounds checks.
    const Token& ahead(std::size_t n) const {
        return at_ + n < tokens_.size() ? tokens_[at_ + n] : tokens_.back();
    }
    std::string_view text(const Token& t) const { return sql_.substr(t.begin, t.end - t.begin); }
    // The value of a String token: a view of the statement, or a copy when quotes are doubled.
    std::string_view stringText(const Token& t) {
        const std::string_view quoted = text(t);
        const std::string_view inner = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string_view();
        return inner.find('\'') == std::string_view::npos ? inner : arena_->keep(stringValue(quoted));
    }
    bool at(TokenType type) const { return cur().type == type; }
    static bool isKeyword(const Token& t, Kw kw) { return t.keyword == kw; }
    bool atKeyword(Kw kw) const { return cur().keyword == kw; }
    // Records where the consumed token ended, for the text spans of queries and select items. On
    // End the cursor no longer moves, so repeated advances stay in range.
    void advance() {
        lastEnd_ = cur().end;
        if (cur().type != TokenType::End) ++at_;
    }
    bool accept(TokenType type) {
        if (!at(type)) return false;
        advance();
        return true;
    }
    bool acceptKeyword(Kw kw) {
        if (!atKeyword(kw)) return false;
        advance();
        return true;
    }
    void expect(TokenType type, int code, const char* message) {
        if (!accept(type)) fail(code, message);
    }
    void expectKeyword(Kw kw) {
        if (!acceptKeyword(kw)) fail(905, "missing keyword");
    }
    void expectRightParen() { expect(TokenType::RParen, 907, "missing right parenthesis"); }

    [[noreturn]] void fail(int code, const std::string& message) const { failAt(code, message, cur().pos); }

    // Reserved words such as FROM cannot serve as names unless they are quoted.
    bool atPlainName() const {
        return (at(TokenType::Identifier) && !cur().reserved) ||
               at(TokenType::QuotedIdentifier);
    }

    // Unquoted names are read from the upper-cased copy at the same offsets, so emp and EMP give
    // the same text. Quoted names keep their case and lose their two quotes. A reserved word gives
    // 904, any other token 931.
    Name name() {
        if (!atPlainName()) {
            if (at(TokenType::Identifier)) fail(904, "invalid identifier");
            fail(931, "missing identifier");
        }
        const Token& t = cur();
        const bool quoted = t.type == TokenType::QuotedIdentifier;
        Name n{quoted ? sql_.substr(t.begin + 1, t.end - t.begin - 2) : upper_.substr(t.begin, t.end - t.begin),
               quoted, t.pos};
        advance();
        return n;
    }

    // Stops before a dot that is followed by '*', leaving t.* to selectItem.
    NamePath namePath() {
        NamePath path;
        path.push_back(name());
        while (at(TokenType::Dot) && ahead(1).type != TokenType::Star) {
            if (path.full()) fail(904, "invalid identifier");
            advance();
            path.push_back(name());
        }
        return path;
    }

    std::vector<Name> nameList() {
        expect(TokenType::LParen, 906, "missing left parenthesis");
        std::vector<Name> names;
        do {
            names.push_back(name());
        } while (accept(TokenType::Comma));
        expectRightParen();
        return names;
    }

    // Raises the parser's depth while alive and throws once it passes kMaxNesting. The destructor
    // also runs when a failure unwinds the stack, so the count stays balanced.
    struct Nesting {
        explicit Nesting(Parser& p) : parser(p) {
            if (++parser.depth_ > kMaxNesting) failTooDeep(parser.cur().pos);
        }
        ~Nesting() { --parser.depth_; }
        Parser& parser;
    };

    // firstToken and endToken bracket the statement's tokens as indices; finish sets endToken one
    // past the last token consumed.
    StatementPtr makeStatement(Statement::Kind kind) {
        auto s = std::make_unique<Statement>();
        s->kind = kind;
        s->pos = cur().pos;
        s->firstToken = static_cast<uint32_t>(at_);
        return s;
    }
    void finish(Statement& s) const { s.endToken = static_cast<uint32_t>(at_); }

    // ---- statements ---------------------------------------------------------------------
    StatementPtr simpleStatement(bool inBlock) {
        if (atQueryStart() || at(TokenType::LParen)) {
            if (inBlock) failBlock();
            auto s = makeStatement(Statement::Kind::Query);
            s->query = query();
            finish(*s);
            return s;
        }
        if (atKeyword(Kw::INSERT)) return insertStatement();
        if (atKeyword(Kw::UPDATE)) return updateStatement();
        if (atKeyword(Kw::DELETE)) return deleteStatement();
        if (atKeyword(Kw::COMMIT) || atKeyword(Kw::ROLLBACK)) return transactionStatement();
        if (!inBlock) {
            if (atKeyword(Kw::CREATE)) return createStatement();
            if (atKeyword(Kw::DROP)) return dropStatement();
            if (atKeyword(Kw::SET)) return setRoleStatement();
            if (atKeyword(Kw::CALL) || atKeyword(Kw::EXEC) || atKeyword(Kw::EXECUTE)) {
                advance();
                return callStatement();
            }
        }
        // Example: in ALTER TABLE t ..., ALTER is followed by TABLE rather than '.', '(', ';' or
        // the end, so callAhead returns false and the statement is error 900.
        if (atPlainName() && (inBlock || callAhead())) return callStatement();
        if (inBlock) failBlock();
        fail(900, "invalid SQL statement");
    }

    // name(.name)* followed by "(", ";" or the end: a procedure call rather than a command the
    // dialect does not know (ALTER TABLE ...).
    bool callAhead() const {
        std::size_t n = 0;
        for (;;) {
            const TokenType t = ahead(n).type;
            if (t != TokenType::Identifier && t != TokenType::QuotedIdentifier) return false;
            const TokenType next = ahead(n + 1).type;
            if (next == TokenType::Dot) {
                n += 2;
                continue;
            }
            return next == TokenType::LParen || next == TokenType::Semicolon || next == TokenType::End;
        }
    }

    // Quotes the symbol at the cursor, or end-of-file, in the PLS-00103 message.
    [[noreturn]] void failBlock() const {
        std::string symbol = at(TokenType::End) ? "end-of-file" : std::string(text(cur()));
        fail(6550, "PLS-00103: Encountered the symbol \"" + symbol + "\"");
    }

    StatementPtr blockStatement() {
        auto s = makeStatement(Statement::Kind::Block);
        if (atKeyword(Kw::DECLARE)) fail(6550, "PLS-00103: declarations in anonymous blocks are not supported");
        blockBody(*s);
        finish(*s);
        return s;
    }

    // BEGIN step; step; ... END;  (nested blocks add their steps in place)
    void blockBody(Statement& block) {
        // Nesting also bounds how deeply BEGIN blocks can be nested.
        Nesting nesting(*this);
        if (!acceptKeyword(Kw::BEGIN)) failBlock();
        while (!atKeyword(Kw::END)) {
            if (at(TokenType::End)) failBlock();
            // A nested block consumes its own END and ';', so the loop continues without the
            // semicolon check below.
            if (atKeyword(Kw::BEGIN)) {
                blockBody(block);
                continue;
            }
            // NULL as a step does nothing and adds no step.
            if (atKeyword(Kw::NULL_)) {
                advance();
            } else if (atKeyword(Kw::EXCEPTION) || atKeyword(Kw::DECLARE) || atKeyword(Kw::IF) ||
                       atKeyword(Kw::LOOP) || atKeyword(Kw::FOR) || atKeyword(Kw::WHILE) || atKeyword(Kw::RETURN)) {
                failBlock();
            } else {
                block.steps.push_back(simpleStatement(/*inBlock=*/true));
            }
            // Every step, NULL included, must end with ';'.
            if (!accept(TokenType::Semicolon)) failBlock();
        }
        advance();  // END
        // After END comes either ';' or the end of the text; statement may then still take a '/'
        // after the outermost block.
        if (!accept(TokenType::Semicolon) && !at(TokenType::End)) failBlock();
    }

    // The argument list is optional: proc, proc() and proc(1, 2) all parse, the first two with no
    // values.
    StatementPtr callStatement() {
        auto s = makeStatement(Statement::Kind::Call);
        s->target = namePath();
        if (accept(TokenType::LParen)) {
            if (!at(TokenType::RParen)) {
                do {
                    s->values.push_back(expr());
                } while (accept(TokenType::Comma));
            }
            expectRightParen();
        }
        finish(*s);
        return s;
    }

    StatementPtr transactionStatement() {
        auto s = makeStatement(atKeyword(Kw::COMMIT) ? Statement::Kind::Commit : Statement::Kind::Rollback);
        advance();
        // WORK after COMMIT or ROLLBACK is accepted and not recorded.
        acceptKeyword(Kw::WORK);
        finish(*s);
        return s;
    }

    // SET is only known as SET ROLE; an optional password follows IDENTIFIED BY.
    StatementPtr setRoleStatement() {
        auto s = makeStatement(Statement::Kind::SetRole);
        advance();  // SET
        if (!acceptKeyword(Kw::ROLE)) fail(900, "invalid SQL statement");
        s->roleName = std::string(name().text);
        if (acceptKeyword(Kw::IDENTIFIED)) {
            expectKeyword(Kw::BY);
            s->rolePassword = password();
            s->hasPassword = true;
        }
        finish(*s);
        return s;
    }

    // A password as written: a quoted identifier without its quotes, or the run of letters and
    // digits up to the next blank or separator.
    std::string password() {
        if (at(TokenType::QuotedIdentifier)) {
            std::string value = nameValue(cur(), sql_);
            advance();
            return value;
        }
        if (!at(TokenType::Identifier) && !at(TokenType::Number)) fail(988, "missing or invalid password(s)");
        uint32_t begin = cur().begin;
        uint32_t end = cur().end;
        advance();
        // Identifier and Number tokens that touch, with no gap between their spans, are joined
        // into one password. It is taken from the original text, so its case is kept.
        while ((at(TokenType::Identifier) || at(TokenType::Number)) && cur().begin == end) {
            end = cur().end;
            advance();
        }
        return std::string(sql_.substr(begin, end - begin));
    }

    StatementPtr insertStatement() {
        auto s = makeStatement(Statement::Kind::Insert);
        advance();  // INSERT
        if (!acceptKeyword(Kw::INTO)) fail(925, "missing INTO keyword");
        s->target = tableName();
        // An alias is any plain name right after the table, so a reserved word such as VALUES or
        // SELECT is never taken as one.
        if (atPlainName()) s->alias = name();
        // A '(' directly followed by SELECT or WITH opens the source query rather than a column
        // list, so INSERT INTO t (SELECT ...) parses as a query insert.
        if (at(TokenType::LParen) && !isKeyword(ahead(1), Kw::SELECT) && !isKeyword(ahead(1), Kw::WITH)) {
            s->columns = nameList();
        }
        if (acceptKeyword(Kw::VALUES)) {
            expect(TokenType::LParen, 906, "missing left parenthesis");
            do {
                s->values.push_back(expr());
            } while (accept(TokenType::Comma));
            expectRightParen();
        } else if (atQueryStart() || at(TokenType::LParen)) {
            s->query = query();
        } else {
            fail(926, "missing VALUES keyword");
        }
        finish(*s);
        return s;
    }

    // Each assignment target may be qualified once. The qualifier must match the alias if there is
    // one, otherwise the last part of the table name. Example: UPDATE s.emp e SET e.sal = 1
    // passes, while SET emp.sal = 1 fails with 904 because of the alias.
    StatementPtr updateStatement() {
        auto s = makeStatement(Statement::Kind::Update);
        advance();  // UPDATE
        s->target = tableName();
        if (atPlainName()) s->alias = name();
        if (!acceptKeyword(Kw::SET)) fail(971, "missing SET keyword");
        do {
            NamePath column = namePath();
            if (column.size() > 2) failAt(904, "invalid identifier", column.front().pos);
            if (column.size() == 2) {
                const Name& qualifier = column.front();
                bool matches = s->alias ? qualifier.text == s->alias->text : qualifier.text == s->target.back().text;
                if (!matches) {
                    failAt(904,
                           "\"" + std::string(qualifier.text) + "\".\"" + std::string(column.back().text) +
                               "\": invalid identifier",
                           qualifier.pos);
                }
            }
            expect(TokenType::Eq, 927, "missing equal sign");
            s->assignments.push_back({column.back(), expr()});
        } while (accept(TokenType::Comma));
        if (acceptKeyword(Kw::WHERE)) s->where = expr();
        finish(*s);
        return s;
    }

    StatementPtr deleteStatement() {
        auto s = makeStatement(Statement::Kind::Delete);
        advance();  // DELETE
        // FROM is optional, so DELETE emp is accepted.
        acceptKeyword(Kw::FROM);
        s->target = tableName();
        if (atPlainName()) s->alias = name();
        if (acceptKeyword(Kw::WHERE)) s->where = expr();
        finish(*s);
        return s;
    }

    // A table name has at most two parts; a third gives 903.
    NamePath tableName() {
        if (!atPlainName()) fail(903, "invalid table name");
        NamePath path = namePath();
        if (path.size() > 2) failAt(903, "invalid table name", path.front().pos);
        return path;
    }

    // Handles CREATE [GLOBAL TEMPORARY] TABLE and CREATE [UNIQUE] INDEX. UNIQUE must be followed
    // by INDEX, and neither UNIQUE nor INDEX may follow GLOBAL TEMPORARY.
    StatementPtr createStatement() {
        auto s = makeStatement(Statement::Kind::CreateTable);
        advance();  // CREATE
        if (acceptKeyword(Kw::GLOBAL)) {
            expectKeyword(Kw::TEMPORARY);
            s->temporary = true;
        }
        if (!s->temporary && acceptKeyword(Kw::UNIQUE)) {
            s->unique = true;
            if (!atKeyword(Kw::INDEX)) fail(901, "invalid CREATE command");
        }
        if (acceptKeyword(Kw::TABLE)) {
            s->target = tableName();
            tableElements(*s);
            // ON COMMIT PRESERVE ROWS or ON COMMIT DELETE ROWS is checked but not stored.
            if (acceptKeyword(Kw::ON)) {
                expectKeyword(Kw::COMMIT);
                if (!acceptKeyword(Kw::PRESERVE) && !acceptKeyword(Kw::DELETE)) fail(905, "missing keyword");
                expectKeyword(Kw::ROWS);
            }
        } else if (!s->temporary && acceptKeyword(Kw::INDEX)) {
            s->kind = Statement::Kind::CreateIndex;
            s->target = tableName();
            if (!acceptKeyword(Kw::ON)) fail(969, "missing ON keyword");
            s->indexTable = tableName();
            expect(TokenType::LParen, 906, "missing left parenthesis");
            // descending grows alongside columns, with one flag per indexed column.
            do {
                s->columns.push_back(name());
                bool desc = acceptKeyword(Kw::DESC);
                if (!desc) acceptKeyword(Kw::ASC);
                s->descending.push_back(desc);
            } while (accept(TokenType::Comma));
            expectRightParen();
        } else {
            fail(901, "invalid CREATE command");
        }
        finish(*s);
        return s;
    }

    // An element starting with CONSTRAINT, PRIMARY, UNIQUE or FOREIGN is a table constraint; every
    // other element is a column definition.
    void tableElements(Statement& s) {
        expect(TokenType::LParen, 906, "missing left parenthesis");
        do {
            if (atKeyword(Kw::CONSTRAINT) || atKeyword(Kw::PRIMARY) || atKeyword(Kw::UNIQUE) || atKeyword(Kw::FOREIGN)) {
                s.constraints.push_back(tableConstraint());
            } else {
                s.columnDefs.push_back(columnDef());
            }
        } while (accept(TokenType::Comma));
        expectRightParen();
        // A list made only of constraints has no column and is rejected with 904.
        if (s.columnDefs.empty()) fail(904, "invalid identifier");
    }

    // Takes an optional CONSTRAINT name, then PRIMARY KEY, UNIQUE or FOREIGN KEY ... REFERENCES;
    // the referenced column list is optional.
    TableConstraint tableConstraint() {
        TableConstraint c;
        if (acceptKeyword(Kw::CONSTRAINT)) c.name = name();
        if (acceptKeyword(Kw::PRIMARY)) {
            expectKeyword(Kw::KEY);
            c.kind = TableConstraint::Kind::PrimaryKey;
            c.columns = nameList();
        } else if (acceptKeyword(Kw::UNIQUE)) {
            c.kind = TableConstraint::Kind::Unique;
            c.columns = nameList();
        } else if (acceptKeyword(Kw::FOREIGN)) {
            expectKeyword(Kw::KEY);
            c.kind = TableConstraint::Kind::ForeignKey;
            c.columns = nameList();
            expectKeyword(Kw::REFERENCES);
            c.references = tableName();
            if (at(TokenType::LParen)) c.referencedColumns = nameList();
        } else {
            fail(902, "invalid datatype");
        }
        return c;
    }

    // Column constraints may come in any order and may repeat. A CONSTRAINT name is parsed and
    // dropped, a plain NULL is accepted with no effect, and the loop ends at the first word that
    // is none of these.
    ColumnDef columnDef() {
        ColumnDef c;
        c.name = name();
        c.declaredType = dataType();
        for (;;) {
            if (acceptKeyword(Kw::CONSTRAINT)) name();
            if (acceptKeyword(Kw::NOT)) {
                if (!acceptKeyword(Kw::NULL_)) fail(905, "missing keyword");
                c.notNull = true;
            } else if (acceptKeyword(Kw::NULL_)) {
            } else if (acceptKeyword(Kw::PRIMARY)) {
                expectKeyword(Kw::KEY);
                c.primaryKey = true;
            } else if (acceptKeyword(Kw::UNIQUE)) {
                c.unique = true;
            } else if (acceptKeyword(Kw::DEFAULT)) {
                c.defaultValue = expr();
            } else if (acceptKeyword(Kw::REFERENCES)) {
                c.references = tableName();
                if (at(TokenType::LParen)) c.referencedColumns = nameList();
            } else {
                return c;
            }
        }
    }

    // The declared type as the schema keeps it; the runtime reads column types back from it.
    std::string dataType() {
        // Synonyms collapse to one spelling: DECIMAL(10,-2) is kept as NUMBER(10,-2), INT as
        // INTEGER, NVARCHAR2(20 CHAR) as VARCHAR2(20), and a bare CHAR as CHAR(1). Only an
        // unquoted word can be a type, and an unknown word is 902.
        if (!at(TokenType::Identifier)) fail(902, "invalid datatype");
        std::string type = upperAscii(text(cur()));
        SourcePos pos = cur().pos;
        advance();
        if (type == "NUMBER" || type == "FLOAT" || type == "DECIMAL" || type == "NUMERIC") {
            std::string out = "NUMBER";
            if (accept(TokenType::LParen)) {
                out += "(" + typeNumber();
                if (accept(TokenType::Comma)) {
                    bool negative = accept(TokenType::Minus);
                    out += std::string(",") + (negative ? "-" : "") + typeNumber();
                }
                expectRightParen();
                out += ")";
            }
            return out;
        }
        if (type == "INTEGER" || type == "INT" || type == "SMALLINT") return "INTEGER";
        if (type == "DATE") return "DATE";
        if (type == "CLOB" || type == "NCLOB") return "CLOB";
        if (type == "VARCHAR2" || type == "VARCHAR" || type == "NVARCHAR2") {
            return "VARCHAR2(" + textLength(/*required=*/true) + ")";
        }
        if (type == "CHAR" || type == "NCHAR") {
            std::string length = textLength(/*required=*/false);
            return "CHAR(" + (length.empty() ? std::string("1") : length) + ")";
        }
        failAt(902, "invalid datatype", pos);
    }

    // Only a Number token is accepted, and it is copied as written.
    std::string typeNumber() {
        if (!at(TokenType::Number)) fail(910, "specified length too long for its datatype");
        std::string n(text(cur()));
        advance();
        return n;
    }

    // Without '(' the optional length is empty. BYTE or CHAR after the number is accepted and
    // dropped.
    std::string textLength(bool required) {
        if (!at(TokenType::LParen)) {
            if (required) fail(906, "missing left parenthesis");
            return {};
        }
        advance();
        std::string n = typeNumber();
        if (!acceptKeyword(Kw::BYTE)) acceptKeyword(Kw::CHAR);
        expectRightParen();
        return n;
    }

    StatementPtr dropStatement() {
        auto s = makeStatement(Statement::Kind::DropTable);
        advance();  // DROP
        if (acceptKeyword(Kw::TABLE)) {
            s->target = tableName();
            // CASCADE CONSTRAINTS and PURGE are accepted and not recorded.
            if (acceptKeyword(Kw::CASCADE)) expectKeyword(Kw::CONSTRAINTS);
            acceptKeyword(Kw::PURGE);
        } else if (acceptKeyword(Kw::INDEX)) {
            s->kind = Statement::Kind::DropIndex;
            s->target = tableName();
        } else {
            fail(950, "invalid DROP option");
        }
        finish(*s);
        return s;
    }

    // ---- queries ------------------------------------------------------------------------
    bool atQueryStart() const { return atKeyword(Kw::SELECT) || atKeyword(Kw::WITH); }

    // A query is an optional WITH list, then one or more terms joined by set operators, kept left
    // to right in terms, then an ORDER BY over the whole result. MINUS and EXCEPT both give
    // SetOp::Minus, and the first term carries SetOp::None.
    QueryPtr query() {
        Nesting nesting(*this);
        auto q = std::make_unique<Query>();
        q->pos = cur().pos;
        q->begin = cur().begin;
        if (acceptKeyword(Kw::WITH)) {
            do {
                q->with.push_back(commonTable());
            } while (accept(TokenType::Comma));
        }
        q->terms.push_back(queryTerm(SetOp::None));
        for (;;) {
            SetOp op = SetOp::None;
            if (acceptKeyword(Kw::UNION)) {
                op = acceptKeyword(Kw::ALL) ? SetOp::UnionAll : SetOp::Union;
            } else if (acceptKeyword(Kw::MINUS) || acceptKeyword(Kw::EXCEPT)) {
                op = SetOp::Minus;
            } else if (acceptKeyword(Kw::INTERSECT)) {
                op = SetOp::Intersect;
            } else {
                break;
            }
            q->terms.push_back(queryTerm(op));
        }
        if (acceptKeyword(Kw::ORDER)) {
            expectKeyword(Kw::BY);
            do {
                q->orderBy.push_back(orderItem());
            } while (accept(TokenType::Comma));
        }
        // begin and end span the query's text; end is where its last consumed token ended.
        q->end = std::max(q->begin, lastEnd_);
        measure(*q);
        return q;
    }

    // Parses name [(columns)] AS (query); the inner text must start with SELECT or WITH.
    CommonTable commonTable() {
        CommonTable table;
        if (!atPlainName()) fail(903, "invalid table name");
        table.name = name();
        if (at(TokenType::LParen)) table.columns = nameList();
        expectKeyword(Kw::AS);
        expect(TokenType::LParen, 906, "missing left parenthesis");
        if (!atQueryStart()) fail(928, "missing SELECT keyword");
        table.query = query();
        expectRightParen();
        return table;
    }

    // A term is either a parenthesised query or a SELECT core; anything else is 928.
    QueryTerm queryTerm(SetOp op) {
        QueryTerm term;
        term.op = op;
        term.pos = cur().pos;
        if (accept(TokenType::LParen)) {
            term.nested = query();
            expectRightParen();
        } else if (atKeyword(Kw::SELECT)) {
            term.core = selectCore();
        } else {
            fail(928, "missing SELECT keyword");
        }
        return term;
    }

    OrderItem orderItem() {
        OrderItem item;
        item.expr = expr();
        if (acceptKeyword(Kw::DESC)) {
            item.descending = true;
        } else {
            acceptKeyword(Kw::ASC);
        }
        // Without NULLS FIRST or NULLS LAST, nulls keeps its default value.
        if (acceptKeyword(Kw::NULLS)) {
            if (acceptKeyword(Kw::FIRST)) {
                item.nulls = NullsOrder::First;
            } else if (acceptKeyword(Kw::LAST)) {
                item.nulls = NullsOrder::Last;
            } else {
                fail(905, "missing keyword");
            }
        }
        return item;
    }

    // A bare * must be the only select item: SELECT *, a fails with 923 at the star, while SELECT
    // t.*, a passes. FROM is always required.
    std::unique_ptr<SelectCore> selectCore() {
        auto core = std::make_unique<SelectCore>();
        core->pos = cur().pos;
        advance();  // SELECT
        if (acceptKeyword(Kw::DISTINCT) || acceptKeyword(Kw::UNIQUE)) {
            core->distinct = true;
        } else {
            acceptKeyword(Kw::ALL);
        }
        core->items.reserve(16);  // room for a usual select list: no copies while it grows
        do {
            core->items.push_back(selectItem());
        } while (accept(TokenType::Comma));
        for (const SelectItem& item : core->items) {
            if (item.star && item.starQualifier.empty() && core->items.size() > 1) {
                failAt(923, "FROM keyword not found where expected", item.pos);
            }
        }
        if (!acceptKeyword(Kw::FROM)) fail(923, "FROM keyword not found where expected");
        fromList(*core);
        if (acceptKeyword(Kw::WHERE)) core->where = expr();
        // GROUP BY and HAVING may come in either order, each once. A second occurrence ends the
        // loop and leaves its tokens to the callers, where statement rejects them as not properly
        // ended.
        for (;;) {
            if (atKeyword(Kw::GROUP) && isKeyword(ahead(1), Kw::BY) && core->groupBy.empty()) {
                advance();
                advance();
                do {
                    core->groupBy.push_back(expr());
                } while (accept(TokenType::Comma));
            } else if (!core->having && acceptKeyword(Kw::HAVING)) {
                core->having = expr();
            } else {
                break;
            }
        }
        if (atKeyword(Kw::CONNECT) || atKeyword(Kw::START)) fail(933, "hierarchical queries are not supported");
        return core;
    }

    // The alias may follow with or without AS; without AS, only a non-reserved name is taken.
    SelectItem selectItem() {
        SelectItem item;
        item.pos = cur().pos;
        if (accept(TokenType::Star)) {
            item.star = true;
            return item;
        }
        if (qualifiedStarAhead()) {
            item.star = true;
            // The qualifier path is kept in the arena. The two advances consume the '.' and '*'
            // that namePath left in place.
            item.starQualifier = arena_->keep(namePath());
            advance();  // .
            advance();  // *
            return item;
        }
        item.begin = cur().begin;
        item.expr = expr();
        // The expression's source span ends with its last token, before any alias.
        item.end = lastEnd_;
        if (acceptKeyword(Kw::AS)) {
            item.alias = name();
        } else if (atPlainName()) {
            item.alias = name();
        }
        return item;
    }

    // name(.name)*.* ahead?
    bool qualifiedStarAhead() const {
        // Example: t.* and s.t.* give true, while t.c gives false once the token after c is not a
        // dot.
        std::size_t n = 0;
        for (;;) {
            const Token& t = ahead(n);
            if (t.type != TokenType::Identifier && t.type != TokenType::QuotedIdentifier) return false;
            if (ahead(n + 1).type != TokenType::Dot) return false;
            if (ahead(n + 2).type == TokenType::Star) return true;
            n += 2;
        }
    }

    // Items are separated by commas or ANSI joins. Every join other than CROSS needs ON, and LEFT,
    // RIGHT and FULL take an optional OUTER. The list ends at the first token that is neither,
    // such as WHERE.
    void fromList(SelectCore& core) {
        core.from.reserve(8);
        core.from.push_back(fromItem(JoinKind::Comma));
        for (;;) {
            if (accept(TokenType::Comma)) {
                core.from.push_back(fromItem(JoinKind::Comma));
                continue;
            }
            JoinKind kind;
            if (acceptKeyword(Kw::JOIN)) {
                kind = JoinKind::Inner;
            } else if (acceptKeyword(Kw::INNER)) {
                kind = JoinKind::Inner;
                expectKeyword(Kw::JOIN);
            } else if (atKeyword(Kw::LEFT) || atKeyword(Kw::RIGHT) || atKeyword(Kw::FULL)) {
                kind = atKeyword(Kw::LEFT) ? JoinKind::Left : atKeyword(Kw::RIGHT) ? JoinKind::Right : JoinKind::Full;
                advance();
                acceptKeyword(Kw::OUTER);
                expectKeyword(Kw::JOIN);
            } else if (acceptKeyword(Kw::CROSS)) {
                kind = JoinKind::Cross;
                expectKeyword(Kw::JOIN);
            } else {
                if (atKeyword(Kw::NATURAL)) fail(933, "NATURAL joins are not supported");
                return;
            }
            FromItem item = fromItem(kind);
            if (kind != JoinKind::Cross) {
                if (!acceptKeyword(Kw::ON)) fail(905, "missing keyword");
                item.on = expr();
            }
            core.from.push_back(std::move(item));
        }
    }

    // A '(' must open a query, possibly itself parenthesised; otherwise a table name follows. AS
    // before the alias is optional.
    FromItem fromItem(JoinKind join) {
        FromItem item;
        item.join = join;
        item.pos = cur().pos;
        if (accept(TokenType::LParen)) {
            if (!atQueryStart() && !at(TokenType::LParen)) fail(903, "invalid table name");
            item.subquery = query();
            expectRightParen();
        } else {
            item.table = arena_->keep(tableName());
        }
        acceptKeyword(Kw::AS);
        if (atPlainName()) item.alias = name();
        return item;
    }

    // ---- expressions --------------------------------------------------------------------
    ExprPtr node(ExprKind kind, const Token& first) {
        Expr* e = arena_->make();
        e->kind = kind;
        e->pos = first.pos;
        return e;
    }

    // wrap gives the new node the position of its first operand and reserves room for two
    // arguments, the usual binary case.
    ExprPtr wrap(ExprKind kind, ExprPtr first) {
        Expr* e = arena_->make();
        e->kind = kind;
        e->pos = first->pos;
        e->args.reserve(2);
        e->args.push_back(first);
        return e;
    }

    // Measures the height of a finished node. Chains (a + b - c || d ...)
    // build trees without recursion, so the height is checked here as well as the nesting.
    void close(Expr& e) const {
        // A subquery's height counts like a child's, so deep nesting through subqueries is caught
        // too. Example: a node whose children have depths 1 and 3 gets depth 4.
        int depth = e.query ? e.query->depth : 0;
        for (const ExprPtr& arg : e.args) depth = std::max(depth, arg->depth);
        e.depth = depth + 1;
        if (e.depth > kMaxTreeHeight) failTooDeep(e.pos);
    }

    [[noreturn]] static void failTooDeep(SourcePos pos) {
        failAt(kSyntax, "statement nested too deeply (more than " + std::to_string(kMaxNesting) + " levels)", pos);
    }

    // A missing optional expression counts as height 0.
    static int height(const ExprPtr& e) { return e ? e->depth : 0; }

    // Applies the rule of close to a query: one more than the tallest of its WITH tables, nested
    // terms, select items, FROM subqueries, join conditions, grouping, WHERE, HAVING and ORDER BY
    // expressions.
    void measure(Query& q) const {
        int depth = 0;
        for (const CommonTable& table : q.with) depth = std::max(depth, table.query->depth);
        for (const QueryTerm& term : q.terms) {
            if (term.nested) depth = std::max(depth, term.nested->depth);
            if (!term.core) continue;
            const SelectCore& core = *term.core;
            for (const SelectItem& item : core.items) depth = std::max(depth, height(item.expr));
            for (const FromItem& item : core.from) {
                if (item.subquery) depth = std::max(depth, item.subquery->depth);
                depth = std::max(depth, height(item.on));
            }
            for (const ExprPtr& e : core.groupBy) depth = std::max(depth, height(e));
            depth = std::max({depth, height(core.where), height(core.having)});
        }
        for (const OrderItem& item : q.orderBy) depth = std::max(depth, height(item.expr));
        q.depth = depth + 1;
        if (q.depth > kMaxTreeHeight) failTooDeep(q.pos);
    }

    ExprPtr expr() {
        // Each full expression counts one level of Nesting, which bounds recursion through
        // parentheses, arguments and lists.
        Nesting nesting(*this);
        return orExpr();
    }

    // a OR b OR c becomes one Or node with three arguments rather than a chain. AND binds tighter
    // and is built the same way in andExpr.
    ExprPtr orExpr() {
        ExprPtr left = andExpr();
        if (!atKeyword(Kw::OR)) return left;
        ExprPtr e = wrap(ExprKind::Or, std::move(left));
        while (acceptKeyword(Kw::OR)) e->args.push_back(andExpr());
        close(*e);
        return e;
    }

    ExprPtr andExpr() {
        ExprPtr left = notExpr();
        if (!atKeyword(Kw::AND)) return left;
        ExprPtr e = wrap(ExprKind::And, std::move(left));
        while (acceptKeyword(Kw::AND)) e->args.push_back(notExpr());
        close(*e);
        return e;
    }

    ExprPtr notExpr() {
        if (atKeyword(Kw::NOT)) {
            // Each NOT counts one level of nesting, so long runs of NOT stay bounded.
            Nesting nesting(*this);
            ExprPtr e = node(ExprKind::Not, cur());
            advance();
            e->args.push_back(notExpr());
            close(*e);
            return e;
        }
        return predicate();
    }

    // Operands are parsed with additive. The AND in BETWEEN x AND y is therefore not taken as a
    // logical AND. A comparison also does not chain: in a = b = c the second = is left unconsumed.
    ExprPtr predicate() {
        if (atKeyword(Kw::EXISTS)) {
            ExprPtr e = node(ExprKind::Exists, cur());
            advance();
            expect(TokenType::LParen, 906, "missing left parenthesis");
            e->query = query();
            expectRightParen();
            close(*e);
            return e;
        }
        ExprPtr left = additive();
        if (isComparison(cur().type)) {
            CompareOp op = compareOp(cur().type);
            advance();
            if (atKeyword(Kw::ANY) || atKeyword(Kw::SOME) || atKeyword(Kw::ALL)) fail(936, "ANY and ALL comparisons are not supported");
            ExprPtr e = wrap(ExprKind::Compare, std::move(left));
            e->compare = op;
            e->args.push_back(additive());
            close(*e);
            return e;
        }
        if (acceptKeyword(Kw::IS)) {
            ExprPtr e = wrap(ExprKind::IsNull, std::move(left));
            e->negated = acceptKeyword(Kw::NOT);
            if (!acceptKeyword(Kw::NULL_)) fail(908, "missing NULL keyword");
            close(*e);
            return e;
        }
        bool negated = false;
        // NOT here must introduce NOT LIKE, NOT IN or NOT BETWEEN; any other next word is 920.
        if (atKeyword(Kw::NOT)) {
            const Token& next = ahead(1);
            if (!isKeyword(next, Kw::LIKE) && !isKeyword(next, Kw::IN) && !isKeyword(next, Kw::BETWEEN)) {
                fail(920, "invalid relational operator");
            }
            advance();
            negated = true;
        }
        if (acceptKeyword(Kw::LIKE)) {
            ExprPtr e = wrap(ExprKind::Like, std::move(left));
            e->negated = negated;
            e->args.push_back(additive());
            // ESCAPE adds a third argument after the pattern.
            if (acceptKeyword(Kw::ESCAPE)) e->args.push_back(additive());
            close(*e);
            return e;
        }
        if (acceptKeyword(Kw::IN)) {
            ExprPtr e = wrap(ExprKind::In, std::move(left));
            e->negated = negated;
            expect(TokenType::LParen, 906, "missing left parenthesis");
            // IN takes either a subquery, stored in query, or a list of expressions appended to
            // args after the left operand.
            if (atQueryStart()) {
                e->query = query();
            } else {
                do {
                    e->args.push_back(expr());
                } while (accept(TokenType::Comma));
            }
            expectRightParen();
            close(*e);
            return e;
        }
        if (acceptKeyword(Kw::BETWEEN)) {
            ExprPtr e = wrap(ExprKind::Between, std::move(left));
            e->negated = negated;
            e->args.push_back(additive());
            expectKeyword(Kw::AND);
            e->args.push_back(additive());
            close(*e);
            return e;
        }
        return left;
    }

    // ||, + and - share one precedence level and group left to right.
    ExprPtr additive() {
        ExprPtr left = multiplicative();
        for (;;) {
            if (accept(TokenType::Concat)) {
                // A run of || is flattened into one Concat node. a || b || c gives Concat(a, b,
                // c), (a || b) || c keeps the grouped inner node as one argument, and a || b + c
                // gives Arith(Concat(a, b), c).
                if (left->kind != ExprKind::Concat || left->grouped) {
                    left = wrap(ExprKind::Concat, std::move(left));
                    close(*left);
                }
                // One operand more: the height grows with it alone, so that a long chain costs
                // linear time (measuring every operand again at each step made it quadratic).
                left->args.push_back(multiplicative());
                left->depth = std::max(left->depth, left->args.back()->depth + 1);
                if (left->depth > kMaxTreeHeight) failTooDeep(left->pos);
                continue;
            } else if (at(TokenType::Plus) || at(TokenType::Minus)) {
                ArithOp op = at(TokenType::Plus) ? ArithOp::Add : ArithOp::Sub;
                advance();
                left = binary(std::move(left), op, multiplicative());
            } else {
                return left;
            }
            // Each + or - node is measured as soon as it is built.
            close(*left);
        }
    }

    // * and / bind tighter and group left to right: a / b * c becomes Mul(Div(a, b), c).
    ExprPtr multiplicative() {
        ExprPtr left = unary();
        while (at(TokenType::Star) || at(TokenType::Slash)) {
            ArithOp op = at(TokenType::Star) ? ArithOp::Mul : ArithOp::Div;
            advance();
            left = binary(std::move(left), op, unary());
            close(*left);
        }
        return left;
    }

    ExprPtr binary(ExprPtr left, ArithOp op, ExprPtr right) {
        ExprPtr e = wrap(ExprKind::Arith, std::move(left));
        e->arith = op;
        e->args.push_back(std::move(right));
        return e;
    }

    ExprPtr unary() {
        // Unary plus adds no node, while minus wraps its operand in Negate. Each sign counts one
        // level of nesting.
        if (at(TokenType::Minus) || at(TokenType::Plus)) {
            Nesting nesting(*this);
            const Token& sign = cur();
            bool minus = at(TokenType::Minus);
            advance();
            ExprPtr operand = unary();
            if (!minus) return operand;
            ExprPtr e = node(ExprKind::Negate, sign);
            e->args.push_back(std::move(operand));
            close(*e);
            return e;
        }
        return primary();
    }

    ExprPtr primary() {
        const Token& t = cur();
        switch (t.type) {
            case TokenType::Number: {
                ExprPtr e = node(ExprKind::Number, t);
                e->text = text(t);
                advance();
                return e;
            }
            case TokenType::String: {
                const std::string_view value = stringText(t);
                // An empty string literal '' becomes a Null node, not an empty String.
                ExprPtr e = node(value.empty() ? ExprKind::Null : ExprKind::String, t);
                e->text = value;
                advance();
                return e;
            }
            case TokenType::Parameter: {
                ExprPtr e = node(ExprKind::Param, t);
                // :id and :ID give the same parameter name; :1 gives "1".
                e->text = upper_.substr(t.begin + 1, t.end - t.begin - 1);  // the name in upper case
                advance();
                return e;
            }
            case TokenType::LParen: return parenthesised();
            case TokenType::Identifier: return keywordOrName();
            // A quoted identifier is always a name or call, never a keyword, so "NULL" names a
            // column.
            case TokenType::QuotedIdentifier: return nameOrCall();
            default: fail(936, "missing expression");
        }
    }

    // After '(', SELECT or WITH makes a scalar subquery. Otherwise the inner expression itself is
    // returned, marked grouped, with no extra node.
    ExprPtr parenthesised() {
        const Token& open = cur();
        advance();
        if (atQueryStart()) {
            ExprPtr e = node(ExprKind::Subquery, open);
            e->query = query();
            expectRightParen();
            close(*e);
            return e;
        }
        ExprPtr e = expr();
        expectRightParen();
        e->grouped = true;
        return e;
    }

    // SYSDATE, ROWNUM and the DATE 'text' literal are recognised only when not followed by '.' or
    // '('. PRIOR and LEVEL are refused, any other reserved word is 936, and all remaining words
    // are names or calls.
    ExprPtr keywordOrName() {
        const Token& t = cur();
        bool qualified = ahead(1).type == TokenType::Dot;
        if (isKeyword(t, Kw::NULL_)) {
            ExprPtr e = node(ExprKind::Null, t);
            advance();
            return e;
        }
        if (isKeyword(t, Kw::CASE)) return caseExpr();
        if (!qualified && ahead(1).type != TokenType::LParen) {
            if (isKeyword(t, Kw::SYSDATE) || isKeyword(t, Kw::ROWNUM)) {
                ExprPtr e = node(isKeyword(t, Kw::SYSDATE) ? ExprKind::Sysdate : ExprKind::Rownum, t);
                advance();
                return e;
            }
            if (isKeyword(t, Kw::DATE) && ahead(1).type == TokenType::String) {
                ExprPtr e = node(ExprKind::DateLiteral, t);
                advance();
                e->text = stringText(cur());
                advance();
                close(*e);
                return e;
            }
        }
        if (isKeyword(t, Kw::PRIOR) || isKeyword(t, Kw::LEVEL)) fail(936, "hierarchical queries are not supported");
        if (t.reserved) fail(936, "missing expression");
        return nameOrCall();
    }

    // A name followed by (+) is a column carrying the outer-join mark; any other '(' turns the
    // node into a call.
    ExprPtr nameOrCall() {
        const Token& first = cur();
        ExprPtr e = node(ExprKind::Column, first);
        e->path = arena_->keep(namePath());
        if (at(TokenType::LParen)) {
            if (ahead(1).type == TokenType::Plus && ahead(2).type == TokenType::RParen) {
                advance();
                advance();
                advance();
                e->outerMark = true;
            } else {
                e->kind = ExprKind::Call;
                e->parens = true;
                callArguments(*e);
            }
        }
        close(*e);
        return e;
    }

    // f() has no arguments and f(*) sets starArg. DISTINCT, UNIQUE or ALL may precede the argument
    // list.
    void callArguments(Expr& call) {
        Nesting nesting(*this);
        advance();  // (
        if (accept(TokenType::RParen)) return;
        if (accept(TokenType::Star)) {
            call.starArg = true;
            expectRightParen();
            return;
        }
        if (acceptKeyword(Kw::DISTINCT) || acceptKeyword(Kw::UNIQUE)) {
            call.distinct = true;
        } else {
            acceptKeyword(Kw::ALL);
        }
        do {
            call.args.push_back(expr());
        } while (accept(TokenType::Comma));
        expectRightParen();
    }

    // Arguments are an optional operand, then WHEN and THEN expressions in pairs, then an optional
    // ELSE. CASE x WHEN 1 THEN 'a' ELSE 'b' END gives [x, 1, 'a', 'b'] with hasOperand and hasElse
    // set. At least one WHEN is required.
    ExprPtr caseExpr() {
        Nesting nesting(*this);
        ExprPtr e = node(ExprKind::Case, cur());
        advance();  // CASE
        if (!atKeyword(Kw::WHEN)) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        if (!atKeyword(Kw::WHEN)) fail(905, "missing keyword");
        while (acceptKeyword(Kw::WHEN)) {
            e->args.push_back(expr());
            expectKeyword(Kw::THEN);
            e->args.push_back(expr());
        }
        if (acceptKeyword(Kw::ELSE)) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectKeyword(Kw::END);
        close(*e);
        return e;
    }

    // sql_ and upper_ hold the same text at the same byte offsets, so a token's span indexes
    // either one.
    std::string_view sql_;
    std::string_view upper_;
    // The tokens are held by reference and must outlive parsing; the last one is End.
    const std::vector<Token>& tokens_;
    BlockPool* pool_;
    ExprArena* arena_ = nullptr;
    std::size_t at_ = 0;
    // Byte offset where the most recently consumed token ended.
    uint32_t lastEnd_ = 0;
    // Current count kept by Nesting.
    int depth_ = 0;
};

}  // namespace

// tokens and upperSql are the two outputs of one tokenize call on sql.
StatementPtr parseStatement(std::string_view sql, std::string_view upperSql, const std::vector<Token>& tokens,
                            BlockPool* pool) {
    return Parser(sql, upperSql, tokens, pool).statement();
}

}  // namespace korva::engine::dialect
