// Statements: queries, DML, DDL, blocks, calls and the session statements.
#include "generator.h"

#include <algorithm>

#include "generator_impl.h"
#include "korva/engine/error.h"

namespace korva::engine::dialect {

namespace {

// Joins the names as quoted identifiers separated by ", ", for constraint column lists and
// REFERENCES clauses; an empty list gives an empty string.
std::string nameList(const std::vector<Name>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoteIdent(names[i].text);
    }
    return out;
}

// Gives the position of the column whose name matches exactly (case-sensitive), or -1 when none
// does; every caller turns -1 into an invalid-identifier error.
int columnIndex(const std::vector<CatalogColumn>& columns, std::string_view name) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Never returns: reports the name as written, at its own position, with the invalid-identifier
// code.
[[noreturn]] void failColumn(const Name& name) {
    failAt(kInvalidIdentifier, "\"" + std::string(name.text) + "\": invalid identifier", name.pos);
}

// The column as the server names it in a message: "SCHEMA"."TABLE"."COLUMN".
std::string serverColumnName(std::string_view qualifiedTable, std::string_view column) {
    std::string out;
    // Each dot-separated part of the table path is wrapped in double quotes and followed by a dot.
    // For "HR.EMP" and column "ID", the first pass appends "HR". and the second, with dot at npos,
    // appends "EMP". and stops. The column then gives "HR"."EMP"."ID". A one-part path takes a
    // single pass.
    for (std::size_t start = 0;;) {
        const std::size_t dot = qualifiedTable.find('.', start);
        out += '"';
        out += qualifiedTable.substr(start, dot - start);
        out += "\".";
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    out += '"';
    out += column;
    out += '"';
    return out;
}

// What a value becomes on its way into a column with a declared size: the call that rounds it to
// the column's scale or refuses it past its size, as opening and closing text around the value
// (both empty for a column without a size).
struct Fitting {
    // Text written before the value: the fitting function's name and its opening parenthesis.
    std::string open;
    // Text written after the value: the limit arguments and the closing parenthesis.
    std::string close;
};

// A column with no entry in table.limits counts as having no limit. A text limit of size 10 closes
// with ", 10, " and the quoted server-style column name, for use in messages. A number limit of
// size 5 and scale 2 gives open "k_fit_number(" and close ", 5, 2)". No limit yields two empty
// strings, so wrapping changes nothing.
Fitting fittingFor(const CatalogTable& table, int index, std::string_view qualifiedTable) {
    const auto at = static_cast<std::size_t>(index);
    const ColumnLimit limit = at < table.limits.size() ? table.limits[at] : ColumnLimit{};
    switch (limit.kind) {
        case ColumnLimit::Kind::Text:
            return {"k_fit_text(", ", " + std::to_string(limit.size) + ", " +
                                       quoteString(serverColumnName(qualifiedTable, table.columns[at].name)) + ")"};
        case ColumnLimit::Kind::Number:
            return {"k_fit_number(", ", " + std::to_string(limit.size) + ", " + std::to_string(limit.scale) + ")"};
        case ColumnLimit::Kind::None: break;
    }
    return {};
}

}  // namespace

// A fresh Generator serves each call, so the table and routine lookups it caches last only for
// this statement and, for a block, its steps.
Translation generateTranslation(const Statement& statement, std::string_view sql, const std::vector<Token>& tokens,
                                Catalog& catalog) {
    return Generator(sql, tokens, catalog).translate(statement);
}

Translation Generator::translate(const Statement& s) { return statement(s); }

// Parameters are numbered in the order they first appear in the statement's text.
void Generator::beginStatement(const Statement& s) {
    // Every piece of per-statement state is reset here because a block translates each of its
    // steps by calling statement() again on this same generator.
    out_.clear();
    // Room for about one and a half times the source text plus 64 bytes is reserved up front so
    // that the many small appends rarely reallocate.
    out_.reserve(sql_.size() + sql_.size() / 2 + 64);
    paramIndex_.clear();
    paramNames_.clear();
    tablesRead_.clear();
    block_ = nullptr;
    // Only tokens inside this statement's range are scanned, and the bound on tokens_.size() also
    // ends the scan at the last token. emplace succeeds only on a name's first appearance, so for
    // :B, :A, :B the slots are B=0 and A=1, and both uses of B share slot 0.
    for (uint32_t i = s.firstToken; i < s.endToken && i < tokens_.size(); ++i) {
        if (tokens_[i].type != TokenType::Parameter) continue;
        std::string name = nameValue(tokens_[i], sql_);
        if (paramIndex_.emplace(name, static_cast<int>(paramNames_.size())).second) paramNames_.push_back(name);
    }
}

Translation Generator::statement(const Statement& s) {
    beginStatement(s);
    Translation t;
    switch (s.kind) {
        // The result columns carry the names and types that the query's select list produces.
        case Statement::Kind::Query: {
            t.kind = Translation::Kind::Query;
            for (OutColumn& col : query(*s.query, nullptr, false)) {
                t.columns.push_back({std::move(col.name), col.type});
            }
            break;
        }
        case Statement::Kind::Insert:
            t.kind = Translation::Kind::Dml;
            insertStatement(s, t);
            break;
        case Statement::Kind::Update:
            t.kind = Translation::Kind::Dml;
            updateStatement(s, t);
            break;
        case Statement::Kind::Delete:
            t.kind = Translation::Kind::Dml;
            deleteStatement(s, t);
            break;
        case Statement::Kind::CreateTable:
        case Statement::Kind::CreateIndex:
        case Statement::Kind::DropTable:
        case Statement::Kind::DropIndex:
            t.kind = Translation::Kind::Ddl;
            t.changesSchema = true;
            // Any Parameter token in a DDL statement's range fails with 1027 before any DDL text
            // is generated.
            if (!paramNames_.empty()) failAt(1027, "bind variables not allowed for data definition operations", s.pos);
            if (s.kind == Statement::Kind::CreateTable) createTable(s, t);
            if (s.kind == Statement::Kind::CreateIndex) createIndex(s, t);
            if (s.kind == Statement::Kind::DropTable || s.kind == Statement::Kind::DropIndex) dropStatement(s, t);
            break;
        case Statement::Kind::Call:
            t.kind = Translation::Kind::Call;
            callStatement(s, t);
            break;
        case Statement::Kind::Block:
            t.kind = Translation::Kind::Block;
            blockStatement(s, t);
            // A block returns here without taking out_ or the member lists. Each step's own
            // statement() call has already reset and consumed them, and blockStatement filled t
            // with the merged lists.
            return t;
        case Statement::Kind::SetRole:
            t.kind = Translation::Kind::SetRole;
            t.roleName = s.roleName;
            t.rolePassword = s.rolePassword;
            break;
        // The text too, for a runner that takes a step of a block as a plain statement.
        case Statement::Kind::Commit:
            t.kind = Translation::Kind::Commit;
            out_ = "COMMIT";
            break;
        case Statement::Kind::Rollback:
            t.kind = Translation::Kind::Rollback;
            out_ = "ROLLBACK";
            break;
        // A bare NULL statement is an empty block. out_ was cleared, so its text is empty.
        case Statement::Kind::Null: t.kind = Translation::Kind::Block; break;
    }
    // For a call, callStatement has already moved its argument SELECT out of out_, so no statement
    // text is set.
    if (t.kind != Translation::Kind::Call) t.sqlite = std::move(out_);
    t.paramNames = std::move(paramNames_);
    t.tablesRead = std::move(tablesRead_);
    return t;
}

// ---- DML ---------------------------------------------------------------------------------------

Source Generator::targetSource(const Statement& s, CatalogTable& table, std::string& qualified) {
    qualified = joinPath(s.target);
    // A one-part DUAL target never consults the catalog and always reports table not found, so DML
    // cannot write to it.
    const CatalogTable* found = s.target.size() == 1 && s.target[0].text == "DUAL" ? nullptr : this->table(qualified);
    if (found == nullptr) throw Error(kTableNotFound, "table or view does not exist: " + qualified);
    // The caller receives a copy of the catalog entry, while src.columns points at the entry found
    // here, not at that copy.
    table = *found;
    Source src;
    src.columns = &found->columns;
    // Column references qualify by the alias when one is given, and otherwise by the last part of
    // the target path.
    src.refName = s.alias ? s.alias->text : s.target.back().text;
    src.aliased = s.alias.has_value();
    // A schema is kept only for a two-part target. Three-part column references
    // (schema.table.column) are matched against it.
    src.schema = s.target.size() == 2 ? s.target[0].text : std::string();
    src.isTable = true;
    src.emitAlias = quoteIdent(src.refName);
    src.body = table.sqliteName;
    src.pos = s.pos;
    return src;
}

void Generator::insertStatement(const Statement& s, Translation& t) {
    CatalogTable table;
    targetSource(s, table, t.tableWritten);
    std::vector<int> targets;
    // With no column list, every column is a target, in catalog order.
    if (s.columns.empty()) {
        for (std::size_t i = 0; i < table.columns.size(); ++i) targets.push_back(static_cast<int>(i));
    } else {
        for (const Name& name : s.columns) {
            int index = columnIndex(table.columns, name.text);
            if (index < 0) failColumn(name);
            // A column listed twice fails with 957 at its second mention.
            if (std::find(targets.begin(), targets.end(), index) != targets.end()) {
                failAt(957, "duplicate column name", name.pos);
            }
            targets.push_back(index);
        }
    }
    // fitted records whether any target column has a size limit. Only in that case does a query
    // insert need the extra "$ROWS" layer.
    std::vector<Fitting> fittings;
    bool fitted = false;
    for (int target : targets) {
        fittings.push_back(fittingFor(table, target, t.tableWritten));
        fitted = fitted || !fittings.back().open.empty();
    }
    std::string head = "INSERT INTO " + table.sqliteName + " (";
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i > 0) head += ", ";
        head += quoteIdent(table.columns[static_cast<std::size_t>(targets[i])].name);
    }
    head += ") ";
    std::size_t count = 0;
    SourcePos pos = s.pos;
    if (s.query && fitted) {
        // The rows of the query are named "$ROWS"(c1, c2 ...) so that each value can be fitted (an
        // unquoted name cannot start with $, so no table of the plant is hidden by it).
        std::string rows = capture([&] { count = query(*s.query, nullptr, false).size(); });
        pos = s.query->pos;
        // The query was generated into rows first, so its column count is known before this header
        // is written. For two targets the result reads WITH "$ROWS"(c1, c2) AS (query) INSERT INTO
        // the table (a, b) SELECT c1, c2 FROM "$ROWS", with each ci wrapped in its target's
        // fitting.
        out_ += "WITH \"$ROWS\"(";
        for (std::size_t i = 0; i < count; ++i) out_ += (i > 0 ? ", c" : "c") + std::to_string(i + 1);
        out_ += ") AS (" + rows + ") " + head + "SELECT ";
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) out_ += ", ";
            const Fitting none;
            // A query column beyond the last target goes in unwrapped, and the count check below
            // then rejects the statement.
            const Fitting& fit = i < fittings.size() ? fittings[i] : none;
            out_ += fit.open + "c" + std::to_string(i + 1) + fit.close;
        }
        out_ += " FROM \"$ROWS\"";
    } else if (s.query) {
        // Without limits, the query's SELECT follows the column list directly.
        out_ += head;
        count = query(*s.query, nullptr, false).size();
        pos = s.query->pos;
    } else {
        Scope none;
        out_ += head + "VALUES (";
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            if (i > 0) out_ += ", ";
            // Each value is coerced to its target column's type, so '5' going into a number column
            // is emitted as 5. Values past the last target get no type and no fitting.
            SqlType type = i < targets.size() ? table.columns[static_cast<std::size_t>(targets[i])].type : SqlType::Unknown;
            if (i < fittings.size()) out_ += fittings[i].open;
            coerced(*s.values[i], type, none, ExprContext{}, kLevelAny);
            if (i < fittings.size()) out_ += fittings[i].close;
        }
        out_ += ')';
        count = s.values.size();
        if (!s.values.empty()) pos = s.values.front()->pos;
    }
    // Counts are compared only after generation. The error points at the query or the first value,
    // and an empty VALUES list keeps the statement's position.
    if (count > targets.size()) failAt(913, "too many values", pos);
    if (count < targets.size()) failAt(947, "not enough values", pos);
}

void Generator::updateStatement(const Statement& s, Translation& t) {
    CatalogTable table;
    Scope scope;
    // The target is the only source in scope, so SET values and the WHERE clause resolve columns
    // against it, through its alias or table name.
    scope.sources.push_back(targetSource(s, table, t.tableWritten));
    const Source& target = scope.sources.front();
    out_ += "UPDATE " + table.sqliteName + " AS " + target.emitAlias + " SET ";
    for (std::size_t i = 0; i < s.assignments.size(); ++i) {
        const Assignment& a = s.assignments[i];
        int index = columnIndex(table.columns, a.column.text);
        if (index < 0) failColumn(a.column);
        if (i > 0) out_ += ", ";
        out_ += quoteIdent(a.column.text) + " = ";
        // Each assigned value is converted to the column's type and wrapped in the column's
        // fitting, as in an insert.
        const Fitting fit = fittingFor(table, index, t.tableWritten);
        out_ += fit.open;
        coerced(*a.value, table.columns[static_cast<std::size_t>(index)].type, scope, ExprContext{}, kLevelAny);
        out_ += fit.close;
    }
    if (s.where) {
        out_ += " WHERE ";
        expr(*s.where, scope, ExprContext{}, kLevelAny);
    }
}

void Generator::deleteStatement(const Statement& s, Translation& t) {
    CatalogTable table;
    Scope scope;
    scope.sources.push_back(targetSource(s, table, t.tableWritten));
    // Columns generate as alias.column, and the alias here lets WHERE references reach the deleted
    // table.
    out_ += "DELETE FROM " + table.sqliteName + " AS " + scope.sources.front().emitAlias;
    if (s.where) {
        out_ += " WHERE ";
        expr(*s.where, scope, ExprContext{}, kLevelAny);
    }
}

// ---- DDL ---------------------------------------------------------------------------------------

// The value of a DEFAULT: literals as they stand, anything else (SYSDATE ...) as an expression
// SQLite evaluates at each insert.
std::string Generator::defaultValue(const Expr& e) {
    Scope none;
    // A negated number such as -1 also counts as a literal.
    const bool literal = e.kind == ExprKind::Number || e.kind == ExprKind::String || e.kind == ExprKind::Null ||
                         (e.kind == ExprKind::Negate && e.args[0]->kind == ExprKind::Number);
    std::string text = capture([&] { expr(e, none, ExprContext{}, kLevelAny); });
    // SQLite accepts a non-constant DEFAULT only in parentheses, so DEFAULT SYSDATE becomes
    // DEFAULT (k_sysdate()).
    return literal ? text : "(" + text + ")";
}

void Generator::createTable(const Statement& s, Translation& t) {
    const std::string qualified = joinPath(s.target);
    // Creating a table under a name the catalog already resolves fails with 955.
    if (table(qualified) != nullptr) failAt(955, "name is already used by an existing object", s.target.front().pos);
    t.tableWritten = qualified;

    // primaryKey collects every column named in a PRIMARY KEY table constraint. primaryKeys counts
    // those constraints plus each column flagged PRIMARY KEY, so any two of either kind fail with
    // 2260.
    std::vector<std::string_view> primaryKey;
    int primaryKeys = 0;
    for (const TableConstraint& c : s.constraints) {
        if (c.kind != TableConstraint::Kind::PrimaryKey) continue;
        ++primaryKeys;
        for (const Name& n : c.columns) primaryKey.push_back(n.text);
    }
    std::vector<std::string_view> names;
    for (const ColumnDef& col : s.columnDefs) {
        // A column defined twice fails with 957 at its second definition.
        if (std::find(names.begin(), names.end(), col.name.text) != names.end()) {
            failAt(957, "duplicate column name", col.name.pos);
        }
        names.push_back(col.name.text);
        if (col.primaryKey) ++primaryKeys;
    }
    if (primaryKeys > 1) failAt(2260, "table can have only one primary key", s.pos);

    auto references = [&](const NamePath& path, const std::vector<Name>& columns) {
        const std::string target = joinPath(path);
        std::string out = " REFERENCES ";
        // A self-reference names the table as it is being created, since the catalog lookup above
        // found nothing under that name. Any other referenced table must exist and is named by its
        // SQLite name.
        if (target == qualified) {
            out += quoteIdent(qualified);
        } else {
            const CatalogTable* referenced = table(target);
            if (referenced == nullptr) throw Error(kTableNotFound, "table or view does not exist: " + target);
            out += referenced->sqliteName;
        }
        // Without a column list, the REFERENCES clause names only the table.
        if (!columns.empty()) out += " (" + nameList(columns) + ")";
        return out;
    };

    out_ += s.temporary ? "CREATE TEMP TABLE " : "CREATE TABLE ";
    out_ += quoteIdent(qualified) + " (";
    for (std::size_t i = 0; i < s.columnDefs.size(); ++i) {
        const ColumnDef& col = s.columnDefs[i];
        if (i > 0) out_ += ", ";
        out_ += quoteIdent(col.name.text) + " " + col.declaredType;
        // SQLite lets NULL into key columns of ordinary tables; the server never does.
        bool inKey = col.primaryKey ||
                     std::find(primaryKey.begin(), primaryKey.end(), col.name.text) != primaryKey.end();
        if (col.notNull || inKey) out_ += " NOT NULL";
        if (col.primaryKey) out_ += " PRIMARY KEY";
        if (col.unique) out_ += " UNIQUE";
        if (col.defaultValue) out_ += " DEFAULT " + defaultValue(*col.defaultValue);
        if (!col.references.empty()) out_ += references(col.references, col.referencedColumns);
    }
    for (const TableConstraint& c : s.constraints) {
        for (const Name& n : c.columns) {
            // Every column named in a table constraint must be one of the defined columns.
            if (std::find(names.begin(), names.end(), n.text) == names.end()) failColumn(n);
        }
        out_ += ", ";
        if (c.name) out_ += "CONSTRAINT " + quoteIdent(c.name->text) + " ";
        switch (c.kind) {
            case TableConstraint::Kind::PrimaryKey: out_ += "PRIMARY KEY"; break;
            case TableConstraint::Kind::Unique: out_ += "UNIQUE"; break;
            case TableConstraint::Kind::ForeignKey: out_ += "FOREIGN KEY"; break;
        }
        out_ += " (" + nameList(c.columns) + ")";
        if (c.kind == TableConstraint::Kind::ForeignKey) out_ += references(c.references, c.referencedColumns);
    }
    out_ += ')';
}

void Generator::createIndex(const Statement& s, Translation& t) {
    // The indexed table must exist and each indexed column must be one of its columns. The index's
    // own name is the quoted, joined target path.
    const std::string qualified = joinPath(s.indexTable);
    const CatalogTable* indexed = table(qualified);
    if (indexed == nullptr) throw Error(kTableNotFound, "table or view does not exist: " + qualified);
    t.tableWritten = qualified;
    out_ += s.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    out_ += quoteIdent(joinPath(s.target)) + " ON " + indexed->sqliteName + " (";
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        if (columnIndex(indexed->columns, s.columns[i].text) < 0) failColumn(s.columns[i]);
        if (i > 0) out_ += ", ";
        out_ += quoteIdent(s.columns[i].text);
        if (s.descending[i]) out_ += " DESC";
    }
    out_ += ')';
}

void Generator::dropStatement(const Statement& s, Translation& t) {
    const std::string qualified = joinPath(s.target);
    // An index drop is emitted without a catalog check and leaves tableWritten empty.
    if (s.kind == Statement::Kind::DropIndex) {
        out_ += "DROP INDEX " + quoteIdent(qualified);
        return;
    }
    const CatalogTable* dropped = table(qualified);
    // A dropped table must exist, and tableWritten names it.
    if (dropped == nullptr) throw Error(kTableNotFound, "table or view does not exist: " + qualified);
    t.tableWritten = qualified;
    out_ += "DROP TABLE " + dropped->sqliteName;
}

// ---- calls and blocks --------------------------------------------------------------------------

void Generator::callStatement(const Statement& s, Translation& t) {
    const std::string name = joinPath(s.target);
    // Only a known procedure can be called. A function with that name fails with PLS-00221.
    auto info = routineInfo(name);
    if (!info) failAt(kRoutineNotFound, "PLS-00201: identifier '" + name + "' must be declared", s.target.front().pos);
    if (info->isFunction) {
        failAt(kRoutineNotFound, "PLS-00221: '" + name + "' is not a procedure or is undefined",
               s.target.front().pos);
    }
    t.routine = name;
    // A call without arguments has no argumentsSelect.
    if (s.values.empty()) return;
    // Arguments are generated in an empty scope, so a bare name in one can resolve only to a
    // function. The SELECT is then moved out of out_, which statement() leaves unused for a call.
    Scope none;
    out_ += "SELECT ";
    for (std::size_t i = 0; i < s.values.size(); ++i) {
        if (i > 0) out_ += ", ";
        expr(*s.values[i], none, ExprContext{}, kLevelAny);
    }
    t.argumentsSelect = std::move(out_);
}

void Generator::blockStatement(const Statement& s, Translation& t) {
    // Each step is translated by a recursive statement() call, which resets the generator, so each
    // step's ?N markers index that step's own paramNames.
    for (const StatementPtr& step : s.steps) {
        Translation translated = statement(*step);
        // The block's tables and parameter names are unions over its steps, with duplicates
        // dropped and first-seen order kept.
        for (const std::string& table : translated.tablesRead) {
            if (std::find(t.tablesRead.begin(), t.tablesRead.end(), table) == t.tablesRead.end()) {
                t.tablesRead.push_back(table);
            }
        }
        for (const std::string& name : translated.paramNames) {
            if (std::find(t.paramNames.begin(), t.paramNames.end(), name) == t.paramNames.end()) {
                t.paramNames.push_back(name);
            }
        }
        t.steps.push_back(std::move(translated));
    }
}

}  // namespace korva::engine::dialect
