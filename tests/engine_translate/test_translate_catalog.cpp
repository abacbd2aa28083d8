// The catalog read from the SQLite schema: columns taken from the CREATE TABLE text must be the
// ones SQLite itself reports, and whatever that reading declines is still read through SQLite.
#include <sqlite3.h>

#include <cctype>

#include "catalog.h"
#include "table_definition.h"
#include "translate_fixture.h"
#include "utf8.h"

namespace korva::engine::testing {
namespace {

struct PragmaColumn {
    std::string name;
    std::string type;
    bool operator==(const PragmaColumn&) const = default;
};

// Returns each column's name and declared type in table order. The table name is bound as a
// parameter, so names with spaces or quotes need no quoting, and SQLITE_TRANSIENT makes SQLite
// copy the bound text.
std::vector<PragmaColumn> pragmaColumns(sqlite3* db, const std::string& table) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1)", -1, &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<PragmaColumn> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // sqlite3_column_text returns unsigned char pointers, hence the casts to build
        // std::string.
        out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))});
    }
    sqlite3_finalize(stmt);
    return out;
}

// Returns the CREATE text SQLite stored under the name, or "" when no row matches; the test
// asserts that it is not empty.
std::string storedSql(sqlite3* db, const std::string& table) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?1", -1, &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::string sql =
        sqlite3_step(stmt) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
    sqlite3_finalize(stmt);
    return sql;
}

struct DefinitionCase {
    const char* table;  // as SQLite stores the name
    const char* create;
    bool readFromText;  // false: a form left to PRAGMA table_info
};

// The cases mix quoting styles, odd spacing, comments, constraints, multi-word and keyword-like
// types, and CREATE TABLE AS. Those marked false (a comment inside a type, a quoted type,
// generated columns) must be declined by the text reader and are then checked only through the
// catalog.
const DefinitionCase kDefinitions[] = {
    {"KORVA_PCP.PLAIN", R"(CREATE TABLE "KORVA_PCP.PLAIN" (ID NUMBER PRIMARY KEY, NOME VARCHAR2(30) NOT NULL,
        QUANDO DATE, PRECO NUMBER(10, 2) DEFAULT 0, OBS CLOB))",
     true},
    {"spacing",
     "CREATE   TABLE IF NOT EXISTS spacing(a  NUMBER ( 10 , -2 )  NOT NULL,b\tdouble   precision,c)", true},
    {"quoted names", R"(CREATE TABLE "quoted names" ("Mixed Case" TEXT, [in brackets] DATE, `back ticks` INT,
        'single' CHAR(3), "with ""quote""" NUMBER))",
     true},
    {"constraints", R"(CREATE TABLE constraints (a INT CONSTRAINT pk PRIMARY KEY ASC ON CONFLICT FAIL,
        b TEXT COLLATE NOCASE UNIQUE CHECK (b <> ',' AND length(b) > (1)), c NUMBER REFERENCES plain(id)
        ON DELETE CASCADE, d DATE DEFAULT (date('now')), e, CONSTRAINT u UNIQUE (b, c),
        FOREIGN KEY (e) REFERENCES x(y), CHECK (a > 0)) WITHOUT ROWID)",
     true},
    {"comments",
     "CREATE TABLE comments ( -- a comment, with a comma\n a NUMBER /* DATE */, b /* x */ VARCHAR2(5))",
     true},
    {"keyword_types", "CREATE TABLE keyword_types (a KEY, b UNSIGNED BIG INT, c NATIVE CHARACTER(70))", true},
    {"comment_in_type", "CREATE TABLE comment_in_type (a VARCHAR2 /*DATE*/ (3), b NUMBER)", false},
    {"quoted_type", R"(CREATE TABLE quoted_type (a "DATE", b 'TEXT'))", false},
    {"generated", "CREATE TABLE generated (a INT, b INT GENERATED ALWAYS AS (a + 1), c TEXT, d AS (a * 2))",
     false},
    {"selected", "CREATE TABLE selected AS SELECT 1 AS one, 'x' AS two", true},
};

class DefinitionTest : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(DefinitionTest, ColumnsReadFromTheTextAreTheOnesSqliteReports) {
    const DefinitionCase& c = GetParam();
    // Each case gets a fresh database, so tables from other cases cannot interfere.
    FixtureDatabase database{FixtureCatalog{}};
    database.exec(c.create);
    const std::string sql = storedSql(database.db(), c.table);
    ASSERT_FALSE(sql.empty());
    const auto columns = columnsOfCreateTable(sql);
    // has_value must equal the case's flag exactly, so reading a form that is meant to be declined
    // also fails the test.
    ASSERT_EQ(columns.has_value(), c.readFromText) << sql;
    const std::vector<PragmaColumn> expected = pragmaColumns(database.db(), c.table);
    if (columns) {
        std::vector<PragmaColumn> read;
        for (const DeclaredColumn& column : *columns)
            read.push_back({column.name, std::string(column.type)});
        // Names and declared types must equal SQLite's, in the same order.
        EXPECT_EQ(read, expected) << sql;
    }

    // Through the catalog, read from the text or not, the columns and types are SQLite's.
    sqlite3* db = database.db();
    SqliteCatalog catalog(db);
    catalog.refresh();
    // Catalog keys are upper-case ASCII, so "quoted names" is looked up as "QUOTED NAMES". Column
    // names are compared the same way, and types through sqlTypeOfDeclared applied to SQLite's
    // declared type.
    const auto table = catalog.table(utf8::toUpperAscii(c.table));
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->columns.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table->columns[i].name, utf8::toUpperAscii(expected[i].name));
        EXPECT_EQ(table->columns[i].type, sqlTypeOfDeclared(expected[i].type.c_str())) << expected[i].name;
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "KORVA_PCP.PLAIN" gives "KORVA_PCP_PLAIN" and "quoted names" gives "quoted_names".
std::string caseName(const ::testing::TestParamInfo<DefinitionCase>& info) {
    std::string name;
    for (const char* p = info.param.table; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Definitions, DefinitionTest, ::testing::ValuesIn(kDefinitions), caseName);

TEST(DefinitionTextTest, TextsThatAreNoPlainTableAreDeclined) {
    // A virtual table, a view, unclosed parentheses, quotes or comments, an empty column list and
    // empty text must each yield no column list.
    const char* const texts[] = {
        "CREATE VIRTUAL TABLE v USING fts5(a, b)",
        "CREATE TABLE t (a INT",          // cut short
        "CREATE TABLE t (a VARCHAR2(10",  // cut short in a type
        "CREATE TABLE t (\"a INT)",       // open quote
        "CREATE TABLE t (a INT /* open",  // open comment
        "CREATE TABLE t ()",
        "CREATE VIEW t AS SELECT 1",
        "",
    };
    for (const char* text : texts)
        EXPECT_FALSE(columnsOfCreateTable(text).has_value()) << text;
}

// nullptr and "" map to Unknown. The last two declared texts are longer than 64 characters and
// still map by their words, the last one by "date" at its very end, so the whole text is examined.
TEST(DeclaredTypeTest, DeclaredTypesMapToStaticTypesWhateverTheirCaseOrLength) {
    const struct {
        const char* declared;
        SqlType expected;
    } cases[] = {
        {"NUMBER(10,2)", SqlType::Number},
        {"integer", SqlType::Number},
        {"double precision", SqlType::Number},
        {"VARCHAR2(30)", SqlType::Text},
        {"clob", SqlType::Text},
        {"Date", SqlType::Date},
        {"TIMESTAMP", SqlType::Date},
        {"BLOB", SqlType::Unknown},
        {"", SqlType::Unknown},
        {nullptr, SqlType::Unknown},
        {"national character varying, declared with a name longer than any buffer of sixty-four",
         SqlType::Text},
        {"a type name longer than sixty-four characters that ends with a date", SqlType::Date},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sqlTypeOfDeclared(c.declared), c.expected) << (c.declared ? c.declared : "(null)");
    }
}

class CatalogTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so database exists before db takes its handle, and
    // catalog is built on that handle; reordering them would hand the catalog an unset pointer.
    FixtureDatabase database{FixtureCatalog{}};
    sqlite3* db = database.db();
    SqliteCatalog catalog{db};

    // Returns an empty list when the catalog has no such table.
    std::vector<std::string> columnNames(const std::string& table) {
        std::vector<std::string> names;
        if (const auto t = catalog.table(table)) {
            for (const CatalogColumn& c : t->columns)
                names.push_back(c.name);
        }
        return names;
    }
};

TEST_F(CatalogTest, ATempTableHidesTheTableOfTheSameNameUntilDropped) {
    database.exec("CREATE TABLE T (MAIN_ID NUMBER)");
    // SQLite matches table names regardless of case, so temp "t" shadows main "T". The catalog
    // then reports the temp columns and keeps the stored name, quoted.
    database.exec("CREATE TEMP TABLE t (TEMP_ID NUMBER, NOTE TEXT)");
    catalog.refresh();
    EXPECT_EQ(columnNames("T"), (std::vector<std::string>{"TEMP_ID", "NOTE"}));
    EXPECT_EQ(catalog.table("T")->sqliteName, "\"t\"");
    // Once the temp table is dropped, the next refresh() shows the main table again.
    database.exec("DROP TABLE temp.t");
    catalog.refresh();
    EXPECT_EQ(columnNames("T"), (std::vector<std::string>{"MAIN_ID"}));
}

TEST_F(CatalogTest, ColumnsAreReadAgainAfterTheSchemaChanges) {
    database.exec("CREATE TABLE T (A NUMBER)");
    catalog.refresh();
    EXPECT_EQ(columnNames("T"), (std::vector<std::string>{"A"}));
    database.exec("ALTER TABLE T ADD COLUMN B DATE");
    database.exec("ALTER TABLE T RENAME COLUMN A TO C");
    // The columns are read again only on refresh(); they then come back in their new order, with
    // the renamed column first and the added DATE column typed Date.
    catalog.refresh();
    EXPECT_EQ(columnNames("T"), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(catalog.table("T")->columns[1].type, SqlType::Date);
}

TEST_F(CatalogTest, ViewsGiveTheirColumnsAndABrokenViewIsNoTable) {
    database.exec("CREATE TABLE T (ID NUMBER, QUANDO DATE)");
    database.exec("CREATE TABLE GONE (ID NUMBER)");
    // A view column takes the type of its source column, so QUANDO is Date, and an expression
    // column is named by its alias.
    database.exec("CREATE VIEW V AS SELECT QUANDO, ID * 2 AS DOBRO FROM T");
    database.exec("CREATE VIEW V_GONE AS SELECT ID FROM GONE");
    // Dropping GONE leaves V_GONE pointing at a missing table; the catalog then reports no table
    // for it instead of failing the refresh.
    database.exec("DROP TABLE GONE");
    catalog.refresh();
    EXPECT_TRUE(catalog.isView("V"));
    EXPECT_FALSE(catalog.isView("T"));
    EXPECT_EQ(columnNames("V"), (std::vector<std::string>{"QUANDO", "DOBRO"}));
    EXPECT_EQ(catalog.table("V")->columns[0].type, SqlType::Date);
    EXPECT_FALSE(catalog.table("V_GONE").has_value());
    EXPECT_FALSE(catalog.table("NOWHERE").has_value());
}

}  // namespace
}  // namespace korva::engine::testing
