/*
 * Checks how TQuery builds its parameter list from its SQL text, and how TParam holds and converts
 * values. The helper paramNames reads the list in order through ParamCount and Params. The table
 * tests set the text through SQL() and compare the names that result, so the list follows each
 * change of that text. Later tests bind values through ParamByName and check two things: replacing
 * the text keeps the values of names that remain, and setters and declared types decide the type
 * and value a parameter sends.
 */
#include <gtest/gtest.h>

#include "korva/data/error.h"
#include "korva/data/query.h"
#include "temp_database.h"

namespace korva::data {
namespace {

// Lists the names in the query's own order, so a comparison also checks the order of first
// appearance and that no name repeats.
std::vector<std::string> paramNames(TQuery& query) {
    std::vector<std::string> names;
    for (int i = 0; i < query.ParamCount(); ++i) {
        names.push_back(query.Params(i).Name());
    }
    return names;
}

// One row of the name table: the SQL text and the names expected from it, in first-seen order.
struct NamesCase {
    const char* sql;
    std::vector<std::string> names;
};

TEST(QueryParametersTest, NamesComeFromTheTextOutsideQuotesAndComments) {
    // The cases cover several things: repeats that differ only in case, where the first spelling x
    // is kept; colons inside a quoted format or a literal with a doubled quote; quoted
    // identifiers; line and block comments; the := assignment of a block, which yields no
    // parameter; and numeric names such as :1.
    const NamesCase cases[] = {
        {"select * from t where a = :numero_caixa", {"numero_caixa"}},
        {"select * from t where a = :x or b = :X or c = :x", {"x"}},
        {"select :b, :a, :b from dual", {"b", "a"}},
        {"select to_char(d, 'DD/MM/YYYY HH24:MI:SS') from t where x = :d", {"d"}},
        {"select 'it''s :not' from t where y = :yes", {"yes"}},
        {"select \"A:B\" from t", {}},
        {"select 1 from t -- :comment\nwhere a = :after", {"after"}},
        {"select /* :hidden */ 1 from t where a = :ITEM_BALANCA", {"ITEM_BALANCA"}},
        {"BEGIN x := 1; KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {"empresa"}},
        {"select * from t where a = :1 and b = :NOME_ESTACAO", {"1", "NOME_ESTACAO"}},
        {"select 1 from dual", {}},
    };
    for (const auto& c : cases) {
        // A fresh query for each case, so no names carry over from an earlier case.
        TQuery query;
        query.SQL().SetText(c.sql);
        EXPECT_EQ(paramNames(query), c.names) << c.sql;
    }
}

TEST(QueryParametersTest, ParamByNameIgnoresCaseAndRefusesUnknownNames) {
    TQuery query;
    query.Name = "Q_LoteEntrada";
    query.SQL().Add("select * from t where numero_caixa = :numero_caixa");
    // Lookup ignores case: both spellings return the same object, compared by address.
    TParam& param = query.ParamByName("NUMERO_CAIXA");
    EXPECT_EQ(&param, &query.ParamByName("Numero_Caixa"));
    // An unknown name throws, and the message names both the missing parameter and the query's
    // Name, which is set above for this check.
    testing::expectFailureMentioning([&] { query.ParamByName("numero"); }, "numero");
    testing::expectFailureMentioning([&] { query.ParamByName("numero"); }, "Q_LoteEntrada");
    // FindParam is the lookup that does not throw: it returns nullptr instead.
    EXPECT_EQ(query.FindParam("nothing"), nullptr);
}

TEST(QueryParametersTest, ReplacingTheTextKeepsValuesOfNamesThatRemain) {
    TQuery query;
    query.SQL().SetText("select * from t where a = :a and b = :b");
    query.ParamByName("a").SetAsInteger(1);
    query.ParamByName("b").SetAsString("dois");
    // The address is kept to show that the surviving parameter is the same object, not a new one
    // given the old value.
    TParam* kept = &query.ParamByName("b");

    // The new text spells b as :B, and the list still reports it as b, next to the new c.
    query.SQL().SetText("select * from t where b = :B and c = :c");
    EXPECT_EQ(paramNames(query), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(&query.ParamByName("b"), kept);
    EXPECT_EQ(query.ParamByName("b").AsString(), "dois");
    EXPECT_FALSE(query.ParamByName("c").Bound());
    // a no longer appears in the text, so looking it up throws ClientError.
    EXPECT_THROW(query.ParamByName("a"), ClientError);

    // A name that leaves and comes back starts afresh.
    query.SQL().SetText("select * from t where a = :a");
    EXPECT_FALSE(query.ParamByName("a").Bound());
}

TEST(QueryParametersTest, AddingALineRebuildsTheList) {
    TQuery query;
    query.SQL().Add("select * from t");
    EXPECT_EQ(query.ParamCount(), 0);
    // The added line is parsed with the rest, and its :empresa joins the list.
    query.SQL().Add("where a = :empresa");
    ASSERT_EQ(query.ParamCount(), 1);
    query.ParamByName("empresa").SetAsFloat(7);
    // A repeated name adds nothing, and the bound value survives: SetAsFloat(7) still reads back
    // through AsInteger as 7.
    query.SQL().Add("and b = :empresa");
    EXPECT_EQ(query.ParamCount(), 1);
    EXPECT_EQ(query.ParamByName("empresa").AsInteger(), 7);
    // Clearing the text empties the list.
    query.SQL().Clear();
    EXPECT_EQ(query.ParamCount(), 0);
}

// One setter case: a label for failures, the calls to make, and the type and engine value the
// parameter should then report.
struct TypedCase {
    const char* name;
    std::function<void(TParam&)> set;
    TFieldType type;
    engine::Value sent;
};

TEST(QueryParametersTest, SettersFixTheTypeAndDeclaredTypesConvertVariants) {
    // An empty string binds as null. A variant put into a declared integer rounds 2.5 to 2, halves
    // going to the even neighbour, and parses the text "15". An integer put into a declared string
    // becomes "7". Declaring a type alone, or calling Clear after a setter, leaves a typed null.
    const TypedCase cases[] = {
        {"float", [](TParam& p) { p.SetAsFloat(2.5); }, TFieldType::ftFloat, engine::Value(2.5)},
        {"string", [](TParam& p) { p.SetAsString("0042"); }, TFieldType::ftString, engine::Value("0042")},
        {"empty string is null", [](TParam& p) { p.SetAsString(""); }, TFieldType::ftString, engine::Value()},
        {"integer", [](TParam& p) { p.SetAsInteger(12); }, TFieldType::ftInteger, engine::Value(int64_t{12})},
        {"date", [](TParam& p) { p.SetAsDateTime(45366.5); }, TFieldType::ftDateTime,
         engine::Value(engine::Date{45366.5})},
        {"variant into integer rounds halves to even",
         [](TParam& p) {
             p.SetDataType(TFieldType::ftInteger);
             p.SetAsVariant(engine::Value(2.5));
         },
         TFieldType::ftInteger, engine::Value(int64_t{2})},
        {"variant text into integer",
         [](TParam& p) {
             p.SetDataType(TFieldType::ftInteger);
             p.SetAsVariant(engine::Value("15"));
         },
         TFieldType::ftInteger, engine::Value(int64_t{15})},
        {"variant number into text",
         [](TParam& p) {
             p.SetDataType(TFieldType::ftString);
             p.SetAsVariant(engine::Value(int64_t{7}));
         },
         TFieldType::ftString, engine::Value("7")},
        {"declared type only is null", [](TParam& p) { p.SetDataType(TFieldType::ftString); },
         TFieldType::ftString, engine::Value()},
        {"clear keeps the type",
         [](TParam& p) {
             p.SetAsInteger(3);
             p.Clear();
         },
         TFieldType::ftInteger, engine::Value()},
    };
    for (const auto& c : cases) {
        TParam param("p");
        c.set(param);
        EXPECT_EQ(param.DataType(), c.type) << c.name;
        EXPECT_EQ(param.Value(), c.sent) << c.name;
        // Bound is true in every case, including those whose value is null, so a typed null still
        // counts as a bound parameter.
        EXPECT_TRUE(param.Bound()) << c.name;
    }
}

TEST(QueryParametersTest, AVariantThatDoesNotFitTheDeclaredTypeIsRefused) {
    TParam param("CODIGO_EMPRESA");
    param.SetDataType(TFieldType::ftInteger);
    // Storing the unfit text does not throw; the failure comes from Value(), and its message
    // quotes abc.
    param.SetAsVariant(engine::Value("abc"));
    testing::expectFailureMentioning([&] { param.Value(); }, "abc");
}

}  // namespace
}  // namespace korva::data
