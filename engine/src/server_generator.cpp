// The generator for a PostgreSQL server: PostgreSQL text from the dialect's syntax tree.
//
// Names: an identifier the dialect holds upper case (written unquoted, or quoted in capitals)
// is the lower-case name PostgreSQL folds unquoted names to; any other quoted name is kept as
// written. Every name is emitted quoted, so that words PostgreSQL reserves stay names.
#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "generator_impl.h"
#include "korva/engine/error.h"
#include "korva/engine/server_dialect.h"
#include "lexer.h"
#include "parser.h"

namespace korva::engine {
namespace {

using namespace dialect;

// Refuses a construct this translation cannot express, with a kSyntax error at its source
// position; it never returns.
[[noreturn]] void notOnServer(const std::string& what, SourcePos pos) {
    failAt(kSyntax, "not supported on the server: " + what, pos);
}

// Quotes a name for PostgreSQL. A name with no lower-case ASCII letter is lowered (EMP_NO becomes
// "emp_no"), and a name with any lower case is kept as written ("MixedCase"). Each embedded double
// quote is doubled.
std::string serverName(std::string_view name) {
    const bool hasLower = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += (!hasLower && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out + '"';
}

// True for DUAL written unquoted, either alone or as SYS.DUAL.
bool isDual(std::span<const Name> path) {
    if (path.size() == 1)
        return !path[0].quoted && path[0].text == "DUAL";
    return path.size() == 2 && !path[0].quoted && path[0].text == "SYS" && path[1].text == "DUAL";
}

// A routine of a package: the schema, and the package and routine as one name ("pkg.fn").
std::string routineName(std::span<const Name> path) {
    // Three parts such as KORVA.PKG_KORVA.GET_EMPRESA give "korva"."pkg_korva.get_empresa". A path
    // of any other length is quoted part by part and joined with dots.
    if (path.size() == 3) {
        return serverName(path[0].text) + "." +
               serverName(std::string(path[1].text) + "." + std::string(path[2].text));
    }
    std::string out;
    for (const Name& n : path) {
        if (!out.empty())
            out += '.';
        out += serverName(n.text);
    }
    return out;
}

// How the dialect's built-in functions are written for the server. `pg` is the function called
// with the same arguments; text results that may be empty pass through NULLIF, since the dialect
// has no empty text.
struct FunctionRow {
    std::string_view name;
    std::string_view pg;
    bool mayBeEmpty;
};

// Searched in order by the exact upper-case name, and the first match wins. NVL becomes COALESCE,
// and the korva_rt names are called on the server as they stand. A row marked mayBeEmpty wraps the
// call, so UPPER(x) is written NULLIF(upper(x), '').
constexpr FunctionRow kFunctions[] = {
    {"NVL", "COALESCE", false},
    {"COALESCE", "COALESCE", false},
    {"UPPER", "upper", true},
    {"LOWER", "lower", true},
    {"INITCAP", "initcap", true},
    {"LENGTH", "korva_rt.length", false},
    {"TRIM", "btrim", true},
    {"LTRIM", "ltrim", true},
    {"RTRIM", "rtrim", true},
    {"REPLACE", "korva_rt.replace", true},
    {"LPAD", "lpad", true},
    {"RPAD", "rpad", true},
    {"SUBSTR", "korva_rt.substr", true},
    {"INSTR", "korva_rt.instr", false},
    {"TO_CHAR", "korva_rt.to_char", true},
    {"TO_DATE", "korva_rt.to_date", false},
    {"TO_NUMBER", "korva_rt.to_number", false},
    {"TRUNC", "korva_rt.trunc", false},
    {"ROUND", "korva_rt.round", false},
    {"ABS", "abs", false},
    {"MOD", "mod", false},
    {"FLOOR", "floor", false},
    {"CEIL", "ceil", false},
    {"SIGN", "sign", false},
    {"POWER", "power", false},
    {"SQRT", "sqrt", false},
    {"GREATEST", "GREATEST", false},
    {"LEAST", "LEAST", false},
    {"MAX", "max", false},
    {"MIN", "min", false},
    {"SUM", "sum", false},
    {"AVG", "avg", false},
    {"COUNT", "count", false},
    {"ADD_MONTHS", "korva_rt.add_months", false},
    {"LAST_DAY", "korva_rt.last_day", false},
};

// Linear search of kFunctions. It returns null for a name that is not a built-in, and callExpr
// then sends the call out as a routine.
const FunctionRow* functionRow(std::string_view name) {
    for (const FunctionRow& row : kFunctions) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

// Indexed by the numeric value of CompareOp, so this order has to follow the order of that enum's
// values.
constexpr std::string_view kCompareOps[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};

// Declared types of the dialect and their server types.
struct TypeRow {
    std::string_view dialect;
    std::string_view server;
    bool keepsSize;
};
// keepsSize carries a parenthesised size through: NUMBER(10,2) becomes numeric(10,2), while
// INTEGER(5) becomes plain numeric. DATE becomes timestamp(0), which keeps no fractional seconds.
constexpr TypeRow kTypes[] = {
    {"NUMBER", "numeric", true},          {"INTEGER", "numeric", false}, {"INT", "numeric", false},
    {"FLOAT", "double precision", false}, {"VARCHAR2", "varchar", true}, {"VARCHAR", "varchar", true},
    {"NVARCHAR2", "varchar", true},       {"CHAR", "char", true},        {"DATE", "timestamp(0)", false},
    {"TIMESTAMP", "timestamp", false},    {"CLOB", "text", false},       {"BLOB", "bytea", false},
};

// Matches the word before "(" case-insensitively, with trailing blanks dropped. For example,
// "VARCHAR2(20 BYTE)" keeps its size "(20 BYTE)", loses " BYTE" and gives "varchar(20)". A type
// found in no row of kTypes, such as RAW(16), is refused.
std::string serverType(const std::string& declared, SourcePos pos) {
    const std::size_t paren = declared.find('(');
    std::string base = declared.substr(0, paren);
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (const TypeRow& row : kTypes) {
        if (equalsIgnoreCase(base, row.dialect)) {
            std::string size = row.keepsSize && paren != std::string::npos ? declared.substr(paren) : "";
            // VARCHAR2(20 BYTE) / (20 CHAR): the server counts characters.
            for (const char* unit : {" BYTE", " CHAR"}) {
                if (auto at = size.find(unit); at != std::string::npos)
                    size.erase(at, std::string(unit).size());
            }
            return std::string(row.server) + size;
        }
    }
    notOnServer("the column type " + declared, pos);
}

// One FROM entry while the FROM clause is being built. optional, parents and on are filled only
// for a table marked by (+). parents holds the indexes of the sources it hangs on, and on holds
// the conditions that become its ON.
struct Source {
    std::string refName;  // alias, else the table's own name (dialect form)
    std::string text;     // the server text of the table or subquery with its alias
    std::string table;    // the server text of the table; empty for a subquery
    bool optional = false;
    std::vector<int> parents;
    std::vector<const Expr*> on;
};

// Writes one statement into out_. scopes_ tracks the names tables are known by, which lets a
// qualified name be told apart from a routine call. columns_ is asked once per table for server
// column types, and the answers are cached for this generator's life.
class ServerGenerator {
public:
    ServerGenerator(std::string_view sql, const std::vector<Token>& tokens, const ServerColumnLookup& columns)
        : sql_(sql), tokens_(tokens), columns_(columns) {}

    // Parameters are numbered first so that every expression written later can map a name to $n.
    // Insert, update and delete put their target in an outer scope, so columns qualified by the
    // table or alias resolve. Each block step is translated by a fresh generator with its own
    // parameter numbering. Role, commit, rollback and null statements return early and carry no
    // SQL text.
    ServerTranslation statement(const Statement& s) {
        numberParameters(s);
        ServerTranslation t;
        if (s.kind == Statement::Kind::Insert || s.kind == Statement::Kind::Update ||
            s.kind == Statement::Kind::Delete) {
            scopes_.push_back({{s.alias ? std::string(s.alias->text) : std::string(s.target.back().text),
                                tableName(s.target)}});
        }
        switch (s.kind) {
            case Statement::Kind::Query:
                t.kind = ServerTranslation::Kind::Query;
                query(*s.query);
                break;
            case Statement::Kind::Insert:
                t.kind = ServerTranslation::Kind::Dml;
                insert(s);
                break;
            case Statement::Kind::Update:
                t.kind = ServerTranslation::Kind::Dml;
                update(s);
                break;
            case Statement::Kind::Delete:
                t.kind = ServerTranslation::Kind::Dml;
                out_ += "DELETE FROM " + target(s);
                where(s.where);
                break;
            case Statement::Kind::CreateTable:
                t.kind = ServerTranslation::Kind::Ddl;
                createTable(s);
                break;
            case Statement::Kind::CreateIndex:
                t.kind = ServerTranslation::Kind::Ddl;
                createIndex(s);
                break;
            case Statement::Kind::DropTable:
                t.kind = ServerTranslation::Kind::Ddl;
                out_ += "DROP TABLE " + tableName(s.target);
                break;
            case Statement::Kind::DropIndex:
                t.kind = ServerTranslation::Kind::Ddl;
                out_ += "DROP INDEX " + tableName(s.target);
                break;
            case Statement::Kind::Call:
                t.kind = ServerTranslation::Kind::Call;
                call(s);
                break;
            case Statement::Kind::Block:
                t.kind = ServerTranslation::Kind::Block;
                for (const StatementPtr& step : s.steps) {
                    ServerGenerator inner(sql_, tokens_, columns_);
                    t.steps.push_back(inner.statement(*step));
                }
                return t;
            case Statement::Kind::Null:
                t.kind = ServerTranslation::Kind::Nothing;
                return t;
            case Statement::Kind::SetRole:
                t.kind = ServerTranslation::Kind::SetRole;
                t.roleName = s.roleName;
                t.rolePassword = s.rolePassword.str();
                return t;
            case Statement::Kind::Commit:
                t.kind = ServerTranslation::Kind::Commit;
                return t;
            case Statement::Kind::Rollback:
                t.kind = ServerTranslation::Kind::Rollback;
                return t;
        }
        // Reached only by the statement kinds that produce SQL text.
        t.sql = std::move(out_);
        t.paramNames = std::move(paramNames_);
        return t;
    }

private:
    void numberParameters(const Statement& s) {
        // Numbers distinct parameter names in order of first appearance among the statement's
        // tokens. For example, :B, :A, :B gives B=$1 and A=$2. paramNames_ lists them in that
        // order so the caller binds them by position.
        for (uint32_t i = s.firstToken; i < s.endToken && i < tokens_.size(); ++i) {
            if (tokens_[i].type != TokenType::Parameter)
                continue;
            std::string name = nameValue(tokens_[i], sql_);
            if (paramIndex_.emplace(name, static_cast<int>(paramNames_.size()) + 1).second) {
                paramNames_.push_back(name);
            }
        }
    }

    // Quotes each part with serverName and joins the parts with dots, so HR.EMP gives "hr"."emp".
    std::string tableName(const NamePath& path) {
        std::string out;
        for (const Name& n : path) {
            if (!out.empty())
                out += '.';
            out += serverName(n.text);
        }
        return out;
    }
    std::string tableName(std::span<const Name> path) {
        std::string out;
        for (const Name& n : path) {
            if (!out.empty())
                out += '.';
            out += serverName(n.text);
        }
        return out;
    }

    std::string target(const Statement& s) {
        std::string out = tableName(s.target);
        if (s.alias)
            out += " " + serverName(s.alias->text);
        return out;
    }

    void where(const Expr* condition) {
        if (condition == nullptr)
            return;
        out_ += " WHERE ";
        expr(*condition);
    }

    // ---- statements ------------------------------------------------------------------------

    void insert(const Statement& s) {
        out_ += "INSERT INTO " + target(s);
        if (!s.columns.empty()) {
            out_ += " (";
            for (std::size_t i = 0; i < s.columns.size(); ++i) {
                if (i > 0)
                    out_ += ", ";
                out_ += serverName(s.columns[i].text);
            }
            out_ += ')';
        }
        if (s.query) {
            out_ += ' ';
            query(*s.query);
            return;
        }
        out_ += " VALUES (";
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            if (i > 0)
                out_ += ", ";
            expr(*s.values[i]);
        }
        out_ += ')';
    }

    void update(const Statement& s) {
        out_ += "UPDATE " + target(s) + " SET ";
        for (std::size_t i = 0; i < s.assignments.size(); ++i) {
            if (i > 0)
                out_ += ", ";
            out_ += serverName(s.assignments[i].column.text) + " = ";
            expr(*s.assignments[i].value);
        }
        where(s.where);
    }

    // A two-part name first creates its schema if it is missing, in the same text separated by ";
    // ". For a temporary table the column list is left open, so sessionPrivate can append the
    // session key column and close it.
    void createTable(const Statement& s) {
        if (s.target.size() == 2)
            out_ += "CREATE SCHEMA IF NOT EXISTS " + serverName(s.target[0].text) + "; ";
        out_ += "CREATE TABLE " + tableName(s.target) + " (";
        bool first = true;
        for (const ColumnDef& c : s.columnDefs) {
            if (!first)
                out_ += ", ";
            first = false;
            out_ += serverName(c.name.text) + " " + serverType(c.declaredType, c.name.pos);
            if (c.defaultValue != nullptr) {
                out_ += " DEFAULT ";
                expr(*c.defaultValue);
            }
            if (c.notNull)
                out_ += " NOT NULL";
            if (c.primaryKey)
                out_ += " PRIMARY KEY";
            if (c.unique)
                out_ += " UNIQUE";
            if (!c.references.empty()) {
                out_ += " REFERENCES " + tableName(c.references);
                nameList(c.referencedColumns);
            }
        }
        for (const TableConstraint& k : s.constraints) {
            out_ += ", ";
            if (k.name)
                out_ += "CONSTRAINT " + serverName(k.name->text) + " ";
            out_ += k.kind == TableConstraint::Kind::PrimaryKey ? "PRIMARY KEY"
                    : k.kind == TableConstraint::Kind::Unique   ? "UNIQUE"
                                                                : "FOREIGN KEY";
            nameList(k.columns);
            if (k.kind == TableConstraint::Kind::ForeignKey) {
                out_ += " REFERENCES " + tableName(k.references);
                nameList(k.referencedColumns);
            }
        }
        if (s.temporary) {
            sessionPrivate(tableName(s.target));
            return;
        }
        out_ += ')';
    }

    // A session temporary table is one table whose rows carry their session's key: each session
    // reads, changes and deletes its own rows alone, the table's owner too.
    void sessionPrivate(const std::string& table) {
        // The policy's USING clause limits which rows a session sees and changes, and WITH CHECK
        // limits which rows it may write. FORCE applies the policy to the table's owner too, whom
        // PostgreSQL otherwise exempts. The index serves the key filter that every access carries.
        const std::string key = serverName(kSessionKeyColumn);
        const std::string mine = key + " = korva_rt.session_key()";
        out_ += ", " + key + " text NOT NULL DEFAULT korva_rt.session_key())";
        out_ += "; ALTER TABLE " + table + " ENABLE ROW LEVEL SECURITY";
        out_ += "; ALTER TABLE " + table + " FORCE ROW LEVEL SECURITY";
        out_ += "; CREATE POLICY " + key + " ON " + table + " USING (" + mine + ") WITH CHECK (" + mine + ")";
        out_ += "; CREATE INDEX ON " + table + " (" + key + ")";
    }

    // Writes nothing for an empty list, so REFERENCES T with no column list points at T's primary
    // key on the server.
    void nameList(const std::vector<Name>& names) {
        if (names.empty())
            return;
        out_ += " (";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                out_ += ", ";
            out_ += serverName(names[i].text);
        }
        out_ += ')';
    }

    void createIndex(const Statement& s) {
        out_ += s.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
        // An index lives in its table's schema: only its own name is given.
        out_ += serverName(s.target.back().text) + " ON " + tableName(s.indexTable) + " (";
        for (std::size_t i = 0; i < s.columns.size(); ++i) {
            if (i > 0)
                out_ += ", ";
            out_ += serverName(s.columns[i].text);
            // descending may be shorter than columns; a column with no entry is ascending.
            if (i < s.descending.size() && s.descending[i])
                out_ += " DESC";
        }
        out_ += ')';
    }

    void call(const Statement& s) {
        out_ += "CALL " + routineName(std::span<const Name>(s.target.begin(), s.target.end())) + "(";
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            if (i > 0)
                out_ += ", ";
            expr(*s.values[i]);
        }
        out_ += ')';
    }

    // ---- queries ---------------------------------------------------------------------------

    void query(const Query& q) {
        // numberItems_ is taken once and set again for each term, so every branch of a set
        // operation, parenthesised ones included, reads text literals as numbers. With one term,
        // the ORDER BY goes into that term's core. With several terms it follows the last term and
        // sorts the whole result.
        const bool numbers = std::exchange(numberItems_, false);
        for (const QueryTerm& term : q.terms) {
            numberItems_ = numbers;
            switch (term.op) {
                case SetOp::None:
                    break;
                case SetOp::UnionAll:
                    out_ += " UNION ALL ";
                    break;
                case SetOp::Union:
                    out_ += " UNION ";
                    break;
                case SetOp::Minus:
                    out_ += " EXCEPT ";
                    break;
                case SetOp::Intersect:
                    out_ += " INTERSECT ";
                    break;
            }
            if (term.core) {
                core(*term.core, q.terms.size() > 1 ? nullptr : &q.orderBy);
            } else {
                out_ += '(';
                query(*term.nested);
                out_ += ')';
            }
        }
        if (q.terms.size() > 1)
            orderBy(q.orderBy);
    }

    void orderBy(const std::vector<OrderItem>& items) {
        if (items.empty())
            return;
        out_ += " ORDER BY ";
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0)
                out_ += ", ";
            expr(*items[i].expr);
            if (items[i].descending)
                out_ += " DESC";
            // The server's default null order is the dialect's: last going up, first going down.
            if (items[i].nulls == NullsOrder::First)
                out_ += " NULLS FIRST";
            if (items[i].nulls == NullsOrder::Last)
                out_ += " NULLS LAST";
        }
    }

    // Opens a scope for this query's tables, which closes on return. Conditions that conjuncts
    // gathers from the WHERE and that rownumLimit recognises become the LIMIT and leave the WHERE.
    // FROM is built before the select list, because building it registers the aliases and takes
    // the (+) conditions out of the list. The remaining conditions are rejoined with AND.
    void core(const SelectCore& c, const std::vector<OrderItem>* order) {
        const Scope scope(scopes_);
        const bool numbers = std::exchange(numberItems_, false);
        std::vector<const Expr*> conditions;
        conjuncts(c.where, conditions);
        std::string limit;
        std::erase_if(conditions, [&](const Expr* e) { return rownumLimit(*e, limit); });

        const std::string from = fromClause(c, conditions);
        out_ += c.distinct ? "SELECT DISTINCT " : "SELECT ";
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            if (i > 0)
                out_ += ", ";
            // In a query whose values stand for numbers, a text literal item such as '5' is
            // written as '5'::numeric with a name. This happens, for example, in x IN (SELECT '5'
            // FROM DUAL) when x is a number column.
            if (numbers && c.items[i].expr != nullptr && c.items[i].expr->kind == ExprKind::String) {
                out_ += quoteString(c.items[i].expr->text) + "::numeric AS " + serverName(itemName(c.items[i]));
                continue;
            }
            selectItem(c.items[i]);
        }
        out_ += from;
        if (!conditions.empty()) {
            out_ += " WHERE ";
            for (std::size_t i = 0; i < conditions.size(); ++i) {
                if (i > 0)
                    out_ += " AND ";
                expr(*conditions[i], kLevelAnd);
            }
        }
        if (!c.groupBy.empty()) {
            out_ += " GROUP BY ";
            for (std::size_t i = 0; i < c.groupBy.size(); ++i) {
                if (i > 0)
                    out_ += ", ";
                expr(*c.groupBy[i]);
            }
        }
        if (c.having != nullptr) {
            out_ += " HAVING ";
            expr(*c.having);
        }
        if (order != nullptr)
            orderBy(*order);
        if (!limit.empty())
            out_ += " LIMIT " + limit;
    }

    // ROWNUM <= n, ROWNUM < n, ROWNUM = 1 (either way round) as a LIMIT.
    bool rownumLimit(const Expr& e, std::string& limit) {
        // When ROWNUM is on the right, the sides swap and the operator mirrors, so 10 >= ROWNUM
        // becomes ROWNUM <= 10. Only a number or parameter bound qualifies. Traced: ROWNUM <= 10
        // gives LIMIT GREATEST((10)::bigint, 0), and ROWNUM < 10 subtracts one, giving 9. ROWNUM =
        // 1 gives LIMIT 1, while ROWNUM = 3 gives LIMIT 0.
        if (e.kind != ExprKind::Compare)
            return false;
        const Expr* left = e.args[0];
        const Expr* right = e.args[1];
        CompareOp op = e.compare;
        if (right->kind == ExprKind::Rownum && left->kind != ExprKind::Rownum) {
            std::swap(left, right);
            op = op == CompareOp::Ge ? CompareOp::Le : op == CompareOp::Gt ? CompareOp::Lt : op;
        }
        if (left->kind != ExprKind::Rownum)
            return false;
        if (op != CompareOp::Le && op != CompareOp::Lt && op != CompareOp::Eq)
            return false;
        if (right->kind != ExprKind::Number && right->kind != ExprKind::Param)
            return false;
        const std::string n = capture([&] { expr(*right); });
        if (op == CompareOp::Le) {
            limit = "GREATEST((" + n + ")::bigint, 0)";
        } else if (op == CompareOp::Lt) {
            limit = "GREATEST((" + n + ")::bigint - 1, 0)";
        } else {
            limit = "CASE WHEN (" + n + ")::bigint = 1 THEN 1 ELSE 0 END";
        }
        return true;
    }

    // Stars are written without an alias. Every other item gets AS and the name itemName derives,
    // so result columns carry that name.
    void selectItem(const SelectItem& item) {
        if (item.star) {
            if (!item.starQualifier.empty())
                out_ += tableName(item.starQualifier) + ".";
            out_ += '*';
            return;
        }
        expr(*item.expr);
        out_ += " AS " + serverName(itemName(item));
    }

    // Uses the alias, else a column's last name part, else the item's source text. Source text
    // loses blanks outside '...' and has its letters outside quotes upper-cased, so nvl(a, 0)
    // gives NVL(A,0).
    std::string itemName(const SelectItem& item) const {
        if (item.alias)
            return std::string(item.alias->text);
        if (item.expr->kind == ExprKind::Column)
            return std::string(item.expr->path.back().text);
        std::string_view text = sql_.substr(item.begin, item.end - item.begin);
        std::string name;
        bool quoted = false;
        for (char c : text) {
            if (c == '\'')
                quoted = !quoted;
            if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
                continue;
            name += (!quoted && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        return name;
    }

    // The FROM clause. Tables joined by (+) marks become LEFT JOINs after the tables they hang
    // on; the marked conditions become their ON conditions and leave the WHERE.
    std::string fromClause(const SelectCore& c, std::vector<const Expr*>& conditions) {
        // Each source enters the current scope under its reference name. A table with a schema and
        // no alias also enters as SCHEMA.TABLE, so that HR.EMP.SAL resolves. A lone DUAL gives no
        // FROM at all, while DUAL among other sources becomes a one-row subquery. A subquery
        // without an alias is named korva_sub1, korva_sub2 and so on, in turn.
        std::vector<Source> sources;
        bool ansi = false;
        for (const FromItem& item : c.from) {
            ansi = ansi || item.join != JoinKind::Comma;
            if (!item.subquery && isDual(item.table) && c.from.size() == 1)
                return {};
            Source src;
            if (item.subquery) {
                src.text = "(" + capture([&] { query(*item.subquery); }) + ")";
                src.refName =
                    item.alias ? std::string(item.alias->text) : "korva_sub" + std::to_string(++synthetic_);
                src.text += " " + serverName(src.refName);
            } else if (isDual(item.table)) {
                src.refName = item.alias ? std::string(item.alias->text) : "DUAL";
                src.text = "(SELECT 'X' AS \"dummy\") " + serverName(src.refName);
            } else {
                src.refName =
                    item.alias ? std::string(item.alias->text) : std::string(item.table.back().text);
                src.text = tableName(item.table);
                src.table = src.text;
                if (item.alias)
                    src.text += " " + serverName(item.alias->text);
            }
            scopes_.back().push_back({src.refName, src.table});
            if (!item.subquery && !item.alias && item.table.size() == 2)  // SCHEMA.TABLE.COLUMN
                scopes_.back().push_back({std::string(item.table[0].text) + "." + src.refName, src.table});
            sources.push_back(std::move(src));
        }
        // Any join keyword sends the whole FROM through ansiFrom, where (+) marks are not turned
        // into joins. A marked column there reaches column() while marks are not allowed, and is
        // refused.
        if (ansi)
            return ansiFrom(c, sources);

        std::erase_if(conditions, [&](const Expr* e) { return placeMarked(*e, sources); });
        std::string out = " FROM ";
        std::vector<bool> placed(sources.size(), false);
        bool first = true;
        // Required sources are cross-joined first, in written order; the WHERE conditions still
        // join them.
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].optional)
                continue;
            out += first ? "" : " CROSS JOIN ";
            out += sources[i].text;
            placed[i] = true;
            first = false;
        }
        // Optional tables in an order where each comes after the tables it hangs on.
        for (bool progress = true; progress;) {
            progress = false;
            for (std::size_t i = 0; i < sources.size(); ++i) {
                if (placed[i])
                    continue;
                const bool ready = std::all_of(sources[i].parents.begin(), sources[i].parents.end(),
                                               [&](int p) { return placed[p] || p == static_cast<int>(i); });
                if (!ready)
                    continue;
                out += " LEFT JOIN " + sources[i].text + " ON ";
                // Marked columns are allowed only while these ON conditions are written; column()
                // refuses a marked column anywhere else.
                marksAllowed_ = true;
                for (std::size_t k = 0; k < sources[i].on.size(); ++k) {
                    if (k > 0)
                        out += " AND ";
                    out += capture([&] { expr(*sources[i].on[k], kLevelAnd); });
                }
                marksAllowed_ = false;
                placed[i] = true;
                progress = true;
            }
        }
        // Sources still unplaced here depend on each other in a circle, as with a.x(+) = b.x and
        // b.y(+) = a.y.
        if (std::find(placed.begin(), placed.end(), false) != placed.end()) {
            notOnServer("outer-join marks that join tables in a circle", c.pos);
        }
        return out;
    }

    // Written in FROM order, each with its join keyword and ON. sources[i] lines up with c.from[i]
    // because fromClause adds one source per item and comes here before any reordering.
    std::string ansiFrom(const SelectCore& c, const std::vector<Source>& sources) {
        std::string out = " FROM ";
        for (std::size_t i = 0; i < c.from.size(); ++i) {
            const FromItem& item = c.from[i];
            switch (item.join) {
                case JoinKind::Comma:
                    out += i == 0 ? "" : ", ";
                    break;
                case JoinKind::Inner:
                    out += " JOIN ";
                    break;
                case JoinKind::Left:
                    out += " LEFT JOIN ";
                    break;
                case JoinKind::Right:
                    out += " RIGHT JOIN ";
                    break;
                case JoinKind::Full:
                    out += " FULL JOIN ";
                    break;
                case JoinKind::Cross:
                    out += " CROSS JOIN ";
                    break;
            }
            out += sources[i].text;
            if (item.on != nullptr)
                out += " ON " + capture([&] { expr(*item.on); });
        }
        return out;
    }

    // The source a column belongs to: the one its qualifier names, else for an unqualified
    // column the one table the server has such a column in; -1 when none is known.
    int sourceOf(const Expr& column, const std::vector<Source>& sources) {
        // For HR.EMP.SAL the qualifier is EMP, which matches the reference name that fromClause
        // gives HR.EMP when it has no alias.
        if (column.path.size() < 2)
            return onlyTableWith(column.path.back(), sources);
        const std::string_view qualifier = column.path[column.path.size() - 2].text;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].refName == qualifier)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Subqueries have no server table to ask, so they are skipped. Without a column lookup the
    // answer is -1.
    int onlyTableWith(const Name& name, const std::vector<Source>& sources) {
        if (!columns_)
            return -1;
        int found = -1;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].table.empty())
                continue;
            if (columnOf(sources[i].table, name) != nullptr) {
                if (found >= 0)
                    return -1;  // in two tables: the server will say it is ambiguous
                found = static_cast<int>(i);
            }
        }
        return found;
    }

    // A column of a table as the server has it; null when it has none such.
    const ServerColumn* columnOf(const std::string& table, const Name& name) {
        // Each table's columns are fetched once per generator and kept in tableColumns_. Names are
        // compared in their quoted server form, so the dialect name EMP_NO finds the server column
        // emp_no.
        if (!columns_ || table.empty())
            return nullptr;
        auto known = tableColumns_.find(table);
        if (known == tableColumns_.end())
            known = tableColumns_.emplace(table, columns_(table)).first;
        const std::string wanted = serverName(name.text);  // quoted as the server writes it
        for (const ServerColumn& c : known->second) {
            if (serverName(c.name) == wanted || "\"" + c.name + "\"" == wanted)
                return &c;
        }
        return nullptr;
    }

    // True for a column of a number type of a table in reach.
    bool numberColumn(const Expr& e) {
        // Searches the scopes from the innermost outwards, so a correlated subquery's column can
        // be found in an outer query's table. A qualified name looks only at entries with that
        // qualifier and stops at the first one. An unqualified name takes the first table in reach
        // that has such a column.
        if (e.kind != ExprKind::Column || !columns_)
            return false;
        const bool qualified = e.path.size() >= 2;
        const std::string qualifier = qualified ? qualifierOf(e.path) : std::string();
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            for (const InScope& in : *scope) {
                if (qualified && in.name != qualifier)
                    continue;
                if (const ServerColumn* c = columnOf(in.table, e.path.back()))
                    return c->number;
                if (qualified)
                    return false;
            }
        }
        return false;
    }

    // Walks a condition and collects three things: the source of its (+) column in marked, the
    // sources of its other qualified columns in others, and its unqualified unmarked columns for
    // placeMarked. Marks on two different sources, or a mark whose source is unknown, set
    // unresolved.
    void scan(const Expr& e, const std::vector<Source>& sources, int& marked, std::vector<int>& others,
              bool& unresolved) {
        if (e.kind == ExprKind::Column) {
            const bool qualified = e.path.size() >= 2;
            const int at = e.outerMark || qualified ? sourceOf(e, sources) : -1;
            if (e.outerMark) {
                if (at < 0 || (marked >= 0 && marked != at))
                    unresolved = true;
                marked = at;
            } else if (at >= 0) {
                others.push_back(at);
            } else if (!qualified) {
                unqualified_.push_back(&e);
            }
        }
        for (const Expr* arg : e.args)
            scan(*arg, sources, marked, others, unresolved);
    }

    // Returns true when the condition becomes the ON of its marked source and leaves the WHERE.
    // For example, e.dept = d.id(+) makes d optional, with parent e and ON e.dept = d.id. A marked
    // condition that names no other source, such as d.kind(+) = 'A', gives d no parent, so d is
    // placed in the first pass after the required sources.
    bool placeMarked(const Expr& e, std::vector<Source>& sources) {
        int marked = -1;
        std::vector<int> others;
        bool unresolved = false;
        unqualified_.clear();
        scan(e, sources, marked, others, unresolved);
        if (marked < 0 && !unresolved)
            return false;
        if (unresolved || marked < 0)
            notOnServer("an outer-join mark on a column not qualified by its table", e.pos);
        // The unmarked side's unqualified columns tell which tables the marked one hangs on.
        for (const Expr* column : unqualified_) {
            const int at = sourceOf(*column, sources);
            if (at >= 0)
                others.push_back(at);
        }
        Source& optional = sources[marked];
        optional.optional = true;
        for (int parent : others) {
            if (parent != marked)
                optional.parents.push_back(parent);
        }
        optional.on.push_back(&e);
        return true;
    }

    // ---- expressions -----------------------------------------------------------------------

    void expr(const Expr& e, int minLevel = kLevelAny) {
        // Parenthesises e when its level is below minLevel, and callers raise minLevel to make
        // looser expressions wrap. And and Or pass their own level plus one, so a nested And
        // inside an And is wrapped as well.
        const int level = levelOf(e);
        const bool wrap = level < minLevel;
        if (wrap)
            out_ += '(';
        body(e);
        if (wrap)
            out_ += ')';
    }

    // Maps each kind to its binding level. Every kind not listed here, including literals, calls,
    // Concat and CASE, is at atom level.
    static int levelOf(const Expr& e) {
        switch (e.kind) {
            case ExprKind::Or:
                return kLevelOr;
            case ExprKind::And:
                return kLevelAnd;
            case ExprKind::Not:
                return kLevelNot;
            case ExprKind::Compare:
            case ExprKind::Like:
            case ExprKind::In:
            case ExprKind::IsNull:
            case ExprKind::Between:
                return kLevelCompare;
            case ExprKind::Arith:
                return e.arith == ArithOp::Mul ? kLevelMul : kLevelAdd;
            default:
                return kLevelAtom;
        }
    }

    void body(const Expr& e) {
        switch (e.kind) {
            case ExprKind::Null:
                out_ += "NULL";
                break;
            case ExprKind::Number:
                out_ += numberLiteral(e.text);
                break;
            case ExprKind::String:
                out_ += quoteString(e.text);
                break;
            case ExprKind::DateLiteral:
                out_ += "TIMESTAMP " + quoteString(e.text);
                break;
            case ExprKind::Param:
                parameter(e.text);
                break;
            case ExprKind::Column:
                column(e);
                break;
            case ExprKind::Rownum:
                // A ROWNUM that did not become a LIMIT numbers the rows with an unordered window.
                out_ += "row_number() OVER ()";
                break;
            case ExprKind::Sysdate:
                out_ += "korva_rt.sysdate()";
                break;
            case ExprKind::Negate:
                out_ += "-";
                expr(*e.args[0], kLevelAtom);
                break;
            case ExprKind::Not:
                out_ += "NOT ";
                expr(*e.args[0], kLevelNot);
                break;
            case ExprKind::And:
            case ExprKind::Or:
                for (std::size_t i = 0; i < e.args.size(); ++i) {
                    if (i > 0)
                        out_ += e.kind == ExprKind::And ? " AND " : " OR ";
                    expr(*e.args[i], levelOf(e) + 1);
                }
                break;
            case ExprKind::Arith:
                arith(e);
                break;
            case ExprKind::Concat:
                // CONCAT skips nulls, and an empty result becomes NULL. So 'a' || NULL gives 'a',
                // while NULL || NULL gives CONCAT's '' and then NULL.
                out_ += "NULLIF(CONCAT(";
                for (std::size_t i = 0; i < e.args.size(); ++i) {
                    if (i > 0)
                        out_ += ", ";
                    asText(*e.args[i]);
                }
                out_ += "), '')";
                break;
            case ExprKind::Compare:
                comparedOperand(*e.args[0], *e.args[1]);
                out_ += kCompareOps[static_cast<int>(e.compare)];
                comparedOperand(*e.args[1], *e.args[0]);
                break;
            case ExprKind::Like:
                operand(*e.args[0]);
                out_ += e.negated ? " NOT LIKE " : " LIKE ";
                operand(*e.args[1]);
                if (e.args.size() > 2) {
                    out_ += " ESCAPE ";
                    operand(*e.args[2]);
                }
                break;
            case ExprKind::In:
                operand(*e.args[0]);
                out_ += e.negated ? " NOT IN (" : " IN (";
                if (e.query) {
                    // The values of an IN subquery are read as numbers when the left side is a
                    // number column.
                    numberItems_ = numberColumn(*e.args[0]);
                    query(*e.query);
                } else {
                    for (std::size_t i = 1; i < e.args.size(); ++i) {
                        if (i > 1)
                            out_ += ", ";
                        expr(*e.args[i]);
                    }
                }
                out_ += ')';
                break;
            case ExprKind::Exists:
                out_ += e.negated ? "NOT EXISTS (" : "EXISTS (";
                query(*e.query);
                out_ += ')';
                break;
            case ExprKind::IsNull:
                typedOperand(*e.args[0]);
                out_ += e.negated ? " IS NOT NULL" : " IS NULL";
                break;
            case ExprKind::Between:
                operand(*e.args[0]);
                out_ += e.negated ? " NOT BETWEEN " : " BETWEEN ";
                operand(*e.args[1]);
                out_ += " AND ";
                operand(*e.args[2]);
                break;
            case ExprKind::Case:
                caseExpr(e);
                break;
            case ExprKind::Call:
                callExpr(e);
                break;
            case ExprKind::Subquery:
                out_ += '(';
                query(*e.query);
                out_ += ')';
                break;
        }
    }

    void operand(const Expr& e) { expr(e, kLevelOperand); }

    // A subquery compared with a number column gives numbers: its text literals are read as such,
    // as the dialect converts text compared with a number.
    void comparedOperand(const Expr& e, const Expr& other) {
        if (e.kind == ExprKind::Subquery)
            numberItems_ = numberColumn(other);
        operand(e);
    }

    // A parameter whose type nothing around it tells the server.
    void typedOperand(const Expr& e) {
        // Written as ($n)::text, so :X IS NULL becomes ($1)::text IS NULL. This gives the server a
        // type where the surrounding text offers none to infer.
        if (e.kind == ExprKind::Param) {
            out_ += "(";
            parameter(e.text);
            out_ += ")::text";
            return;
        }
        operand(e);
    }

    // Nulls and text literals pass as they are, and parameters are passed as text. Any other
    // operand is handed to korva_rt.txt.
    void asText(const Expr& e) {
        if (e.kind == ExprKind::Null) {
            out_ += "NULL";
        } else if (e.kind == ExprKind::String) {
            out_ += quoteString(e.text);
        } else if (e.kind == ExprKind::Param) {
            typedOperand(e);
        } else {
            out_ += "korva_rt.txt(";
            expr(e);
            out_ += ')';
        }
    }

    // Looks up the number that numberParameters gave this name. A name it did not see makes at()
    // throw std::out_of_range.
    void parameter(std::string_view upperName) {
        out_ += '$';
        out_ += std::to_string(paramIndex_.at(std::string(upperName)));
    }

    void column(const Expr& e) {
        if (e.outerMark && !marksAllowed_)
            notOnServer("an outer-join mark outside the WHERE clause", e.pos);
        // ROWID, a row's address: PostgreSQL's ctid, as text.
        if (!e.path.back().quoted && e.path.back().text == "ROWID" && e.path.size() <= 2) {
            out_ += "(";
            if (e.path.size() == 2)
                out_ += serverName(e.path[0].text) + ".";
            out_ += "ctid)::text";
            return;
        }
        if (!e.outerMark && e.path.size() >= 2 && !inScope(qualifierOf(e.path))) {
            // Qualified by no table in reach: a routine of a package or schema called without
            // parentheses (KORVA.PKG_KORVA.GET_EMPRESA).
            out_ += routineName(e.path) + "()";
            return;
        }
        // Every other column keeps all its parts, each quoted, so E.SAL gives "e"."sal".
        for (std::size_t i = 0; i < e.path.size(); ++i) {
            if (i > 0)
                out_ += '.';
            out_ += serverName(e.path[i].text);
        }
    }

    // Sums and differences go through korva_rt, which knows dates (days as numbers); products
    // are the embedded engine's (binary floating point); a quotient is exact whatever the operands.
    void arith(const Expr& e) {
        switch (e.arith) {
            case ArithOp::Add:
            case ArithOp::Sub:
                out_ += e.arith == ArithOp::Add ? "korva_rt.plus(" : "korva_rt.minus(";
                expr(*e.args[0]);
                out_ += ", ";
                expr(*e.args[1]);
                out_ += ')';
                break;
            case ArithOp::Mul:
                out_ += "korva_rt.times(";
                expr(*e.args[0]);
                out_ += ", ";
                expr(*e.args[1]);
                out_ += ')';
                break;
            // The dividend is cast to numeric. The divisor is wrapped when its level is not above
            // kLevelMul, so a / (b * c) keeps its grouping.
            case ArithOp::Div:
                out_ += "(";
                expr(*e.args[0]);
                out_ += ")::numeric / ";
                expr(*e.args[1], kLevelMul + 1);
                break;
        }
    }

    void caseExpr(const Expr& e) {
        out_ += "CASE";
        std::size_t i = 0;
        if (e.hasOperand) {
            out_ += ' ';
            expr(*e.args[i++]);
        }
        // args hold the optional operand, then the WHEN/THEN pairs, then the optional ELSE. For
        // CASE x WHEN 1 THEN 'a' ELSE 'b' END, args are [x, 1, 'a', 'b'] and pairsEnd is 3, so
        // there is one pair, at i=1.
        const std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        for (; i + 1 < pairsEnd + 1 && i < pairsEnd; i += 2) {
            out_ += " WHEN ";
            expr(*e.args[i]);
            out_ += " THEN ";
            expr(*e.args[i + 1]);
        }
        if (e.hasElse) {
            out_ += " ELSE ";
            expr(*e.args.back());
        }
        out_ += " END";
    }

    void arguments(const Expr& e, std::size_t from = 0) {
        for (std::size_t i = from; i < e.args.size(); ++i) {
            if (i > from)
                out_ += ", ";
            expr(*e.args[i]);
        }
    }

    // Only an unquoted one-part name is treated as a built-in. DECODE and NVL2 are rewritten as
    // CASE, and names found in kFunctions are renamed. Every other call, such as PKG.FN(x), goes
    // out through routineName.
    void callExpr(const Expr& e) {
        if (e.path.size() == 1 && !e.path[0].quoted) {
            const std::string_view name = e.path[0].text;
            if (name == "DECODE")
                return decode(e);
            if (name == "NVL2") {
                if (e.args.size() != 3)
                    notOnServer("NVL2 without three arguments", e.pos);
                out_ += "CASE WHEN ";
                typedOperand(*e.args[0]);
                out_ += " IS NOT NULL THEN ";
                expr(*e.args[1]);
                out_ += " ELSE ";
                expr(*e.args[2]);
                out_ += " END";
                return;
            }
            if (const FunctionRow* row = functionRow(name)) {
                if (row->mayBeEmpty)
                    out_ += "NULLIF(";
                out_ += row->pg;
                out_ += '(';
                if (e.distinct)
                    out_ += "DISTINCT ";
                // COUNT(*) keeps its star, and DISTINCT goes inside the parentheses, as in
                // count(DISTINCT x).
                if (e.starArg) {
                    out_ += '*';
                } else {
                    arguments(e);
                }
                out_ += ')';
                if (row->mayBeEmpty)
                    out_ += ", '')";
                return;
            }
        }
        out_ += routineName(e.path) + "(";
        arguments(e);
        out_ += ')';
    }

    // DECODE compares as IS NOT DISTINCT FROM: a null search value matches a null.
    void decode(const Expr& e) {
        if (e.args.size() < 3)
            notOnServer("DECODE with fewer than three arguments", e.pos);
        // A parameter compared with nothing but text or nulls is text: nothing else types it.
        bool textSearch = e.args[0]->kind == ExprKind::Param;
        for (std::size_t k = 1; k + 1 < e.args.size(); k += 2) {
            textSearch = textSearch && (e.args[k]->kind == ExprKind::Null || e.args[k]->kind == ExprKind::String);
        }
        // Traced: DECODE(x, 1, 'a', 2, 'b', 'z') gives CASE WHEN x IS NOT DISTINCT FROM 1 THEN 'a'
        // WHEN x IS NOT DISTINCT FROM 2 THEN 'b' ELSE 'z' END. With an odd number of arguments
        // there is no ELSE. The search value is written again in each WHEN.
        out_ += "CASE";
        std::size_t i = 1;
        for (; i + 1 < e.args.size(); i += 2) {
            out_ += " WHEN ";
            if (textSearch) {
                typedOperand(*e.args[0]);
            } else {
                expr(*e.args[0], kLevelOperand);
            }
            out_ += " IS NOT DISTINCT FROM ";
            expr(*e.args[i], kLevelOperand);
            out_ += " THEN ";
            expr(*e.args[i + 1]);
        }
        if (i < e.args.size()) {
            out_ += " ELSE ";
            expr(*e.args[i]);
        }
        out_ += " END";
    }

    // Runs f with out_ swapped for an empty buffer, returns what f wrote and restores out_ as it
    // was. Text built aside this way includes FROM subqueries, ON conditions and ROWNUM bounds.
    template <class F>
    std::string capture(F&& f) {
        std::string saved;
        saved.swap(out_);
        f();
        std::string written;
        written.swap(out_);
        out_.swap(saved);
        return written;
    }

    // The names the tables of each query being written are known by, the innermost last.
    struct InScope {
        std::string name;   // what the statement calls it
        std::string table;  // the server text of the table; empty for a subquery
    };
    using Scopes = std::vector<std::vector<InScope>>;
    // Opens a scope level for one query core; the destructor pops it on every return path,
    // exceptions included.
    struct Scope {
        explicit Scope(Scopes& scopes) : scopes(scopes) { scopes.emplace_back(); }
        ~Scope() { scopes.pop_back(); }
        Scopes& scopes;
    };
    // What a column's name is qualified by: a table's name, or its schema and name.
    static std::string qualifierOf(std::span<const Name> path) {
        const std::size_t n = path.size();
        return n >= 3 ? std::string(path[n - 3].text) + "." + std::string(path[n - 2].text)
                      : std::string(path[n - 2].text);
    }
    // Checks every scope level, outer ones included.
    bool inScope(std::string_view refName) const {
        return std::any_of(scopes_.begin(), scopes_.end(), [&](const std::vector<InScope>& names) {
            return std::any_of(names.begin(), names.end(), [&](const InScope& n) { return n.name == refName; });
        });
    }

    std::string_view sql_;
    const std::vector<Token>& tokens_;
    const ServerColumnLookup& columns_;
    std::map<std::string, std::vector<ServerColumn>> tableColumns_;  // asked once a statement
    bool numberItems_ = false;  // the next query's text literals stand for numbers
    // Scratch list that scan fills for the condition placeMarked is handling; it is cleared on
    // each call.
    std::vector<const Expr*> unqualified_;
    std::string out_;
    Scopes scopes_;
    std::unordered_map<std::string, int> paramIndex_;
    std::vector<std::string> paramNames_;
    // Counter behind the korva_subN names; it is kept per generator.
    int synthetic_ = 0;
    bool marksAllowed_ = false;  // while the ON of a join converted from (+) marks is written
};

}  // namespace

// Tokenizes, parses and generates over the same token list. For SET ROLE, the upper-cased copy of
// the text is overwritten before it goes.
ServerTranslation translateForServer(std::string_view sql, const ServerColumnLookup& columns) {
    std::string upper;
    std::vector<Token> tokens;
    tokenize(sql, &upper, tokens);
    const StatementPtr statement = parseStatement(sql, upper, tokens);
    ServerTranslation t = ServerGenerator(sql, tokens, columns).statement(*statement);
    if (t.kind == ServerTranslation::Kind::SetRole)
        wipeText(upper);  // it holds the password, upper-cased
    return t;
}

// Reverses serverName's folding for result names. An all-lower-case server name such as emp_no
// comes back as EMP_NO, and a name with any capital, such as MixedCase, is returned unchanged.
std::string dialectColumnName(std::string_view serverName) {
    const bool hasUpper =
        std::any_of(serverName.begin(), serverName.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    std::string out(serverName);
    if (!hasUpper) {
        for (char& c : out) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace korva::engine
