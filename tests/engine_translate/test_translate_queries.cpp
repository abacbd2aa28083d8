// Queries: result names and types, the server's value rules (empty text, DECODE, conversions,
// null ordering, ROWNUM, parameters), run on SQLite with the engine's own functions.
#include <gtest/gtest.h>

#include "korva/engine/routines.h"
#include "translate_fixture.h"

namespace korva::engine::testing {
namespace {

// Each line names a table with its schema and lists its columns with a one-letter type; the
// result-column test below expects N columns to come out as Number, T as Text and D as Date.
constexpr const char* kTables = R"(
S.EMP: ID N, NOME T, DEPTO N, SALARIO N, ADMISSAO D, CHEFE N
S.DEPTO: ID N, NOME T, LOCAL_ID N
)";

// Days since 1899-12-30: 45000 is 2023-03-15.
constexpr const char* kRows[] = {
    "INSERT INTO \"S.EMP\" VALUES (1, 'Ana', 10, 1000, 45000, NULL)",
    "INSERT INTO \"S.EMP\" VALUES (2, 'Bia', 10, 1500.5, 45001.5, 1)",
    "INSERT INTO \"S.EMP\" VALUES (3, 'Caio', 20, NULL, NULL, 1)",
    "INSERT INTO \"S.EMP\" VALUES (4, 'Duda', NULL, 800, 44000, 2)",
    "INSERT INTO \"S.DEPTO\" VALUES (10, 'Vendas', 1)",
    "INSERT INTO \"S.DEPTO\" VALUES (20, 'Abate', NULL)",
    "INSERT INTO \"S.DEPTO\" VALUES (30, 'Vazio', 2)",
};

// One catalog and one database serve the whole suite rather than each test; every test here only
// translates or reads, so the rows of kRows are the same in each test and the expected rows can be
// worked out from them.
class QueryTest : public ::testing::Test {
protected:
    // Each routine goes in twice. The catalog declaration lets translation resolve the name and
    // its return type. The registry entry gives the body that runs when the translated SQL calls
    // it. For example, DOBRO(2) returns 4 and MENSAGEM_ERRO('x') returns "msg:x".
    static void SetUpTestSuite() {
        catalog_ = new FixtureCatalog;
        catalog_->addTables(kTables);
        catalog_->addRoutine("KORVA.PKG_KORVA.GET_EMPRESA", true, SqlType::Number);
        catalog_->addRoutine("KORVA.PKG_ERRO.MENSAGEM_ERRO", true, SqlType::Text);
        catalog_->addRoutine("DOBRO", true, SqlType::Number);
        auto& registry = RoutineRegistry::instance();
        registry.add({"KORVA.PKG_KORVA.GET_EMPRESA", true, SqlType::Number, 0, 0,
                      [](Connection&, const std::vector<Value>&) { return Value(7); }});
        registry.add({"KORVA.PKG_ERRO.MENSAGEM_ERRO", true, SqlType::Text, 1, 1,
                      [](Connection&, const std::vector<Value>& args) { return Value("msg:" + args[0].toText()); }});
        registry.add({"DOBRO", true, SqlType::Number, 1, 1,
                      [](Connection&, const std::vector<Value>& args) { return Value(args[0].toDouble() * 2); }});
        // The database is built only after the routines are declared, since it is made from the
        // catalog.
        database_ = new FixtureDatabase(*catalog_);
        // Rows go in as plain SQLite, not through translation, so table names keep the quoted
        // "S.EMP" form and dates are stored as day numbers.
        for (const char* sql : kRows) database_->exec(sql);
    }
    // The database is deleted before the catalog it was built from.
    static void TearDownTestSuite() {
        delete database_;
        delete catalog_;
    }

    // A refused statement surfaces as a thrown Error, which several tests catch to check its code.
    static Translation translate(const std::string& sql) { return translateStatement(sql, *catalog_); }
    // Parameter keys are given in upper case, matching how paramNames spells them even when the
    // SQL writes :v or :n.
    static Rows rows(const std::string& sql, const std::map<std::string, Value>& params = {}) {
        return database_->run(translate(sql), params);
    }

    static FixtureCatalog* catalog_;
    static FixtureDatabase* database_;
};

FixtureCatalog* QueryTest::catalog_ = nullptr;
FixtureDatabase* QueryTest::database_ = nullptr;

// One statement and the result columns expected from its translation, in order.
struct ColumnsCase {
    const char* sql;
    std::vector<Translation::ResultColumn> columns;
};

// Names follow the server. Unquoted aliases and bare columns are upper-cased and lose their table
// prefix, and quoted aliases keep their case. An unaliased expression becomes its upper-cased text
// with spaces removed, so "salario*2" and "instr(nome, 'a')" give SALARIO*2 and INSTR(NOME,'A').
// Types are fixed at translation: a NULL or '' in the first UNION branch takes the type of the
// second branch, and DECODE without a default takes its result's type.
TEST_F(QueryTest, ResultColumnsCarryServerNamesAndStaticTypes) {
    using T = SqlType;
    const ColumnsCase cases[] = {
        {"SELECT id, nome AS \"Nome\", salario * 2 dobro, salario*2, e.admissao FROM s.emp e",
         {{"ID", T::Number}, {"Nome", T::Text}, {"DOBRO", T::Number}, {"SALARIO*2", T::Number},
          {"ADMISSAO", T::Date}}},
        {"select * from s.depto", {{"ID", T::Number}, {"NOME", T::Text}, {"LOCAL_ID", T::Number}}},
        {"SELECT d.*, e.nome FROM s.emp e, s.depto d WHERE e.depto = d.id",
         {{"ID", T::Number}, {"NOME", T::Text}, {"LOCAL_ID", T::Number}, {"NOME", T::Text}}},
        {"SELECT t.* FROM (SELECT admissao, nvl(admissao, sysdate) quando FROM s.emp) t",
         {{"ADMISSAO", T::Date}, {"QUANDO", T::Date}}},
        {"SELECT * FROM (SELECT nome, admissao + 1 FROM s.emp)", {{"NOME", T::Text}, {"ADMISSAO+1", T::Date}}},
        {"SELECT SYSDATE \"Data\" FROM DUAL", {{"Data", T::Date}}},
        {"select to_char(admissao, 'DD/MM/YYYY') x, trunc(admissao) d, trunc(salario) n, admissao - admissao dif "
         "from s.emp",
         {{"X", T::Text}, {"D", T::Date}, {"N", T::Number}, {"DIF", T::Number}}},
        {"select count(*), max(admissao), min(nome), sum(salario) s, avg(salario) from s.emp",
         {{"COUNT(*)", T::Number}, {"MAX(ADMISSAO)", T::Date}, {"MIN(NOME)", T::Text}, {"S", T::Number},
          {"AVG(SALARIO)", T::Number}}},
        {"SELECT NULL x, '' y FROM dual UNION ALL SELECT admissao, nome FROM s.emp", {{"X", T::Date}, {"Y", T::Text}}},
        {"select decode(id, 1, admissao) a, case when id = 1 then null else nome end b, nvl(null, salario) c "
         "from s.emp",
         {{"A", T::Date}, {"B", T::Text}, {"C", T::Number}}},
        {"select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual", {{"EMPRESA", T::Number}}},
        {"select korva.pkg_erro.mensagem_erro(:1) mensagem from dual", {{"MENSAGEM", T::Text}}},
        {"select dobro(id), length(nome), instr(nome, 'a'), 'x' || id from s.emp",
         {{"DOBRO(ID)", T::Number}, {"LENGTH(NOME)", T::Number}, {"INSTR(NOME,'A')", T::Number},
          {"'X'||ID", T::Text}}},
        {"SELECT ROWNUM, nome FROM s.emp", {{"ROWNUM", T::Number}, {"NOME", T::Text}}},
        {"SELECT \"NOME\" FROM (SELECT nome FROM s.emp)", {{"NOME", T::Text}}},
    };
    for (const ColumnsCase& c : cases) {
        SCOPED_TRACE(c.sql);
        Translation t = translate(c.sql);
        EXPECT_EQ(t.kind, Translation::Kind::Query);
        // ASSERT stops this case before indexing when the count differs, and prints the generated
        // SQL.
        ASSERT_EQ(t.columns.size(), c.columns.size()) << t.sqlite;
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(t.columns[i].name, c.columns[i].name) << "column " << i;
            EXPECT_EQ(t.columns[i].type, c.columns[i].type) << "column " << i << " " << c.columns[i].name;
        }
        // The result is not checked, only that SQLite accepts the generated text. Binding "1"
        // covers the :1 of the MENSAGEM case, and the other cases carry no parameters.
        database_->run(t, {{"1", Value("x")}});  // runs on SQLite as generated
    }
}

TEST_F(QueryTest, StarExpansionKeepsFromOrderAfterOuterJoinReordering) {
    // DEPTO is outer-joined and moves behind EMP in the join, yet * lists it first.
    Translation t = translate("SELECT * FROM s.depto d, s.emp e WHERE d.id(+) = e.depto AND e.id = 4");
    // Nine columns: the 3 of DEPTO, then the 6 of EMP.
    ASSERT_EQ(t.columns.size(), 9u);
    EXPECT_EQ(t.columns[0].name, "ID");
    // Index 3 is EMP.ID, the first EMP column after DEPTO's three.
    EXPECT_EQ(t.columns[3].name, "ID");
    // Index 7 is EMP.ADMISSAO, the fifth EMP column (3 + 4).
    EXPECT_EQ(t.columns[7].type, SqlType::Date);
    // Employee 4 has no DEPTO, so the outer-joined side is all NULL, and ADMISSAO shows as the
    // stored day number 44000.
    EXPECT_EQ(database_->run(t), (Rows{{"NULL", "NULL", "NULL", "4", "Duda", "NULL", "800", "44000", "2"}}));
}

TEST_F(QueryTest, TablesReadListsEveryTableOnce) {
    Translation t = translate(
        "SELECT e.nome FROM s.emp e WHERE EXISTS (SELECT 1 FROM s.depto d WHERE d.id = e.depto) "
        "AND e.chefe IN (SELECT id FROM s.emp) AND 1 = (SELECT 1 FROM dual)");
    // S.EMP appears in the outer query and in the IN subquery but is listed once, in order of
    // first appearance; DUAL is not listed.
    EXPECT_EQ(t.tablesRead, (std::vector<std::string>{"S.EMP", "S.DEPTO"}));
}

TEST_F(QueryTest, EmptyTextIsNull) {
    // '' is NULL everywhere: NVL replaces it, concatenation skips it so 'a'||''||'b' is "ab", and
    // LENGTH of it is NULL rather than 0.
    EXPECT_EQ(rows("SELECT '' a, nvl('', 'x') b, 'a' || '' || 'b' c, CASE WHEN '' IS NULL THEN 1 ELSE 0 END d, "
                   "length('') e FROM dual"),
              (Rows{{"NULL", "x", "ab", "1", "NULL"}}));
    // Comparing with '' is comparing with NULL, which is never true, so no row matches.
    EXPECT_EQ(rows("SELECT id FROM s.emp WHERE nome = ''"), Rows{});
}

TEST_F(QueryTest, DecodeMatchesNullWithNullAndDefaultsToNull) {
    // Employee 1 has CHEFE NULL, which matches the NULL search and gives 'sem', while
    // decode(chefe, 1, 'um') with no default gives NULL. Employee 4 has CHEFE 2 and falls to
    // 'outro'. With V bound to null, '' is null too, so the last column is 'vazio' on every row.
    EXPECT_EQ(rows("SELECT id, decode(chefe, null, 'sem', 1, 'um', 'outro'), decode(chefe, 1, 'um'), "
                   "decode(depto, chefe, 'igual', 'diferente'), decode(:v, '', 'vazio', :v) "
                   "FROM s.emp ORDER BY id",
                   {{"V", Value()}}),
              (Rows{{"1", "sem", "NULL", "diferente", "vazio"},
                    {"2", "um", "um", "diferente", "vazio"},
                    {"3", "um", "um", "diferente", "vazio"},
                    {"4", "outro", "NULL", "diferente", "vazio"}}));
    // Both null: DECODE's search treats them as equal, = would not.
    EXPECT_EQ(rows("SELECT decode(salario, admissao, 'igual', 'diferente') FROM s.emp WHERE id = 3"),
              (Rows{{"igual"}}));
}

TEST_F(QueryTest, NvlFamilyAndCase) {
    // COALESCE falls through to 9 only for employee 1, whose CHEFE is NULL. A searched CASE
    // without ELSE gives NULL both when SALARIO is 800 and when it is NULL.
    EXPECT_EQ(rows("SELECT nvl(salario, 0), nvl2(salario, 'tem', 'nao'), coalesce(null, chefe, 9), "
                   "case depto when 10 then 'dez' when 20 then 'vinte' else 'outro' end, "
                   "case when salario > 900 then 'alto' end FROM s.emp ORDER BY id"),
              (Rows{{"1000", "tem", "9", "dez", "alto"},
                    {"1500.5", "tem", "1", "dez", "alto"},
                    {"0", "nao", "1", "vinte", "NULL"},
                    {"800", "tem", "2", "outro", "NULL"}}));
}

// Ascending puts NULL last and descending puts it first, unless NULLS FIRST or LAST says
// otherwise. For example, salario ascending gives 800 (id 4), 1000, 1500.5, then id 3's NULL.
// Ordering by an alias, by position or over a compound query follows the same rule, and the tie on
// DEPTO 10 falls back to id.
TEST_F(QueryTest, OrderingPutsNullsLastGoingUpAndFirstGoingDown) {
    struct Case {
        const char* sql;
        Rows expected;
    };
    const Case cases[] = {
        {"SELECT id FROM s.emp ORDER BY salario", {{"4"}, {"1"}, {"2"}, {"3"}}},
        {"SELECT id FROM s.emp ORDER BY salario DESC", {{"3"}, {"2"}, {"1"}, {"4"}}},
        {"SELECT id FROM s.emp ORDER BY salario NULLS FIRST", {{"3"}, {"4"}, {"1"}, {"2"}}},
        {"SELECT id FROM s.emp ORDER BY salario DESC NULLS LAST", {{"2"}, {"1"}, {"4"}, {"3"}}},
        {"SELECT id, salario s FROM s.emp ORDER BY s DESC", {{"3", "NULL"}, {"2", "1500.5"}, {"1", "1000"}, {"4", "800"}}},
        {"SELECT id, depto FROM s.emp ORDER BY 2 DESC, 1", {{"4", "NULL"}, {"3", "20"}, {"1", "10"}, {"2", "10"}}},
        {"SELECT id FROM s.emp UNION ALL SELECT id FROM s.depto ORDER BY 1 DESC",
         {{"30"}, {"20"}, {"10"}, {"4"}, {"3"}, {"2"}, {"1"}}},
        {"SELECT nome n FROM s.emp MINUS SELECT nome FROM s.emp WHERE id > 1 ORDER BY n", {{"Ana"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql), c.expected);
    }
}

// ROWNUM is given as rows pass the WHERE, before ORDER BY sorts them. In the first case ids 2, 3
// and 4 are numbered 1, 2 and 3, then listed by descending id, so ROWNUM comes out 3, 2, 1.
TEST_F(QueryTest, RownumNumbersRowsAndLimitsThem) {
    struct Case {
        const char* sql;
        Rows expected;
        std::map<std::string, Value> params;
    };
    // ROWNUM = 2 gives no row, since a row can only be numbered 2 after one numbered 1 has been
    // kept. Each UNION ALL branch is numbered and limited on its own. In the last case the inner
    // order is Duda, Caio, Bia, Ana, numbered 1 to 4, and the outer order reverses it.
    const Case cases[] = {
        {"SELECT ROWNUM, id FROM s.emp WHERE id > 1 ORDER BY id DESC", {{"3", "4"}, {"2", "3"}, {"1", "2"}}, {}},
        {"SELECT id FROM s.emp WHERE ROWNUM <= 2 ORDER BY id", {{"1"}, {"2"}}, {}},
        {"SELECT id FROM s.emp WHERE id > 1 AND ROWNUM < 2 ORDER BY id", {{"2"}}, {}},
        {"SELECT id FROM s.emp WHERE 1 >= ROWNUM ORDER BY id", {{"1"}}, {}},
        {"SELECT id FROM s.emp WHERE ROWNUM = 1 ORDER BY id", {{"1"}}, {}},
        {"SELECT id FROM s.emp WHERE ROWNUM = 2", {}, {}},
        {"SELECT id FROM s.emp WHERE ROWNUM <= :n ORDER BY id", {{"1"}, {"2"}, {"3"}}, {{"N", Value(3)}}},
        {"SELECT id FROM s.emp WHERE ROWNUM <= 1 UNION ALL SELECT id FROM s.depto WHERE ROWNUM <= 1",
         {{"1"}, {"10"}}, {}},
        // Numbering over an ordered set, then the outer order: the history's pattern.
        {"SELECT y.*, ROWNUM seq FROM (SELECT nome FROM s.emp ORDER BY nome DESC) y ORDER BY seq DESC",
         {{"Ana", "4"}, {"Bia", "3"}, {"Caio", "2"}, {"Duda", "1"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql, c.params), c.expected);
    }
}

// Each statement puts ROWNUM where translation does not support it: as a lower bound, under OR,
// with GROUP BY, inside an aggregate, or in an UPDATE. All must fail with code 976 during
// translation.
TEST_F(QueryTest, RownumOutsideItsSupportedPlacesIsRefused) {
    const char* refused[] = {
        "SELECT id FROM s.emp WHERE ROWNUM > 1",
        "SELECT id FROM s.emp WHERE ROWNUM <= 2 OR id = 1",
        "SELECT depto, ROWNUM FROM s.emp GROUP BY depto",
        "SELECT max(ROWNUM) FROM s.emp",
        "UPDATE s.emp SET nome = 'x' WHERE ROWNUM = 1",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        try {
            translate(sql);
            // Reached only when translate returned instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), 976) << e.what();
        }
    }
}

// Names are matched without regard to case, so :b and :B share ?1. Numbers follow first appearance
// in the text: B, then A inside the subquery, then the name "1".
TEST_F(QueryTest, ParametersAreNumberedByFirstAppearanceAndShared) {
    Translation t = translate("SELECT :b, x.c, :B || :a FROM (SELECT :a c FROM dual) x WHERE :b = :b AND :1 IS NULL");
    EXPECT_EQ(t.paramNames, (std::vector<std::string>{"B", "A", "1"}));
    // An unaliased parameter column is named after the parameter, colon included, upper-cased.
    EXPECT_NE(t.sqlite.find("SELECT ?1 AS \":B\""), std::string::npos) << t.sqlite;
    EXPECT_NE(t.sqlite.find("SELECT ?2 AS \"C\""), std::string::npos) << t.sqlite;
    // Nothing is bound for "1" and the row still appears, so the unbound :1 tests as NULL. The
    // columns trace as :b "b", x.c "a" and :B || :a "ba".
    EXPECT_EQ(database_->run(t, {{"A", Value("a")}, {"B", Value("b")}}), (Rows{{"b", "a", "ba"}}));
    // A quoted ':x' is text, not a parameter.
    EXPECT_TRUE(translate("SELECT ':x' FROM dual").paramNames.empty());
}

TEST_F(QueryTest, ConcatenationAndDivisionFollowTheServer) {
    Translation t = translate("SELECT 'a' || id || '-' || (nome || '!') || admissao FROM s.emp e WHERE id = 1");
    // Consecutive || become one k_concat call holding all operands, and a parenthesised || stays a
    // nested call. A DATE operand is first turned into text by k_datetext.
    EXPECT_NE(t.sqlite.find("k_concat('a', \"E\".\"ID\", '-', k_concat(\"E\".\"NOME\", '!'), "
                            "k_datetext(\"E\".\"ADMISSAO\")) AS"),
              std::string::npos)
        << t.sqlite;
    // Day 45000 prints as 15-MAR-23 in the default date text.
    EXPECT_EQ(database_->run(t), (Rows{{"a1-Ana!15-MAR-23"}}));
    // Division is never integer: 7/2 gives 3.5, and 1/24/60/60 times 86400 gives exactly 1. In the
    // date case after it, employee 2's ADMISSAO of 45001.5 is noon on 16/03/2023. Adding one
    // second prints 12:00:01, and 1 + it - 1/24 lands at 11h on the 17th.
    EXPECT_EQ(rows("SELECT 7/2, 1/24/60/60 * 86400, salario / 2 FROM s.emp WHERE id = 2"),
              (Rows{{"3.5", "1", "750.25"}}));
    // Date arithmetic exact to the second: plus one second, and differences in days.
    EXPECT_EQ(rows("SELECT to_char(admissao + 1/24/60/60, 'DD/MM/YYYY HH24:MI:SS'), "
                   "(admissao + 1/24/60/60 - admissao) * 86400, to_char(1 + admissao - 1/24, 'DD HH24') "
                   "FROM s.emp WHERE id = 2"),
              (Rows{{"16/03/2023 12:00:01", "1", "17 11"}}));
    // Adding two dates and subtracting a date from a number are both refused during translation.
    for (const char* refused : {"SELECT admissao + admissao FROM s.emp", "SELECT 1 - admissao FROM s.emp"}) {
        EXPECT_THROW(translate(refused), Error) << refused;
    }
}

// A quoted literal compared with a number or date is converted to that type. So ' 3 ' matches id 3
// despite its spaces, '1000.1' keeps only 1500.5, and '16-MAR-23' matches only employee 2's
// truncated 45001.5. The same holds inside IN, BETWEEN, DECODE's search and NVL's fallback, where
// '0' stands in for employee 1's NULL CHEFE.
TEST_F(QueryTest, QuotedLiteralsConvertToTheOtherOperandsType) {
    struct Case {
        const char* sql;
        Rows expected;
    };
    const Case cases[] = {
        {"SELECT id FROM s.emp WHERE id = '2'", {{"2"}}},
        {"SELECT id FROM s.emp WHERE ' 3 ' = id", {{"3"}}},
        {"SELECT id FROM s.emp WHERE salario > '1000.1'", {{"2"}}},
        {"SELECT id FROM s.emp WHERE id IN ('1', '4') ORDER BY id", {{"1"}, {"4"}}},
        {"SELECT id FROM s.emp WHERE id BETWEEN '2' AND '3' ORDER BY id", {{"2"}, {"3"}}},
        {"SELECT id FROM s.emp WHERE admissao = '15-MAR-23'", {{"1"}}},
        {"SELECT id FROM s.emp WHERE trunc(admissao) = '16-MAR-23'", {{"2"}}},
        {"SELECT id FROM s.emp WHERE decode(depto, '10', 'sim') = 'sim' ORDER BY id", {{"1"}, {"2"}}},
        {"SELECT id FROM s.emp WHERE nvl(chefe, '0') = 0", {{"1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql), c.expected);
    }
    // A literal that is not a number is still wrapped in k_to_number rather than refused during
    // translation.
    EXPECT_NE(translate("SELECT id FROM s.emp WHERE id = 'abc'").sqlite.find("k_to_number('abc')"), std::string::npos);
}

// The engine function is chosen by the static type of the argument. TRUNC and ROUND split into
// date and number versions, and a parameter of unknown type takes the number one. Text functions
// given a number or date first turn it into text. Date plus or minus a number puts the date first,
// whichever side it was written on. Catalog routines become k_call with the upper-cased routine
// name.
TEST_F(QueryTest, FunctionsMapToTheEngineFunctionsByArgumentType) {
    struct Case {
        const char* expression;
        const char* fragment;
    };
    const Case cases[] = {
        {"trunc(admissao)", "k_trunc_date(\"E\".\"ADMISSAO\")"},
        {"trunc(salario, 1)", "k_trunc_num(\"E\".\"SALARIO\", 1)"},
        {"trunc(:p)", "k_trunc_num(?1)"},
        {"to_char(admissao, 'DD')", "k_to_char_date(\"E\".\"ADMISSAO\", 'DD')"},
        {"to_char(salario, 'FM9999.00')", "k_to_char(\"E\".\"SALARIO\", 'FM9999.00')"},
        {"round(salario)", "k_round_num(\"E\".\"SALARIO\")"},
        {"round(admissao)", "k_trunc_date(\"E\".\"ADMISSAO\" + 0.5)"},
        {"substr(nome, 2, 3)", "k_substr(\"E\".\"NOME\", 2, 3)"},
        {"substr(id, 1)", "k_substr(k_to_char(\"E\".\"ID\"), 1)"},
        {"upper(admissao)", "k_upper(k_datetext(\"E\".\"ADMISSAO\"))"},
        {"mod(id, 2)", "k_mod(\"E\".\"ID\", 2)"},
        {"to_date('01/02/2024', 'DD/MM/YYYY')", "k_to_date('01/02/2024', 'DD/MM/YYYY')"},
        {"to_number('12')", "k_to_number('12')"},
        {"lpad(nome, 5, '*')", "k_lpad(\"E\".\"NOME\", 5, '*')"},
        {"nvl2(chefe, 1, 0)", "CASE WHEN \"E\".\"CHEFE\" IS NOT NULL THEN 1 ELSE 0 END"},
        {"count(distinct depto)", "count(DISTINCT \"E\".\"DEPTO\")"},
        {"greatest(id, 2)", "max(\"E\".\"ID\", 2)"},
        {"sysdate", "k_sysdate()"},
        {"dobro(id)", "k_call('DOBRO', \"E\".\"ID\")"},
        {"KORVA.PKG_KORVA.Get_Empresa()", "k_call('KORVA.PKG_KORVA.GET_EMPRESA')"},
        {"DATE '2024-02-01'", "k_to_date('2024-02-01', 'YYYY-MM-DD')"},
        {"admissao + 1", "k_date_add(\"E\".\"ADMISSAO\", 1)"},
        {"1 + admissao", "k_date_add(\"E\".\"ADMISSAO\", 1)"},
        {"sysdate - 1/24", "k_date_sub(k_sysdate(), k_div(1, 24))"},
        {"admissao - admissao", "k_date_diff(\"E\".\"ADMISSAO\", \"E\".\"ADMISSAO\")"},
        {"(admissao + 1) - (salario + 1)", "k_date_sub(k_date_add(\"E\".\"ADMISSAO\", 1), (\"E\".\"SALARIO\" + 1))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // Each expression is selected over s.emp aliased E, so column references appear as
        // "E"."..." in the fragments.
        Translation t = translate(std::string("SELECT ") + c.expression + " FROM s.emp e");
        EXPECT_NE(t.sqlite.find(c.fragment), std::string::npos) << t.sqlite;
    }
    // Runs on SQLite to check the engine functions' results. LENGTH counts characters, so 'ação'
    // is 4, and INSTR finds the second 'an' of 'banana' at 4. REPLACE with no third argument
    // removes the text, and FM9999.00 gives 12.50.
    EXPECT_EQ(rows("SELECT substr('abcdef', 2, 3), upper('ação'), length('ação'), instr('banana', 'an', 1, 2), "
                   "replace('a-b', '-'), ltrim('  x'), mod(7, 3), abs(-2), to_char(12.5, 'FM9999.00') FROM dual"),
              (Rows{{"bcd", "AÇÃO", "4", "4", "ab", "x", "1", "2", "12.50"}}));
}

TEST_F(QueryTest, SubqueriesCorrelateThroughShadowedAliases) {
    // The inner E hides the outer one for E.x, while DEPTO (unknown to the inner E) reaches the
    // outer row; CHEFE, known to the inner E, stays inside.
    EXPECT_EQ(rows("SELECT e.id, (SELECT e.nome FROM s.depto e WHERE e.id = depto) FROM s.emp e ORDER BY e.id"),
              (Rows{{"1", "Vendas"}, {"2", "Vendas"}, {"3", "Abate"}, {"4", "NULL"}}));
    // Here CHEFE belongs to the inner E too, so each inner row compares its own ID with its own
    // CHEFE. No employee is their own chief, so every row gets NULL.
    EXPECT_EQ(rows("SELECT e.id, (SELECT e.nome FROM s.emp e WHERE e.id = chefe) FROM s.emp e ORDER BY e.id"),
              (Rows{{"1", "NULL"}, {"2", "NULL"}, {"3", "NULL"}, {"4", "NULL"}}));
    // Naming the inner table C leaves E for the outer row: employees 2 and 3 report to 1 (Ana),
    // and 4 reports to 2 (Bia).
    EXPECT_EQ(rows("SELECT e.id, (SELECT c.nome FROM s.emp c WHERE c.id = e.chefe) FROM s.emp e ORDER BY e.id"),
              (Rows{{"1", "NULL"}, {"2", "Ana"}, {"3", "Ana"}, {"4", "Bia"}}));
    // Only DEPTO 30 has no employee.
    EXPECT_EQ(rows("SELECT d.nome FROM s.depto d WHERE NOT EXISTS (SELECT 1 FROM s.emp e WHERE e.depto = d.id)"),
              (Rows{{"Vazio"}}));
    // The departments with a LOCAL_ID are 10 and 30, and only Ana and Bia work in either.
    EXPECT_EQ(rows("SELECT nome FROM s.emp WHERE depto IN (SELECT id FROM s.depto WHERE local_id IS NOT NULL) "
                   "ORDER BY 1"),
              (Rows{{"Ana"}, {"Bia"}}));
    // Only DEPTO 10 has more than one employee, and HAVING filters the groups after counting.
    EXPECT_EQ(rows("SELECT depto, count(*) n, max(salario) FROM s.emp WHERE depto IS NOT NULL "
                   "GROUP BY depto HAVING count(*) > 1"),
              (Rows{{"10", "2", "1500.5"}}));
}

TEST_F(QueryTest, CompoundQueries) {
    // UNION removes duplicates across both sides, so 10 and 20 appear once, and ascending order
    // puts the NULL DEPTO last.
    EXPECT_EQ(rows("SELECT depto FROM s.emp UNION SELECT id FROM s.depto ORDER BY 1"),
              (Rows{{"10"}, {"20"}, {"30"}, {"NULL"}}));
    EXPECT_EQ(rows("SELECT id FROM s.depto INTERSECT SELECT depto FROM s.emp ORDER BY id"), (Rows{{"10"}, {"20"}}));
    // Parenthesised branches are accepted, and ORDER BY applies to the whole result.
    EXPECT_EQ(rows("(SELECT id FROM s.emp WHERE id < 3) UNION ALL (SELECT id FROM s.depto WHERE id = 30) ORDER BY 1"),
              (Rows{{"1"}, {"2"}, {"30"}}));
    try {
        translate("SELECT id, nome FROM s.emp UNION ALL SELECT id FROM s.depto");
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        // A branch with two columns against one with a single column is refused during translation
        // with this code.
        EXPECT_EQ(e.code(), 1789);
    }
}

// Matching stays case sensitive even though SQLite's own LIKE ignores ASCII case, so 'a%' finds no
// name.
TEST_F(QueryTest, LikeKeepsItsMeaning) {
    EXPECT_EQ(rows("SELECT nome FROM s.emp WHERE nome LIKE 'A%'"), (Rows{{"Ana"}}));
    EXPECT_EQ(rows("SELECT nome FROM s.emp WHERE nome LIKE 'a%'"), Rows{});
    // A number matched with LIKE is compared as its text, 1500.5.
    EXPECT_EQ(rows("SELECT nome FROM s.emp WHERE salario LIKE '1500.%'"), (Rows{{"Bia"}}));
    // With the escape, '\_' matches only a real underscore, so 'axb' fails the pattern.
    EXPECT_EQ(rows("SELECT 1 FROM dual WHERE 'a_b' LIKE 'a\\_%' ESCAPE '\\' AND 'axb' NOT LIKE 'a\\_%' ESCAPE '\\'"),
              (Rows{{"1"}}));
}

TEST_F(QueryTest, AnsiJoins) {
    // The inner join on CHEFE drops employee 1, who has none, while the left join keeps employee 4
    // with a NULL department name.
    EXPECT_EQ(rows("SELECT e.id, d.nome FROM s.emp e LEFT OUTER JOIN s.depto d ON d.id = e.depto "
                   "JOIN s.emp c ON c.id = e.chefe ORDER BY e.id"),
              (Rows{{"2", "Vendas"}, {"3", "Abate"}, {"4", "NULL"}}));
}

TEST_F(QueryTest, CommentsAndHintsAreIgnored) {
    // Hints, block comments and line comments, including one that ends the text with no newline,
    // do not change the result.
    EXPECT_EQ(rows("SELECT /*+ INDEX(e) */ id -- the key\n FROM /* the table */ s.emp e WHERE id = 1 --end"),
              (Rows{{"1"}}));
}

}  // namespace
}  // namespace korva::engine::testing
