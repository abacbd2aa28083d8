// Translations that reuse the memory of earlier ones (a connection's scratch) must come out as
// translations made afresh, whatever came before them: long or short, failed or not; and the
// copies of statements made for cache keys from that memory must be exact and not oversized.
#include <gtest/gtest.h>

#include "translate_fixture.h"

namespace korva::engine::testing {
namespace {

struct Outcome {
    std::string sqlite;
    std::vector<std::string> paramNames;
    std::vector<std::string> columnNames;
    int errorCode = 0;
    std::string errorText;
    bool operator==(const Outcome&) const = default;
};

template <class Translate>
Outcome outcomeOf(Translate&& translate) {
    Outcome o;
    try {
        const Translation t = translate();
        o.sqlite = t.sqlite;
        o.paramNames = t.paramNames;
        for (const auto& c : t.columns)
            o.columnNames.push_back(c.name);
    } catch (const Error& e) {
        o.errorCode = e.code();
        o.errorText = e.what();
    }
    return o;
}

std::string longStatement() {
    std::string sql = "SELECT Y.* FROM (SELECT ROWNUM R, Z.* FROM (SELECT X.ID, X.TXT FROM (";
    for (int i = 0; i < 12; ++i) {
        if (i > 0)
            sql += " UNION ALL ";
        sql += "SELECT E.ID, 'it''s ' || E.NOME || ' " + std::to_string(i) +
               "' TXT FROM S.EMP E, S.LOG L WHERE E.ID = L.ID(+) AND E.ID = :Id";
    }
    return sql + ") X ORDER BY X.ID) Z) Y ORDER BY Y.R DESC";
}

TEST(ScratchTest, ReusedMemoryGivesWhatFreshMemoryGives) {
    FixtureCatalog catalog;
    catalog.addTables(R"(
S.EMP: ID N, NOME T, ADMISSAO D
S.LOG: ID N, TEXTO T
)");
    struct Case {
        std::string sql;
        bool translates;
    };
    const std::vector<Case> cases = {
        {longStatement(), true},
        {"SELECT ID FROM S.EMP WHERE NOME = :nome", true},
        {"SELECT * FROM (SELECT ID, TEXTO FROM S.LOG) Q WHERE Q.ID = :x", true},
        {"SELECT NOPE FROM S.EMP", false},          // fails while resolving
        {"SELECT FROM WHERE", false},               // fails while parsing
        {"SELECT 'unterminated FROM DUAL", false},  // fails while tokenizing
        {longStatement(), true},
        {"UPDATE S.EMP SET NOME = 'x' WHERE ID IN (SELECT ID FROM (SELECT ID FROM S.LOG) L)", true},
        {"SELECT ADMISSAO + 1 FROM S.EMP", true},
    };
    TranslationScratch scratch;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const Outcome fresh = outcomeOf([&] { return translateStatement(c.sql, catalog); });
            const Outcome reused = outcomeOf([&] { return translateStatement(c.sql, catalog, scratch); });
            EXPECT_EQ(fresh.errorCode == 0, c.translates) << c.sql << "\n" << fresh.errorText;
            EXPECT_EQ(reused, fresh) << c.sql;
            // The copy for a cache key may take the scratch's buffer, never one far too large.
            const std::string key = statementCopy(c.sql, scratch);
            EXPECT_EQ(key, c.sql);
            EXPECT_LE(key.capacity(), 2 * c.sql.size() + 64) << c.sql;
        }
    }
    // A short statement's key right after a long translation does not take the long buffer.
    translateStatement(longStatement(), catalog, scratch);
    const std::string shortSql = "SELECT 1 FROM DUAL";
    EXPECT_LE(statementCopy(shortSql, scratch).capacity(), 2 * shortSql.size() + 64);
    EXPECT_EQ(outcomeOf([&] { return translateStatement(longStatement(), catalog, scratch); }),
              outcomeOf([&] { return translateStatement(longStatement(), catalog); }));
}

}  // namespace
}  // namespace korva::engine::testing
