// Queries: sources, select lists, the conversion of (+) outer joins, ordering, ROWNUM.
#include <algorithm>

#include "generator_impl.h"
#include "korva/engine/error.h"

namespace korva::engine::dialect {

namespace {

const char* setOpText(SetOp op) {
    switch (op) {
        case SetOp::Union: return " UNION ";
        case SetOp::Minus: return " EXCEPT ";
        case SetOp::Intersect: return " INTERSECT ";
        default: return " UNION ALL ";
    }
}

bool isDual(std::span<const Name> path) {
    if (path.size() == 1) return !path[0].quoted && path[0].text == "DUAL";
    return path.size() == 2 && !path[0].quoted && !path[1].quoted && path[0].text == "SYS" && path[1].text == "DUAL";
}

template <class F>
void forEachDirect(const Expr& e, F&& f) {
    f(e);
    for (const ExprPtr& arg : e.args) forEachDirect(*arg, f);
}

bool containsRownum(const Expr* e) {
    if (e == nullptr) return false;
    bool found = false;
    forEachDirect(*e, [&](const Expr& x) { found = found || x.kind == ExprKind::Rownum; });
    return found;
}

bool containsMark(const Expr& e) {
    bool found = false;
    forEachDirect(e, [&](const Expr& x) { found = found || x.outerMark; });
    return found;
}

bool isPlainInteger(const Expr& e) {
    return e.kind == ExprKind::Number && !e.text.empty() &&
           std::all_of(e.text.begin(), e.text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits to a count, saturating well above any row count.
long long countOf(std::string_view digits) {
    long long n = 0;
    for (char c : digits) {
        n = n * 10 + (c - '0');
        if (n > 1000000000000LL) return 1000000000000LL;
    }
    return n;
}

CompareOp mirrored(CompareOp op) {
    switch (op) {
        case CompareOp::Lt: return CompareOp::Gt;
        case CompareOp::Le: return CompareOp::Ge;
        case CompareOp::Gt: return CompareOp::Lt;
        case CompareOp::Ge: return CompareOp::Le;
        default: return op;
    }
}

void addOnce(std::vector<int>& list, int value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// ---- query and compound ----------------------------------------------------------------------

std::vector<OutColumn> Generator::query(const Query& q, const Scope* outer, bool keepOrder) {
    Recursion recursion(*this);
    if (q.with.empty()) return queryBody(q, outer, keepOrder);
    const std::size_t reach = namedQueries_.size();
    withClause(q, outer);
    std::vector<OutColumn> columns = queryBody(q, outer, keepOrder);
    namedQueries_.resize(reach);
    return columns;
}

// WITH "Q"("A", "B") AS (...), ...: SQLite is given every column name, so that the names the
// queries after it resolve are the ones it knows.
void Generator::withClause(const Query& q, const Scope* outer) {
    out_ += "WITH ";
    for (std::size_t i = 0; i < q.with.size(); ++i) {
        const CommonTable& table = q.with[i];
        for (std::size_t k = 0; k < i; ++k) {
            if (q.with[k].name.text == table.name.text) {
                failAt(32031, "illegal reference of a query name in WITH clause", table.name.pos);
            }
        }
        if (i > 0) out_ += ", ";
        std::string body = capture([&] {
            std::vector<OutColumn> columns = query(*table.query, outer, false);
            if (!table.columns.empty()) {
                if (table.columns.size() != columns.size()) {
                    failAt(32038, "number of WITH clause column names does not match number of elements in select list",
                           table.name.pos);
                }
                for (std::size_t k = 0; k < columns.size(); ++k) columns[k].name = table.columns[k].text;
            }
            subqueryColumns_.push_back(std::move(columns));
        });
        const std::vector<OutColumn>& columns = subqueryColumns_.back();
        appendQuoted(out_, table.name.text);
        out_ += '(';
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k > 0) out_ += ", ";
            appendQuoted(out_, columns[k].name.empty() ? "$C" + std::to_string(k + 1) : columns[k].name);
        }
        out_ += ") AS (" + body + ")";
        namedQueries_.push_back({table.name.text, &columns});
    }
    out_ += ' ';
}

// The WITH subquery a one-part table name stands for, the innermost first.
const NamedQuery* Generator::namedQuery(std::span<const Name> path) const {
    if (path.size() != 1) return nullptr;
    for (auto it = namedQueries_.rbegin(); it != namedQueries_.rend(); ++it) {
        if (it->name == path[0].text) return &*it;
    }
    return nullptr;
}

std::vector<OutColumn> Generator::queryBody(const Query& q, const Scope* outer, bool keepOrder) {
    if (q.terms.size() == 1) {
        const QueryTerm& term = q.terms.front();
        if (term.core) return core(*term.core, outer, &q.orderBy, keepOrder);
        // A nested query with a WITH of its own cannot follow this one's: it becomes a subquery.
        if (q.orderBy.empty() && (q.with.empty() || term.nested->with.empty())) {
            return query(*term.nested, outer, keepOrder);
        }
    }
    return compound(q, outer, keepOrder);
}

// SQLite takes at most 500 members in one compound SELECT, and nests subqueries only so deep.
// A chain of UNION ALL (or of UNION) is cut into groups, each a subquery, in as few levels as
// kCompoundMembers allows. Other operators bind from the left: the members so far are wrapped as
// one subquery whenever a level is full, the first member of each level being the level below.
std::vector<OutColumn> Generator::compound(const Query& q, const Scope* outer, bool keepOrder) {
    static constexpr std::size_t kCompoundMembers = 400;
    std::vector<OutColumn> columns;
    auto member = [&](std::size_t i) {
        const QueryTerm& term = q.terms[i];
        bool plain = term.core != nullptr;
        if (plain && term.core->where) {
            std::vector<const Expr*> where;
            conjuncts(term.core->where, where);
            for (const Expr* c : where) plain = plain && !rownumLimit(*c, nullptr);
        }
        // SQLite names a compound's columns after its first member, as the server does.
        std::vector<OutColumn> termColumns =
            plain ? core(*term.core, outer, nullptr, false, i == 0) : wrappedTerm(term, outer);
        if (i == 0) {
            columns = std::move(termColumns);
            return;
        }
        if (termColumns.size() != columns.size()) {
            failAt(1789, "query block has incorrect number of result columns", term.pos);
        }
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (columns[k].type == SqlType::Unknown) columns[k].type = termColumns[k].type;
        }
    };
    const SetOp op = q.terms.size() > 1 ? q.terms[1].op : SetOp::None;
    const bool associative =
        (op == SetOp::UnionAll || op == SetOp::Union) &&
        std::all_of(q.terms.begin() + 1, q.terms.end(), [&](const QueryTerm& t) { return t.op == op; });
    if (associative) {
        auto groups = [&](auto& self, std::size_t from, std::size_t to) -> void {
            std::size_t size = 1;
            while ((to - from + size - 1) / size > kCompoundMembers) size *= kCompoundMembers;
            for (std::size_t i = from; i < to; i += size) {
                if (i > from) out_ += setOpText(op);
                if (size == 1) {
                    member(i);
                    continue;
                }
                out_ += "SELECT * FROM (";
                self(self, i, std::min(to, i + size));
                out_ += ')';
            }
        };
        groups(groups, 0, q.terms.size());
    } else {
        auto levelEndsAt = [&](std::size_t i) {
            return i + 1 < q.terms.size() && i >= kCompoundMembers - 1 && (i + 1) % (kCompoundMembers - 1) == 1;
        };
        for (std::size_t i = 0; i < q.terms.size(); ++i) {
            if (levelEndsAt(i)) out_ += "SELECT * FROM (";
        }
        for (std::size_t i = 0; i < q.terms.size(); ++i) {
            if (i > 0) out_ += setOpText(q.terms[i].op);
            member(i);
            if (levelEndsAt(i)) out_ += ')';
        }
    }
    if (!q.orderBy.empty()) {
        orderBy(q.orderBy, nullptr, columns);
        if (keepOrder) out_ += " LIMIT -1";
    }
    return columns;
}

// A member that SQLite cannot take as it stands (its own LIMIT or ORDER BY) becomes a subquery.
std::vector<OutColumn> Generator::wrappedTerm(const QueryTerm& term, const Scope* outer) {
    out_ += "SELECT * FROM (";
    std::vector<OutColumn> columns = term.core ? core(*term.core, outer, nullptr, false)
                                               : query(*term.nested, outer, false);
    out_ += ')';
    return columns;
}

// ROWNUM <= n, ROWNUM < n, ROWNUM = 1 (either way round) as a LIMIT. Writes the limit to `sql`
// when given.
bool Generator::rownumLimit(const Expr& e, std::string* sql) {
    if (e.kind != ExprKind::Compare) return false;
    const Expr* left = e.args[0];
    const Expr* right = e.args[1];
    CompareOp op = e.compare;
    if (right->kind == ExprKind::Rownum && left->kind != ExprKind::Rownum) {
        std::swap(left, right);
        op = mirrored(op);
    }
    if (left->kind != ExprKind::Rownum) return false;
    if (op != CompareOp::Le && op != CompareOp::Lt && op != CompareOp::Eq) return false;
    if (isPlainInteger(*right)) {
        if (sql != nullptr) {
            long long n = countOf(right->text);
            long long limit = op == CompareOp::Le ? n : op == CompareOp::Lt ? std::max(n - 1, 0LL) : (n == 1 ? 1 : 0);
            *sql = std::to_string(limit);
        }
        return true;
    }
    if (right->kind != ExprKind::Param) return false;
    if (sql != nullptr) {
        std::string p = capture([&] { parameter(right->text); });
        if (op == CompareOp::Le) {
            *sql = "max(CAST(" + p + " AS INTEGER), 0)";
        } else if (op == CompareOp::Lt) {
            *sql = "max(CAST(" + p + " AS INTEGER) - 1, 0)";
        } else {
            *sql = "(CASE WHEN " + p + " = 1 THEN 1 ELSE 0 END)";
        }
    }
    return true;
}

// ---- one SELECT --------------------------------------------------------------------------------

std::vector<OutColumn> Generator::core(const SelectCore& c, const Scope* outer,
                                       const std::vector<OrderItem>* order, bool keepOrder, bool named) {
    BlockState state;
    struct Restore {
        Generator& g;
        BlockState* saved;
        ~Restore() { g.block_ = saved; }
    } restore{*this, block_};
    block_ = &state;

    std::vector<const Expr*> where;
    std::vector<const Expr*> all;
    if (c.where) all.reserve(16);  // one allocation for the conjuncts of a usual WHERE
    conjuncts(c.where, all);
    where.reserve(all.size());
    std::string limit;
    for (const Expr* conjunct : all) {
        std::string one;
        if (rownumLimit(*conjunct, &one)) {
            limit = limit.empty() ? one : "min(" + limit + ", " + one + ")";
        } else {
            where.push_back(conjunct);
        }
    }
    bool usesRownum = !limit.empty();
    for (const SelectItem& item : c.items) usesRownum = usesRownum || containsRownum(item.expr);

    Scope scope;
    scope.parent = outer;
    scope.sources.reserve(c.from.size());
    // A lone subquery in FROM (a query wrapped around another) is written where it stands and
    // the select list moved before it: a long inner text is then not copied once per level.
    const bool inPlace = c.from.size() == 1 && c.from.front().subquery != nullptr;
    const std::size_t start = out_.size();
    for (const FromItem& item : c.from) scope.sources.push_back(makeSource(item, usesRownum, inPlace));
    uniqueAliases(scope);

    std::vector<OutColumn> columns;
    const std::size_t head = out_.size();
    out_ += c.distinct ? "SELECT DISTINCT " : "SELECT ";
    selectList(c, scope, named, columns);
    if (inPlace) {
        out_ += " FROM ";
        const std::string list = out_.substr(head);  // short: the long text moves once, in place
        out_.resize(head);
        out_.insert(start, list);
    }
    std::vector<const Expr*> markedWhere;
    fromClause(c, scope, where, markedWhere);
    ExprContext plain;
    ExprContext marks;
    marks.outerMarks = true;
    // SQLite splits a WHERE into its conjuncts and may AND them again into a chain as deep as their
    // number (pushing them down into a subquery of the FROM). Past the first kFlatTerms, which
    // stay conjuncts of their own (an index can serve them), the rest is one term: +(...).
    const std::size_t conditions = where.size() + markedWhere.size();
    auto condition = [&](std::size_t i) {
        const bool marked = i >= where.size();
        expr(marked ? *markedWhere[i - where.size()] : *where[i], scope, marked ? marks : plain, kLevelNot);
    };
    if (conditions > 0) out_ += " WHERE ";
    joinBalanced(0, std::min(conditions, kFlatTerms), " AND ", condition);
    if (conditions > kFlatTerms) {
        out_ += " AND +(";
        joinBalanced(kFlatTerms, conditions, " AND ", condition);
        out_ += ')';
    }
    for (std::size_t i = 0; i < c.groupBy.size(); ++i) {
        out_ += i == 0 ? " GROUP BY " : ", ";
        expr(*c.groupBy[i], scope, plain, kLevelAny);
    }
    if (c.having) {
        out_ += " HAVING ";
        ExprContext having;
        having.aggregates = true;
        expr(*c.having, scope, having, kLevelAny);
    }
    if (order != nullptr && !order->empty()) orderBy(*order, &scope, columns);
    if (!limit.empty()) {
        out_ += " LIMIT " + limit;
    } else if (keepOrder && order != nullptr && !order->empty()) {
        // Without a LIMIT SQLite may drop the ORDER BY of a subquery; ROWNUM above counts in it.
        out_ += " LIMIT -1";
    }
    if (state.rownum && (state.aggregate || !c.groupBy.empty())) {
        failAt(976, "ROWNUM cannot be used in a query block that groups rows", c.pos);
    }
    return columns;
}

Source Generator::makeSource(const FromItem& item, bool keepOrder, bool inPlace) {
    static const std::vector<OutColumn> kDualColumns = {{"DUMMY", SqlType::Text}};
    Source src;
    src.pos = item.pos;
    src.aliased = item.alias.has_value();
    if (item.subquery) {
        if (inPlace) {
            out_ += '(';
            src.columns = &subqueryColumns_.emplace_back(query(*item.subquery, nullptr, keepOrder));
            out_ += ')';
            src.placed = true;
        } else {
            std::vector<OutColumn> columns;
            const std::size_t length = item.subquery->end - item.subquery->begin;
            src.body = capture(
                [&] {
                    out_ += '(';
                    columns = query(*item.subquery, nullptr, keepOrder);
                    out_ += ')';
                },
                length + length / 4 + 16);
            src.columns = &subqueryColumns_.emplace_back(std::move(columns));
        }
        // An inline view without an alias is reached by unqualified names only.
        src.refName = src.aliased ? item.alias->text : std::string_view();
        src.emitAlias = quoteIdent(src.aliased ? item.alias->text : "$V" + std::to_string(++synthetic_));
        return src;
    }
    const std::span<const Name> path = item.table;
    src.refName = src.aliased ? item.alias->text : path.back().text;
    src.emitAlias = quoteIdent(src.refName);
    if (const NamedQuery* named = namedQuery(path)) {
        src.body = quoteIdent(named->name);
        src.columns = named->columns;
        return src;
    }
    if (isDual(path)) {
        src.body = "(SELECT 'X' AS \"DUMMY\")";
        src.columns = &kDualColumns;
        return src;
    }
    const std::string qualified = joinPath(path);
    const CatalogTable* found = table(qualified);
    if (found == nullptr) throw Error(kTableNotFound, "table or view does not exist: " + qualified);
    noteRead(qualified);
    src.isTable = true;
    src.schema = path.size() == 2 ? path[0].text : std::string();
    src.body = found->sqliteName;
    src.columns = &found->columns;
    return src;
}

// SQLite matches aliases without regard to case and lets an inner alias hide an outer one;
// renaming clashes keeps every emitted reference pointing where the server points it.
void Generator::uniqueAliases(Scope& scope) {
    auto taken = [&](const std::string& alias, std::size_t upTo) {
        for (std::size_t i = 0; i < upTo; ++i) {
            if (equalsIgnoreCase(scope.sources[i].emitAlias, alias)) return true;
        }
        for (const Scope* s = scope.parent; s != nullptr; s = s->parent) {
            for (const Source& src : s->sources) {
                if (equalsIgnoreCase(src.emitAlias, alias)) return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < scope.sources.size(); ++i) {
        Source& src = scope.sources[i];
        if (!taken(src.emitAlias, i)) continue;
        std::string base = src.refName.empty() ? std::string("$V") : std::string(src.refName);
        do {
            src.emitAlias = quoteIdent(base + "$" + std::to_string(++synthetic_));
        } while (taken(src.emitAlias, i));
    }
}

// ---- select list -------------------------------------------------------------------------------

void Generator::selectList(const SelectCore& c, const Scope& scope, bool named, std::vector<OutColumn>& columns) {
    ExprContext ctx;
    ctx.rownum = true;
    ctx.aggregates = true;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const SelectItem& item = c.items[i];
        if (i > 0) out_ += ", ";
        if (item.star) {
            expandStar(item, scope, named, columns);
            continue;
        }
        lastColumnName_ = nullptr;
        SqlType type = expr(*item.expr, scope, ctx, kLevelAny);
        if (!named) {
            columns.push_back({std::string(), type});
            continue;
        }
        std::string name = itemName(item, item.expr->kind == ExprKind::Column ? lastColumnName_ : nullptr);
        out_ += " AS ";
        appendQuoted(out_, name);
        columns.push_back({std::move(name), type});
    }
}

// * and alias.* become the columns themselves, so that their names and types carry through.
void Generator::expandStar(const SelectItem& item, const Scope& scope, bool named,
                           std::vector<OutColumn>& columns) {
    const std::span<const Name> q = item.starQualifier;
    bool matched = false;
    bool first = true;
    for (const Source& src : scope.sources) {
        if (q.size() == 1 && src.refName != q[0].text) continue;
        if (q.size() == 2 && !(src.isTable && !src.aliased && src.schema == q[0].text && src.refName == q[1].text)) {
            continue;
        }
        if (q.size() > 2) break;
        matched = true;
        for (const OutColumn& col : *src.columns) {
            if (!first) out_ += ", ";
            first = false;
            out_ += src.emitAlias;
            out_ += '.';
            appendQuoted(out_, col.name);
            if (named) {
                out_ += " AS ";
                appendQuoted(out_, col.name);
            }
            columns.push_back(col);
        }
        if (!q.empty()) break;
    }
    if (!matched) {
        std::string name = q.empty() ? "*" : joinPath(q);
        failAt(kInvalidIdentifier, "\"" + name + "\": invalid identifier", item.pos);
    }
}

// The name the server gives a result column: the alias, the column's name, or the text of the
// expression in upper case without blanks.
std::string Generator::itemName(const SelectItem& item, const std::string* columnName) const {
    if (item.alias) return std::string(item.alias->text);
    if (columnName != nullptr) return *columnName;
    std::string_view text = sql_.substr(item.begin, item.end - item.begin);
    std::string name;
    name.reserve(text.size());
    bool quoted = false;
    for (char c : text) {
        if (c == '\'') quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
        name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return name;
}

// ---- FROM and the (+) outer joins --------------------------------------------------------------

void Generator::fromClause(const SelectCore& c, Scope& scope, std::vector<const Expr*>& where,
                           std::vector<const Expr*>& markedWhere) {
    const std::size_t n = scope.sources.size();
    bool ansi = false;
    for (const FromItem& item : c.from) ansi = ansi || item.join != JoinKind::Comma;

    // Where each source goes: outer-joined to a parent or not. Left empty, like the conditions
    // of the joins, while no (+) is met: most blocks have none.
    struct Placement {
        int parent = -1;
        bool optional = false;
        bool placed = false;
    };
    std::vector<Placement> placement;
    std::vector<std::pair<std::size_t, const Expr*>> on;  // marked conjuncts by source, in order
    std::vector<const Expr*> remaining;
    remaining.reserve(where.size());
    for (const Expr* conjunct : where) {
        if (!containsMark(*conjunct)) {
            remaining.push_back(conjunct);
            continue;
        }
        if (ansi) failAt(25156, "old style outer join (+) cannot be used with ANSI joins", conjunct->pos);
        if (placement.empty()) placement.resize(n);
        MarkScan scan;
        scanMarks(*conjunct, scope, scan, false);
        if (scan.underOrIn) failAt(1719, "outer join operator (+) not allowed in operand of OR or IN", scan.markPos);
        if (scan.subquery) failAt(1799, "a column may not be outer-joined to a subquery", scan.markPos);
        if (scan.marked.size() > 1) {
            failAt(1468, "a predicate may reference only one outer-joined table", conjunct->pos);
        }
        const int joined = scan.marked.front();
        std::size_t others = 0;
        int other = -1;
        for (int s : scan.unmarked) {
            if (s != joined && others++ == 0) other = s;
        }
        Placement& joinedPlacement = placement[static_cast<std::size_t>(joined)];
        if (others > 1 || (others == 1 && joinedPlacement.parent >= 0 && joinedPlacement.parent != other)) {
            failAt(1417, "a table may be outer joined to at most one other table", conjunct->pos);
        }
        if (others == 1) joinedPlacement.parent = other;
        joinedPlacement.optional = true;
        on.emplace_back(static_cast<std::size_t>(joined), conjunct);
    }

    std::vector<std::size_t> order;  // empty: the sources as written
    if (!placement.empty()) {
        order.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (!placement[i].optional) {
                order.push_back(i);
                placement[i].placed = true;
            }
        }
        if (order.empty() && n > 0) {
            // Nothing to join to: a table outer-joined to constants only is read as it stands, its
            // marked conditions filtering it.
            std::size_t first = 0;
            while (first < n && placement[first].parent >= 0) ++first;
            if (first == n) failAt(1416, "two tables cannot be outer-joined to each other", scope.sources[0].pos);
            placement[first].optional = false;
            for (const auto& [source, conjunct] : on) {
                if (source == first) markedWhere.push_back(conjunct);
            }
            std::erase_if(on, [&](const auto& entry) { return entry.first == first; });
            order.push_back(first);
            placement[first].placed = true;
        }
        while (order.size() < n) {
            bool progress = false;
            for (std::size_t i = 0; i < n; ++i) {
                const int parent = placement[i].parent;
                if (placement[i].placed || (parent >= 0 && !placement[static_cast<std::size_t>(parent)].placed)) {
                    continue;
                }
                order.push_back(i);
                placement[i].placed = true;
                progress = true;
            }
            if (!progress) {
                std::size_t stuck = 0;
                while (placement[stuck].placed) ++stuck;
                failAt(1416, "two tables cannot be outer-joined to each other", scope.sources[stuck].pos);
            }
        }
    }

    // A placed subquery, the only item, stands after " FROM " already.
    const bool inPlace = n == 1 && scope.sources.front().placed;
    if (!inPlace) out_ += " FROM ";
    ExprContext plain;
    if (ansi) {
        for (std::size_t i = 0; i < n; ++i) {
            const FromItem& item = c.from[i];
            static constexpr const char* kJoins[] = {", ", " JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN ",
                                                     " CROSS JOIN "};
            if (i > 0) out_ += kJoins[static_cast<int>(item.join)];
            if (!inPlace) out_ += scope.sources[i].body;
            out_ += " AS ";
            out_ += scope.sources[i].emitAlias;
            if (item.on) {
                out_ += " ON ";
                expr(*item.on, scope, plain, kLevelAny);
            }
        }
    } else {
        ExprContext marks;
        marks.outerMarks = true;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = order.empty() ? k : order[k];
            const Source& src = scope.sources[i];
            if (k > 0) out_ += !placement.empty() && placement[i].optional ? " LEFT JOIN " : ", ";
            if (!inPlace) out_ += src.body;
            out_ += " AS ";
            out_ += src.emitAlias;
            bool first = true;
            for (const auto& [source, conjunct] : on) {
                if (source != i) continue;
                out_ += first ? " ON " : " AND ";
                first = false;
                expr(*conjunct, scope, marks, kLevelNot);
            }
        }
    }
    where = std::move(remaining);
}

void Generator::scanMarks(const Expr& e, const Scope& scope, MarkScan& scan, bool underOrIn) {
    if (e.query) {
        scan.subquery = true;
        return;
    }
    if (e.kind == ExprKind::Column) {
        Resolution r = resolve(e, scope);
        const bool local = r.source != nullptr && r.scopeLevel == 0;
        if (e.outerMark) {
            if (!local) failAt(1705, "an outer join cannot be specified on a correlation column", e.pos);
            addOnce(scan.marked, r.sourceIndex);
            if (underOrIn) scan.underOrIn = true;
            if (scan.marked.size() == 1) scan.markPos = e.pos;
        } else if (local) {
            addOnce(scan.unmarked, r.sourceIndex);
        }
        return;
    }
    const bool orIn = underOrIn || e.kind == ExprKind::Or || e.kind == ExprKind::In;
    for (const ExprPtr& arg : e.args) scanMarks(*arg, scope, scan, orIn);
}

// ---- ORDER BY ----------------------------------------------------------------------------------

// Positions and result column names become positions; anything else is an expression over the
// block's tables (a compound query allows only the first two). Nulls sort as the server sorts
// them: last going up, first going down.
void Generator::orderBy(const std::vector<OrderItem>& items, const Scope* scope,
                        const std::vector<OutColumn>& columns) {
    ExprContext ctx;
    ctx.rownum = true;
    ctx.aggregates = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const OrderItem& item = items[i];
        const Expr& e = *item.expr;
        out_ += i == 0 ? " ORDER BY " : ", ";
        long long position = 0;
        if (isPlainInteger(e)) {
            position = countOf(e.text);
            if (position < 1 || position > static_cast<long long>(columns.size())) {
                failAt(1785, "ORDER BY item must be the number of a SELECT-list expression", e.pos);
            }
        } else if (e.kind == ExprKind::Column && e.path.size() == 1 && !e.outerMark) {
            for (std::size_t k = 0; k < columns.size() && position == 0; ++k) {
                if (columns[k].name == e.path[0].text) position = static_cast<long long>(k) + 1;
            }
        }
        if (position > 0) {
            out_ += std::to_string(position);
        } else if (scope == nullptr) {
            failAt(1785, "ORDER BY item must be the number of a SELECT-list expression", e.pos);
        } else {
            expr(e, *scope, ctx, kLevelAny);
        }
        if (item.descending) out_ += " DESC";
        const bool nullsFirst =
            item.nulls == NullsOrder::First || (item.nulls == NullsOrder::Default && item.descending);
        out_ += nullsFirst ? " NULLS FIRST" : " NULLS LAST";
    }
}

}  // namespace korva::engine::dialect
