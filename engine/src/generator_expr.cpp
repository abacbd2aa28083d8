// Expressions: names, operators, functions, with the server's typing and conversions.
#include <algorithm>
#include <array>

#include "generator_impl.h"
#include "korva/engine/error.h"

namespace korva::engine::dialect {

namespace {

// Identifies each built-in function the generator translates itself. builtin() switches on it once
// the name has been found in kBuiltins.
enum class Builtin : uint8_t {
    Abs,
    Avg,
    Coalesce,
    Concat,
    Count,
    Decode,
    Greatest,
    Instr,
    Least,
    Length,
    Lower,
    Lpad,
    Ltrim,
    Max,
    Min,
    Mod,
    Nullif,
    Nvl,
    Nvl2,
    Replace,
    Round,
    Rpad,
    Rtrim,
    Substr,
    Sum,
    ToChar,
    ToDate,
    ToNumber,
    Trim,
    Trunc,
    Upper,
};

struct BuiltinDef {
    std::string_view name;
    Builtin id;
    // A call with fewer than minArgs or more than maxArgs arguments fails with 909.
    int minArgs;
    int maxArgs;  // -1: any
};

// Sorted by name.
constexpr std::array<BuiltinDef, 31> kBuiltins = {{
    {"ABS", Builtin::Abs, 1, 1},         {"AVG", Builtin::Avg, 1, 1},
    {"COALESCE", Builtin::Coalesce, 1, -1}, {"CONCAT", Builtin::Concat, 2, 2},
    {"COUNT", Builtin::Count, 1, 1},     {"DECODE", Builtin::Decode, 3, -1},
    {"GREATEST", Builtin::Greatest, 1, -1}, {"INSTR", Builtin::Instr, 2, 4},
    {"LEAST", Builtin::Least, 1, -1},    {"LENGTH", Builtin::Length, 1, 1},
    {"LOWER", Builtin::Lower, 1, 1},     {"LPAD", Builtin::Lpad, 2, 3},
    {"LTRIM", Builtin::Ltrim, 1, 2},     {"MAX", Builtin::Max, 1, 1},
    {"MIN", Builtin::Min, 1, 1},         {"MOD", Builtin::Mod, 2, 2},
    {"NULLIF", Builtin::Nullif, 2, 2},   {"NVL", Builtin::Nvl, 2, 2},
    {"NVL2", Builtin::Nvl2, 3, 3},       {"REPLACE", Builtin::Replace, 2, 3},
    {"ROUND", Builtin::Round, 1, 2},     {"RPAD", Builtin::Rpad, 2, 3},
    {"RTRIM", Builtin::Rtrim, 1, 2},     {"SUBSTR", Builtin::Substr, 2, 3},
    {"SUM", Builtin::Sum, 1, 1},         {"TO_CHAR", Builtin::ToChar, 1, 2},
    {"TO_DATE", Builtin::ToDate, 1, 2},  {"TO_NUMBER", Builtin::ToNumber, 1, 2},
    {"TRIM", Builtin::Trim, 1, 1},       {"TRUNC", Builtin::Trunc, 1, 2},
    {"UPPER", Builtin::Upper, 1, 1},
}};

// Binary search over kBuiltins, which works only while that table stays sorted by name. Matching
// is exact, so only upper-case text can find an entry.
const BuiltinDef* findBuiltin(std::string_view name) {
    auto it = std::lower_bound(kBuiltins.begin(), kBuiltins.end(), name,
                               [](const BuiltinDef& d, std::string_view n) { return d.name < n; });
    return it != kBuiltins.end() && it->name == name ? &*it : nullptr;
}

// Only these may take DISTINCT, and of them only COUNT accepts *.
bool isAggregate(Builtin b) {
    return b == Builtin::Count || b == Builtin::Sum || b == Builtin::Avg || b == Builtin::Max || b == Builtin::Min;
}

// Gives the precedence level an expression prints at; expr() parenthesizes it when this is below
// the caller's minimum. Division counts as an atom because it prints as a k_div(...) call.
int levelOf(const Expr& e) {
    switch (e.kind) {
        case ExprKind::Or: return kLevelOr;
        case ExprKind::And: return kLevelAnd;
        case ExprKind::Not: return kLevelNot;
        case ExprKind::Compare:
        case ExprKind::Like:
        case ExprKind::In:
        case ExprKind::IsNull:
        case ExprKind::Between: return kLevelCompare;
        case ExprKind::Arith:
            if (e.arith == ArithOp::Div) return kLevelAtom;
            return e.arith == ArithOp::Mul ? kLevelMul : kLevelAdd;
        case ExprKind::Negate: return kLevelUnary;
        default: return kLevelAtom;
    }
}

// Settles a result type from the first branch or argument whose type is known.
SqlType firstKnown(SqlType a, SqlType b) { return a != SqlType::Unknown ? a : b; }

// NULL is not a literal here, so a DECODE with a NULL search value takes the IS form.
bool isLiteral(const Expr& e) {
    return e.kind == ExprKind::Number || e.kind == ExprKind::String || e.kind == ExprKind::DateLiteral;
}

// Wraps each part in double quotes without doubling embedded quotes; it is used only in error
// messages, such as "E"."X": invalid identifier.
std::string quotedPath(std::span<const Name> path) {
    std::string text;
    for (const Name& n : path) {
        if (!text.empty()) text += '.';
        text += '"';
        text += n.text;
        text += '"';
    }
    return text;
}

}  // namespace

// ---- helpers shared by the generator's files ------------------------------------------------

void appendQuoted(std::string& out, std::string_view name) {
    out += '"';
    // A name without double quotes is copied whole. Otherwise each embedded quote is doubled, so
    // a"b becomes "a""b".
    if (name.find('"') == std::string_view::npos) {
        out += name;
    } else {
        for (char c : name) {
            if (c == '"') out += '"';
            out += c;
        }
    }
    out += '"';
}

std::string quoteIdent(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    appendQuoted(out, name);
    return out;
}

// Folds only ASCII a-z to upper case, and other bytes must match exactly. Strings of different
// lengths never match.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Single quotes are doubled, so O'Neil becomes 'O''Neil'.
std::string quoteString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

// Joins the parts with dots and no quoting. This form is the key for catalog, table-cache and
// routine lookups.
std::string joinPath(std::span<const Name> path) {
    std::string out;
    for (const Name& n : path) {
        if (!out.empty()) out += '.';
        out += n.text;
    }
    return out;
}

// Normalizes text to a SQLite number literal, or returns empty when the text is not a plain
// number. Surrounding blanks and a leading + are dropped, and a bare point gets a zero. Any
// trailing character rejects the text: " -.5e3 " gives "-0.5e3", "7." gives "7.0", and "1,5" gives
// "".
std::string numberLiteral(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    std::string out;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') out += '-';
        ++i;
    }
    auto digits = [&] {
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') out += text[i++];
        return i - start;
    };
    std::size_t whole = digits();
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        out += whole == 0 ? "0." : ".";
        fraction = digits();
        if (fraction == 0) out += '0';
    }
    // At least one digit is needed before or after the point, so "", "-" and "." all give empty.
    if (whole == 0 && fraction == 0) return {};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
        // An exponent needs at least one digit, so "1e" and "1e+" are rejected.
        if (digits() == 0) return {};
    }
    return i == text.size() ? out : std::string();
}

// Flattens nested ANDs into their operands in order, so a AND (b AND c) yields a, b, c. A null
// expression adds nothing, and any other expression is a single conjunct.
void conjuncts(const Expr* e, std::vector<const Expr*>& out) {
    if (e == nullptr) return;
    if (e->kind == ExprKind::And) {
        for (const ExprPtr& arg : e->args) conjuncts(arg, out);
    } else {
        out.push_back(e);
    }
}

// ---- names -----------------------------------------------------------------------------------

Generator::Recursion::Recursion(Generator& g) : generator(g) {
    // Each nested expr() call holds one Recursion. Counting past kMaxGeneratorRecursion aborts the
    // statement with a syntax-code error rather than running out of stack.
    if (++generator.recursion_ > kMaxGeneratorRecursion) {
        throw Error(kSyntax, "statement nested too deeply");
    }
}

// Lookups are cached per qualified name, misses included. A missing table is asked of the catalog
// once and is then answered from the cache with null.
const CatalogTable* Generator::table(const std::string& qualified) {
    auto it = tables_.find(qualified);
    if (it == tables_.end()) {
        it = tables_.emplace(qualified, TableEntry{}).first;
        it->second.table = catalog_.tableRef(qualified, it->second.storage);
    }
    return it->second.table;
}

std::optional<Catalog::RoutineInfo> Generator::routineInfo(const std::string& name) {
    auto it = routines_.find(name);
    // Routines are cached the same way, with an empty optional recording that no routine has the
    // name.
    if (it == routines_.end()) it = routines_.emplace(name, catalog_.routine(name)).first;
    return it->second;
}

// Records each table once, in the order it was first read.
void Generator::noteRead(const std::string& qualified) {
    if (std::find(tablesRead_.begin(), tablesRead_.end(), qualified) == tablesRead_.end()) {
        tablesRead_.push_back(qualified);
    }
}

namespace {

// Matches the source's output columns exactly and case-sensitively.
int findColumn(const Source& source, std::string_view name) {
    const std::vector<OutColumn>& columns = *source.columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Only an unquoted ROWID is the pseudocolumn; a quoted "ROWID" is an ordinary column name.
bool isRowid(const Name& n) { return !n.quoted && n.text == "ROWID"; }

}  // namespace

Resolution Generator::resolve(const Expr& e, const Scope& scope) {
    const std::span<const Name> p = e.path;
    const Name& last = p.back();
    int level = 0;
    // Scopes are searched from the innermost out, so an inner source shadows an outer one, and
    // scopeLevel records how many scopes out the match lay. Within a single scope, a name matching
    // in two sources fails with 918.
    for (const Scope* s = &scope; s != nullptr; s = s->parent, ++level) {
        Resolution found;
        found.scopeLevel = level;
        for (std::size_t i = 0; i < s->sources.size(); ++i) {
            const Source& src = s->sources[i];
            bool sourceMatches = false;
            // A one-part name may come from any source, and a two-part name must match the
            // source's reference name. A three-part name matches only an unaliased table with that
            // schema and name. Longer paths match no source and go to the routine lookup.
            if (p.size() == 1) {
                sourceMatches = true;
            } else if (p.size() == 2) {
                sourceMatches = src.refName == p[0].text;
            } else if (p.size() == 3) {
                sourceMatches = !src.aliased && src.isTable && src.schema == p[0].text && src.refName == p[1].text;
            }
            if (!sourceMatches) continue;
            int column = findColumn(src, last.text);
            bool rowid = column < 0 && src.isTable && isRowid(last);
            // An unqualified name missing from one source just tries the next. Once a qualifier
            // has matched a source, a missing column is an error at once.
            if (column < 0 && !rowid) {
                if (p.size() == 1) continue;
                failAt(kInvalidIdentifier, quotedPath(p) + ": invalid identifier", e.pos);
            }
            if (found.source != nullptr) failAt(918, "column ambiguously defined", e.pos);
            found.source = &src;
            found.sourceIndex = static_cast<int>(i);
            found.column = column;
        }
        if (found.source != nullptr) return found;
    }
    // With no source match, the name is tried as a function without arguments and takes its return
    // type. A procedure or an unknown name fails as an invalid identifier.
    Resolution routine;
    routine.routine = joinPath(p);
    if (auto info = routineInfo(routine.routine); info && info->isFunction) {
        routine.routineType = info->returns;
        return routine;
    }
    failAt(kInvalidIdentifier, quotedPath(p) + ": invalid identifier", e.pos);
}

// ---- expressions -----------------------------------------------------------------------------

SqlType Generator::expr(const Expr& e, const Scope& scope, ExprContext ctx, int minLevel) {
    Recursion recursion(*this);
    // The expression is wrapped in parentheses exactly when its level is below minLevel.
    bool parens = levelOf(e) < minLevel;
    if (parens) out_ += '(';
    SqlType type = exprBody(e, scope, ctx);
    if (parens) out_ += ')';
    // lastColumnName_ survives only when the expression just generated is a bare column reference.
    // Any other kind clears it, even one whose operands had set it.
    if (e.kind != ExprKind::Column) lastColumnName_ = nullptr;
    return type;
}

SqlType Generator::exprBody(const Expr& e, const Scope& scope, ExprContext ctx) {
    switch (e.kind) {
        case ExprKind::Null: out_ += "NULL"; return SqlType::Unknown;
        case ExprKind::Number: out_ += e.text; return SqlType::Number;
        case ExprKind::String: out_ += quoteString(e.text); return SqlType::Text;
        case ExprKind::DateLiteral:
            // A DATE literal is parsed at run time with the explicit 'YYYY-MM-DD' format.
            out_ += "k_to_date(" + quoteString(e.text) + ", 'YYYY-MM-DD')";
            return SqlType::Date;
        case ExprKind::Param: parameter(e.text); return SqlType::Unknown;
        case ExprKind::Sysdate: out_ += "k_sysdate()"; return SqlType::Date;
        case ExprKind::Rownum:
            // ROWNUM fails with 976 unless the context allows it. The current block, if any, is
            // marked as using it, and it prints as a window row number.
            if (!ctx.rownum) failAt(976, "Specified pseudocolumn or operator not allowed here.", e.pos);
            if (block_ != nullptr) block_->rownum = true;
            out_ += "row_number() OVER ()";
            return SqlType::Number;
        case ExprKind::Column: return column(e, scope, ctx);
        case ExprKind::Negate:
            out_ += '-';
            // The operand must print as an atom, so any compound operand is parenthesized.
            expr(*e.args[0], scope, ctx, kLevelAtom);
            return SqlType::Number;
        case ExprKind::Not:
            out_ += "NOT ";
            expr(*e.args[0], scope, ctx, kLevelNot);
            return SqlType::Number;
        case ExprKind::And:
        case ExprKind::Or: {
            // AND operands must print at the NOT level or tighter, and OR operands at the AND
            // level or tighter.
            const int level = e.kind == ExprKind::And ? kLevelNot : kLevelAnd;
            joinBalanced(0, e.args.size(), e.kind == ExprKind::And ? " AND " : " OR ",
                         [&](std::size_t i) { expr(*e.args[i], scope, ctx, level); });
            return SqlType::Number;
        }
        case ExprKind::Arith: return arith(e, scope, ctx);
        case ExprKind::Concat: return concat(e, scope, ctx);
        case ExprKind::Compare: return compare(e, scope, ctx);
        case ExprKind::Like: return like(e, scope, ctx);
        case ExprKind::In: return in(e, scope, ctx);
        case ExprKind::Exists: return subquery(e, scope, e.negated ? "NOT EXISTS (" : "EXISTS (");
        case ExprKind::IsNull:
            expr(*e.args[0], scope, ctx, kLevelOperand);
            out_ += e.negated ? " IS NOT NULL" : " IS NULL";
            return SqlType::Number;
        case ExprKind::Between: return between(e, scope, ctx);
        case ExprKind::Case: return caseExpr(e, scope, ctx);
        case ExprKind::Call: return call(e, scope, ctx);
        case ExprKind::Subquery: return subquery(e, scope, "(");
    }
    return SqlType::Unknown;
}

// Binds as ?N, where N is one past the name's slot. Names are normally numbered already by
// beginStatement, and one not yet seen takes the next slot. For :B, :A, :B the text reads ?1, ?2,
// ?1.
void Generator::parameter(std::string_view upperName) {
    const std::string name(upperName);
    auto it = paramIndex_.find(name);
    if (it == paramIndex_.end()) {
        it = paramIndex_.emplace(name, static_cast<int>(paramNames_.size())).first;
        paramNames_.push_back(name);
    }
    out_ += '?';
    out_ += std::to_string(it->second + 1);
}

SqlType Generator::column(const Expr& e, const Scope& scope, ExprContext ctx) {
    // A (+) outer-join mark fails with 30563 unless the context allows it.
    if (e.outerMark && !ctx.outerMarks) {
        failAt(30563, "outer join operator (+) is not allowed here", e.pos);
    }
    Resolution r = resolve(e, scope);
    // A name that resolved to a function becomes a call with no arguments, k_call('NAME').
    if (r.source == nullptr) {
        out_ += "k_call(" + quoteString(r.routine) + ")";
        return r.routineType;
    }
    out_ += r.source->emitAlias;
    // ROWID has no catalog column, so it prints as alias.rowid with an unknown type.
    if (r.column < 0) {
        out_ += ".rowid";
        return SqlType::Unknown;
    }
    const OutColumn& col = (*r.source->columns)[static_cast<std::size_t>(r.column)];
    out_ += '.';
    appendQuoted(out_, col.name);
    // Points at the name in the source's own column list; expr() clears it after any expression
    // that is not a column.
    lastColumnName_ = &col.name;
    return col.type;
}

// A quoted literal where a number or a date is expected is converted as the server converts it:
// '5' compared with a number column is the number 5, '01/02/2024' with a date column a date.
SqlType Generator::coerced(const Expr& e, SqlType target, const Scope& scope, ExprContext ctx, int minLevel) {
    // Only a string literal is converted here. Text that numberLiteral accepts is emitted as a
    // number, and other text becomes a run-time k_to_number call. For a date target it becomes
    // k_to_date without a format. Other expressions and targets are generated unchanged.
    if (e.kind == ExprKind::String) {
        if (target == SqlType::Number) {
            std::string number = numberLiteral(e.text);
            out_ += number.empty() ? "k_to_number(" + quoteString(e.text) + ")" : number;
            return SqlType::Number;
        }
        if (target == SqlType::Date) {
            out_ += "k_to_date(" + quoteString(e.text) + ")";
            return SqlType::Date;
        }
    }
    return expr(e, scope, ctx, minLevel);
}

SqlType Generator::compare(const Expr& e, const Scope& scope, ExprContext ctx) {
    static constexpr const char* kOps[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    // kOps is indexed by the compare operator's enum value, so the two must stay in the same
    // order.
    const char* op = kOps[static_cast<int>(e.compare)];
    const Expr& left = *e.args[0];
    const Expr& right = *e.args[1];
    // The output must read left op right, but a string literal on the left takes its type from the
    // right side. So the right side is generated aside first, the literal is coerced to its type,
    // and the right side's text is appended. When both sides are string literals, nothing is
    // converted.
    if (left.kind == ExprKind::String && right.kind != ExprKind::String) {
        SqlType rightType = SqlType::Unknown;
        std::string rightText = capture([&] { rightType = expr(right, scope, ctx, kLevelOperand); });
        coerced(left, rightType, scope, ctx, kLevelOperand);
        out_ += op;
        out_ += rightText;
    } else {
        SqlType leftType = expr(left, scope, ctx, kLevelOperand);
        out_ += op;
        coerced(right, leftType, scope, ctx, kLevelOperand);
    }
    return SqlType::Number;
}

// Text of a value used where the server wants text: numbers print as the server prints them,
// dates in the session's format.
SqlType Generator::asText(const Expr& e, const Scope& scope, ExprContext ctx) {
    // The wrapper is inserted at the value's recorded start once its type is known. Text and
    // unknown types are left as they are.
    std::size_t mark = out_.size();
    SqlType type = expr(e, scope, ctx, kLevelAny);
    if (type == SqlType::Number || type == SqlType::Date) {
        out_.insert(mark, type == SqlType::Number ? "k_to_char(" : "k_datetext(");
        out_ += ')';
        return SqlType::Text;
    }
    return type;
}

SqlType Generator::like(const Expr& e, const Scope& scope, ExprContext ctx) {
    // The left side of LIKE is made text, so a number or date is matched against its printed form.
    asText(*e.args[0], scope, ctx);
    out_ += e.negated ? " NOT LIKE " : " LIKE ";
    expr(*e.args[1], scope, ctx, kLevelOperand);
    if (e.args.size() > 2) {
        out_ += " ESCAPE ";
        expr(*e.args[2], scope, ctx, kLevelOperand);
    }
    return SqlType::Number;
}

SqlType Generator::in(const Expr& e, const Scope& scope, ExprContext ctx) {
    SqlType type = expr(*e.args[0], scope, ctx, kLevelOperand);
    out_ += e.negated ? " NOT IN (" : " IN (";
    if (e.query) {
        // The subquery gets this scope as its parent so it may use outer columns, and it must
        // return exactly one column. In a list, each value is coerced to the left side's type.
        std::vector<OutColumn> columns = query(*e.query, &scope, false);
        if (columns.size() != 1) failAt(913, "too many values", e.query->pos);
    } else {
        for (std::size_t i = 1; i < e.args.size(); ++i) {
            if (i > 1) out_ += ", ";
            coerced(*e.args[i], type, scope, ctx, kLevelAny);
        }
    }
    out_ += ')';
    return SqlType::Number;
}

SqlType Generator::between(const Expr& e, const Scope& scope, ExprContext ctx) {
    SqlType type = expr(*e.args[0], scope, ctx, kLevelOperand);
    out_ += e.negated ? " NOT BETWEEN " : " BETWEEN ";
    coerced(*e.args[1], type, scope, ctx, kLevelOperand);
    out_ += " AND ";
    coerced(*e.args[2], type, scope, ctx, kLevelOperand);
    return SqlType::Number;
}

SqlType Generator::caseExpr(const Expr& e, const Scope& scope, ExprContext ctx) {
    out_ += "CASE";
    std::size_t i = 0;
    SqlType operandType = SqlType::Unknown;
    if (e.hasOperand) {
        out_ += ' ';
        operandType = expr(*e.args[0], scope, ctx, kLevelAny);
        i = 1;
    }
    // args holds the optional operand first, then WHEN/THEN pairs, then the optional ELSE. In CASE
    // x WHEN '1' ..., each WHEN value is coerced to x's type. Each THEN and the ELSE is coerced to
    // the first known result type, which also becomes the CASE's type.
    const std::size_t end = e.args.size() - (e.hasElse ? 1 : 0);
    SqlType result = SqlType::Unknown;
    for (; i < end; i += 2) {
        out_ += " WHEN ";
        if (e.hasOperand) {
            coerced(*e.args[i], operandType, scope, ctx, kLevelAny);
        } else {
            expr(*e.args[i], scope, ctx, kLevelAny);
        }
        out_ += " THEN ";
        result = firstKnown(result, coerced(*e.args[i + 1], result, scope, ctx, kLevelAny));
    }
    if (e.hasElse) {
        out_ += " ELSE ";
        result = firstKnown(result, coerced(*e.args.back(), result, scope, ctx, kLevelAny));
    }
    out_ += " END";
    return result;
}

SqlType Generator::arith(const Expr& e, const Scope& scope, ExprContext ctx) {
    const Expr& left = *e.args[0];
    const Expr& right = *e.args[1];
    // Division always goes through k_div and yields a number.
    if (e.arith == ArithOp::Div) {
        out_ += "k_div(";
        expr(left, scope, ctx, kLevelAny);
        out_ += ", ";
        expr(right, scope, ctx, kLevelAny);
        out_ += ')';
        return SqlType::Number;
    }
    const int level = e.arith == ArithOp::Mul ? kLevelMul : kLevelAdd;
    const std::size_t mark = out_.size();
    SqlType leftType = expr(left, scope, ctx, level);
    const std::size_t operatorAt = out_.size();
    out_ += e.arith == ArithOp::Add ? " + " : e.arith == ArithOp::Sub ? " - " : " * ";
    // The right operand needs one level tighter, so a - (b - c) keeps its parentheses while (a -
    // b) - c prints without them.
    SqlType rightType = expr(right, scope, ctx, level + 1);
    const bool leftDate = leftType == SqlType::Date;
    const bool rightDate = rightType == SqlType::Date;
    // Multiplication and any arithmetic without a date stay plain SQLite operators.
    if (e.arith == ArithOp::Mul || (!leftDate && !rightDate)) return SqlType::Number;
    // Dates move and differ by whole seconds: the engine's functions keep them exact.
    if (e.arith == ArithOp::Add && leftDate && rightDate) failAt(975, "date + date not allowed", e.pos);
    if (e.arith == ArithOp::Sub && !leftDate) failAt(932, "inconsistent datatypes: expected NUMBER got DATE", e.pos);
    // With a date involved, each operand's text is cut out of out_ (the operator is always three
    // characters) and rewritten as a call. date - date is k_date_diff and gives a number, while
    // date - n is k_date_sub. n + date and date + n are both k_date_add with the date first. Both
    // of the latter give dates.
    std::string leftText = out_.substr(mark, operatorAt - mark);
    std::string rightText = out_.substr(operatorAt + 3);
    out_.resize(mark);
    if (e.arith == ArithOp::Sub) {
        out_ += rightDate ? "k_date_diff(" : "k_date_sub(";
    } else {
        out_ += "k_date_add(";
        if (rightDate) std::swap(leftText, rightText);
    }
    out_ += leftText;
    out_ += ", ";
    out_ += rightText;
    out_ += ')';
    return e.arith == ArithOp::Sub && rightDate ? SqlType::Number : SqlType::Date;
}

SqlType Generator::concat(const Expr& e, const Scope& scope, ExprContext ctx) {
    concatRange(e, 0, e.args.size(), scope, ctx);
    return SqlType::Text;
}

// SQLite takes at most 127 arguments in a call: a longer chain becomes calls of calls, each of
// at most kConcatArguments, which gives the same text (a null or empty piece is skipped at every
// level).
void Generator::concatRange(const Expr& e, std::size_t from, std::size_t to, const Scope& scope, ExprContext ctx) {
    static constexpr std::size_t kConcatArguments = 100;
    std::size_t piece = 1;
    while ((to - from + piece - 1) / piece > kConcatArguments) piece *= kConcatArguments;
    out_ += "k_concat(";
    for (std::size_t i = from; i < to; i += piece) {
        if (i > from) out_ += ", ";
        if (piece > 1) {
            concatRange(e, i, std::min(to, i + piece), scope, ctx);
            continue;
        }
        std::size_t mark = out_.size();
        // A date piece is wrapped in k_datetext so it joins as text; other pieces go in as
        // generated.
        if (expr(*e.args[i], scope, ctx, kLevelAny) == SqlType::Date) {
            out_.insert(mark, "k_datetext(");
            out_ += ')';
        }
    }
    out_ += ')';
}

SqlType Generator::subquery(const Expr& e, const Scope& scope, const char* prefix) {
    out_ += prefix;
    std::vector<OutColumn> columns = query(*e.query, &scope, false);
    out_ += ')';
    // A scalar subquery must return one column and takes that column's type; EXISTS yields a
    // number.
    if (e.kind == ExprKind::Subquery) {
        if (columns.size() != 1) failAt(913, "too many values", e.pos);
        return columns.front().type;
    }
    return SqlType::Number;
}

// ---- calls -----------------------------------------------------------------------------------

SqlType Generator::call(const Expr& e, const Scope& scope, ExprContext ctx) {
    // Only a one-part, unquoted name can be a built-in. A quoted or qualified name always goes to
    // routineCall.
    if (e.path.size() == 1 && !e.path[0].quoted) {
        if (const BuiltinDef* def = findBuiltin(e.path[0].text)) {
            const int n = static_cast<int>(e.args.size());
            // COUNT(*) skips the argument-count check.
            const bool star = e.starArg && def->id == Builtin::Count;
            if (!star && (n < def->minArgs || (def->maxArgs >= 0 && n > def->maxArgs))) {
                failAt(909, "invalid number of arguments", e.pos);
            }
            // Non-aggregates reject both * and DISTINCT. Among aggregates, only COUNT accepts *.
            if (!isAggregate(def->id)) {
                if (e.starArg) failAt(936, "missing expression", e.pos);
                if (e.distinct) failAt(30482, "DISTINCT option not allowed for this function", e.pos);
            } else if (e.starArg && !star) {
                failAt(936, "missing expression", e.pos);
            }
            return builtin(static_cast<int>(def->id), e, scope, ctx);
        }
    }
    return routineCall(e, scope, ctx);
}

SqlType Generator::routineCall(const Expr& e, const Scope& scope, ExprContext ctx) {
    const std::string name = joinPath(e.path);
    auto info = routineInfo(name);
    if (!info) {
        // An unknown unqualified name reports an invalid identifier, and a qualified one reports
        // PLS-00201. A procedure used as a function fails with PLS-00222.
        if (e.path.size() == 1) failAt(kInvalidIdentifier, quotedPath(e.path) + ": invalid identifier", e.pos);
        failAt(kRoutineNotFound, "PLS-00201: identifier '" + name + "' must be declared", e.pos);
    }
    if (!info->isFunction) {
        failAt(kRoutineNotFound, "PLS-00222: no function with name '" + name + "' exists in this scope", e.pos);
    }
    if (e.starArg) failAt(936, "missing expression", e.pos);
    if (e.distinct) failAt(30482, "DISTINCT option not allowed for this function", e.pos);
    // k_call takes the routine's joined name and then each argument, generated without coercion.
    out_ += "k_call(" + quoteString(name);
    for (const ExprPtr& arg : e.args) {
        out_ += ", ";
        expr(*arg, scope, ctx, kLevelAny);
    }
    out_ += ')';
    return info->returns;
}

// Arguments from `from` on, comma-separated, each converted to the type of the first.
SqlType Generator::argumentList(const Expr& e, std::size_t from, const Scope& scope, ExprContext ctx) {
    SqlType type = SqlType::Unknown;
    for (std::size_t i = from; i < e.args.size(); ++i) {
        if (i > from) out_ += ", ";
        // For NVL(n, '0') with a number n, the type is Number after the first argument, so '0' is
        // emitted as 0.
        type = firstKnown(type, coerced(*e.args[i], type, scope, ctx, kLevelAny));
    }
    return type;
}

SqlType Generator::textFunction(std::string_view fn, const Expr& e, const Scope& scope, ExprContext ctx,
                                SqlType result) {
    out_ += fn;
    out_ += '(';
    // Only the first argument is made text; the rest, such as a format or a length, are generated
    // as they are.
    asText(*e.args[0], scope, ctx);
    for (std::size_t i = 1; i < e.args.size(); ++i) {
        out_ += ", ";
        expr(*e.args[i], scope, ctx, kLevelAny);
    }
    out_ += ')';
    return result;
}

SqlType Generator::aggregate(std::string_view fn, const Expr& e, const Scope& scope, ExprContext ctx) {
    // An aggregate fails with 934 unless the context allows it. Its argument is generated with
    // aggregates and ROWNUM both disallowed, so SUM(MAX(x)) fails.
    if (!ctx.aggregates) failAt(934, "group function is not allowed here", e.pos);
    if (block_ != nullptr) block_->aggregate = true;
    ExprContext inner = ctx;
    inner.aggregates = false;
    inner.rownum = false;
    out_ += fn;
    out_ += '(';
    if (e.starArg) {
        out_ += "*)";
        return SqlType::Number;
    }
    if (e.distinct) out_ += "DISTINCT ";
    SqlType type = expr(*e.args[0], scope, inner, kLevelAny);
    out_ += ')';
    // MAX and MIN keep the argument's type, while COUNT, SUM and AVG give numbers.
    return fn == "max" || fn == "min" ? type : SqlType::Number;
}

SqlType Generator::builtin(int which, const Expr& e, const Scope& scope, ExprContext ctx) {
    const auto& a = e.args;
    switch (static_cast<Builtin>(which)) {
        case Builtin::Nvl: {
            out_ += "coalesce(";
            SqlType type = argumentList(e, 0, scope, ctx);
            out_ += ')';
            return type;
        }
        case Builtin::Coalesce:
        case Builtin::Greatest:
        case Builtin::Least: {
            // With one argument, the call reduces to the argument itself: in SQLite a one-argument
            // max() or min() is the aggregate, and coalesce() wants at least two arguments.
            if (a.size() == 1) return expr(*a[0], scope, ctx, kLevelAtom);
            Builtin b = static_cast<Builtin>(which);
            out_ += b == Builtin::Coalesce ? "coalesce(" : b == Builtin::Greatest ? "max(" : "min(";
            SqlType type = argumentList(e, 0, scope, ctx);
            out_ += ')';
            return type;
        }
        case Builtin::Nvl2: {
            // NVL2(a, b, c) becomes CASE WHEN a IS NOT NULL THEN b ELSE c END, with c coerced to
            // b's type.
            out_ += "CASE WHEN ";
            expr(*a[0], scope, ctx, kLevelOperand);
            out_ += " IS NOT NULL THEN ";
            SqlType type = expr(*a[1], scope, ctx, kLevelAny);
            out_ += " ELSE ";
            type = firstKnown(type, coerced(*a[2], type, scope, ctx, kLevelAny));
            out_ += " END";
            return type;
        }
        case Builtin::Nullif: {
            out_ += "nullif(";
            SqlType type = argumentList(e, 0, scope, ctx);
            out_ += ')';
            return type;
        }
        case Builtin::Decode: return decode(e, scope, ctx);
        case Builtin::ToChar:
        case Builtin::Trunc: {
            SqlType type = SqlType::Unknown;
            // The first argument is generated aside first, so its type can pick the date or number
            // variant of TO_CHAR or TRUNC.
            std::string arg = capture([&] { type = expr(*a[0], scope, ctx, kLevelAny); });
            const bool date = type == SqlType::Date;
            const bool toChar = static_cast<Builtin>(which) == Builtin::ToChar;
            out_ += toChar ? (date ? "k_to_char_date(" : "k_to_char(") : (date ? "k_trunc_date(" : "k_trunc_num(");
            out_ += arg;
            if (a.size() > 1) {
                out_ += ", ";
                expr(*a[1], scope, ctx, kLevelAny);
            }
            out_ += ')';
            return toChar ? SqlType::Text : date ? SqlType::Date : SqlType::Number;
        }
        case Builtin::Round: {
            SqlType type = SqlType::Unknown;
            // The argument is generated at the addition level because, for a date, it is followed
            // by + 0.5 before truncation.
            std::string arg = capture([&] { type = expr(*a[0], scope, ctx, kLevelAdd); });
            if (type == SqlType::Date) {
                if (a.size() > 1) failAt(1899, "ROUND of a date takes no format here", e.pos);
                out_ += "k_trunc_date(" + arg + " + 0.5)";
                return SqlType::Date;
            }
            out_ += "k_round_num(" + arg;
            if (a.size() > 1) {
                out_ += ", ";
                expr(*a[1], scope, ctx, kLevelAny);
            }
            out_ += ')';
            return SqlType::Number;
        }
        case Builtin::ToDate: return textFunction("k_to_date", e, scope, ctx, SqlType::Date);
        case Builtin::ToNumber: return textFunction("k_to_number", e, scope, ctx, SqlType::Number);
        case Builtin::Substr: return textFunction("k_substr", e, scope, ctx, SqlType::Text);
        case Builtin::Upper: return textFunction("k_upper", e, scope, ctx, SqlType::Text);
        case Builtin::Lower: return textFunction("k_lower", e, scope, ctx, SqlType::Text);
        case Builtin::Trim: return textFunction("k_trim", e, scope, ctx, SqlType::Text);
        case Builtin::Ltrim: return textFunction("k_ltrim", e, scope, ctx, SqlType::Text);
        case Builtin::Rtrim: return textFunction("k_rtrim", e, scope, ctx, SqlType::Text);
        case Builtin::Length: return textFunction("k_length", e, scope, ctx, SqlType::Number);
        case Builtin::Instr: return textFunction("k_instr", e, scope, ctx, SqlType::Number);
        case Builtin::Replace: return textFunction("k_replace", e, scope, ctx, SqlType::Text);
        case Builtin::Lpad: return textFunction("k_lpad", e, scope, ctx, SqlType::Text);
        case Builtin::Rpad: return textFunction("k_rpad", e, scope, ctx, SqlType::Text);
        case Builtin::Concat: return concat(e, scope, ctx);
        case Builtin::Mod:
        case Builtin::Abs: {
            // ABS and MOD pass their arguments through without coercion.
            out_ += static_cast<Builtin>(which) == Builtin::Mod ? "k_mod(" : "abs(";
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i > 0) out_ += ", ";
                expr(*a[i], scope, ctx, kLevelAny);
            }
            out_ += ')';
            return SqlType::Number;
        }
        case Builtin::Count: return aggregate("count", e, scope, ctx);
        case Builtin::Sum: return aggregate("sum", e, scope, ctx);
        case Builtin::Avg: return aggregate("avg", e, scope, ctx);
        case Builtin::Max: return aggregate("max", e, scope, ctx);
        case Builtin::Min: return aggregate("min", e, scope, ctx);
    }
    return SqlType::Unknown;
}

// DECODE(x, s1, r1, ..., [default]): null matches null. With literal search values the value
// is written once (CASE x WHEN ...); otherwise each test is x IS s.
SqlType Generator::decode(const Expr& e, const Scope& scope, ExprContext ctx) {
    const auto& a = e.args;
    // The value is followed by pairs and an optional default, so an even argument count has a
    // default. DECODE(x, 1, 'a', 2, 'b', 'z') has six arguments, its pairs end before index 5, and
    // 'z' becomes the ELSE.
    const bool hasDefault = (a.size() - 1) % 2 == 1;
    const std::size_t pairsEnd = hasDefault ? a.size() - 1 : a.size();
    bool literals = true;
    // The short CASE x WHEN form needs every search value to be a number, string or date literal.
    // NULL or any other expression forces the IS form, in which null matches null.
    for (std::size_t i = 1; i < pairsEnd; i += 2) literals = literals && isLiteral(*a[i]);

    SqlType valueType = SqlType::Unknown;
    std::string value;
    out_ += "CASE";
    if (literals) {
        out_ += ' ';
        valueType = expr(*a[0], scope, ctx, kLevelAny);
    } else {
        // In the IS form, the value's text is generated once and repeated before each test.
        value = capture([&] { valueType = expr(*a[0], scope, ctx, kLevelOperand); });
    }
    SqlType result = SqlType::Unknown;
    for (std::size_t i = 1; i < pairsEnd; i += 2) {
        out_ += " WHEN ";
        if (!literals) {
            out_ += value;
            out_ += " IS ";
        }
        coerced(*a[i], valueType, scope, ctx, literals ? kLevelAny : kLevelOperand);
        out_ += " THEN ";
        // Results are coerced to the first known result type, which becomes the type of the whole
        // DECODE.
        result = firstKnown(result, coerced(*a[i + 1], result, scope, ctx, kLevelAny));
    }
    if (hasDefault) {
        out_ += " ELSE ";
        result = firstKnown(result, coerced(*a.back(), result, scope, ctx, kLevelAny));
    }
    out_ += " END";
    return result;
}

}  // namespace korva::engine::dialect
