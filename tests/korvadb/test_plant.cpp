// The plant-scale set: its access paths are index searches, its data keep the plant's rules, and
// the same seed gives the same plant.
#include <sqlite3.h>

#include <set>
#include <stdexcept>

#include "coherence.h"
#include "fixture.h"
#include "korva/korvadb/demo.h"
#include "korva/peripherals/rotinas.h"

namespace korvadb_test {
namespace {

using korva::engine::Connection;
using Rows = std::vector<std::vector<std::string>>;

// Box count of the shared plant database. It is also the last index checked in
// EachGeneratedNumberFindsItsBox.
constexpr int64_t kBoxes = 20000;

// The plant database is built once per suite in SetUpTestSuite and shared by every test, so tests
// that load more data build their own in a local TempFolder. The folder is a heap pointer because
// it must outlive each test, and it is deleted in TearDownTestSuite.
class PlantTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        file_ = folder_->file("planta.db");
        // The owner connection ends with this function, and only the file and the returned summary
        // are kept for the tests.
        auto owner = korva::korvadb::create(file_, testCredentials());
        korva::korvadb::PlantOptions options;
        options.boxes = kBoxes;
        summary_ = korva::korvadb::loadPlantData(*owner, options);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Each test gets a fresh connection with the role, so session state such as the company does
    // not carry over between tests.
    void SetUp() override { connection_ = loginWithRole(file_); }

    // The plan SQLite makes for the engine's translation of a statement.
    std::vector<std::string> plan(const std::string& sql) {
        // The plan is taken for the engine's SQLite translation, because the Oracle-style text
        // cannot be prepared directly.
        const std::string translated = connection_->translate(sql);
        sqlite3_stmt* stmt = nullptr;
        const std::string explain = "EXPLAIN QUERY PLAN " + translated;
        // When preparing fails, stmt stays null, the loop reads nothing and an empty list is
        // returned, which the caller's EXPECT_FALSE(details.empty()) reports.
        EXPECT_EQ(sqlite3_prepare_v2(connection_->raw(), explain.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(connection_->raw()) << "\n"
            << translated;
        std::vector<std::string> details;
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
            // Column 3 of an EXPLAIN QUERY PLAN row is its detail text, such as "SEARCH L USING
            // INDEX ..." or "SCAN TMP".
            details.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        }
        sqlite3_finalize(stmt);
        return details;
    }

    static TempFolder* folder_;
    static std::string file_;
    static korva::korvadb::PlantSummary summary_;
    std::shared_ptr<Connection> connection_;
};

TempFolder* PlantTest::folder_ = nullptr;
std::string PlantTest::file_;
korva::korvadb::PlantSummary PlantTest::summary_;

// One statement whose plan is checked, and the aliases or table names it may read in full.
struct AccessPath {
    const char* label;
    std::string sql;
    // Aliases whose scan is harmless: named inner result sets, and catalogue tables of a few rows.
    std::set<std::string> mayScan;
};

TEST_F(PlantTest, LookupsAndJoinsOfTheScreensSearchIndexesOnly) {
    // The screens' own statements, as they run.
    const AccessPath paths[] = {
        {"the box query", screenStatement("lote_entrada.sql"), {"TMP"}},
        // CLIENTE and CATEGORIA_NOTA_ENTRADA hold a few rows in the generated plant: SQLite's
        // statistics rightly prefer reading them whole.
        {"the box's history", screenStatement("operacoes.sql"), {"X", "Y", "Z", "D", "CNE", "CL"}},
        {"traceability", screenStatement("lote_entrada_detalhe.sql"), {"B", "G"}},
        {"address history", screenStatement("enderecamento.sql"), {}},
        {"barcode layout", screenStatement("parametro_codigo_barras.sql"), {"P"}},
        {"company flag", screenStatement("imprime_empresa.sql"), {}},
        {"terminal settings", korva::peripherals::ComandoParametrizacaoPeriferico(0), {"PBI", "B"}},
        {"terminal settings of one scale item", korva::peripherals::ComandoParametrizacaoPeriferico(31),
         {"PBI", "B"}},
    };
    // For each step, a "SCAN " prefix marks a full read. The word after it is the alias: in "SCAN
    // L USING INDEX X" it is L. In "SCAN TMP" no space follows, so substr takes the rest of the
    // text.
    for (const AccessPath& path : paths) {
        SCOPED_TRACE(path.label);
        const std::vector<std::string> details = plan(path.sql);
        EXPECT_FALSE(details.empty());
        std::string all;
        for (const std::string& detail : details) {
            all += detail + "\n";
        }
        for (const std::string& detail : details) {
            const bool scan = detail.rfind("SCAN ", 0) == 0;
            const std::string scanned = scan ? detail.substr(5, detail.find(' ', 5) - 5) : "";
            const bool innerResult = scanned.rfind("(subquery-", 0) == 0;
            const bool harmless =
                !scan || detail == "SCAN CONSTANT ROW" || innerResult || path.mayScan.count(scanned) > 0;
            EXPECT_TRUE(harmless) << "a table is scanned: " << detail << "\n" << all;
            // Any step mentioning AUTOMATIC means SQLite built a temporary index, which shows that
            // a real index is missing for that join.
            EXPECT_EQ(detail.find("AUTOMATIC"), std::string::npos) << "an index is built on the fly:\n"
                                                                   << all;
        }
    }
}

// Only reversals whose box still exists are counted, and that count must match the summary
// exactly. It must also lie between 4% and 6% of the boxes: 800 to 1200 of 20,000.
TEST_F(PlantTest, TheBoxesAreThereWithAboutOneInTwentyAlsoReversed) {
    EXPECT_EQ(summary_.boxes, kBoxes);
    EXPECT_EQ(scalar(*connection_, "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble(),
              static_cast<double>(kBoxes));
    const double reversed =
        scalar(*connection_,
               "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO E WHERE EXISTS (SELECT 1 FROM "
               "KORVA_PCP.LOTE_ENTRADA L WHERE L.NUMERO_CAIXA = E.NUMERO_CAIXA)")
            .toDouble();
    EXPECT_EQ(reversed, static_cast<double>(summary_.reversedBoxes));
    EXPECT_NEAR(reversed / kBoxes, 0.05, 0.01);
}

// Indexes that are multiples of 10 get 14-character numbers and belong to company 2, and the
// others get 10 characters and company 1. Each number must find exactly one row, whose ID equals
// the index.
TEST_F(PlantTest, EachGeneratedNumberFindsItsBox) {
    for (int64_t index : {int64_t{1}, int64_t{9}, int64_t{10}, int64_t{4321}, kBoxes}) {
        SCOPED_TRACE(index);
        const std::string number = korva::korvadb::plantBoxNumber(index);
        EXPECT_EQ(number.size(), index % 10 == 0 ? 14u : 10u);
        EXPECT_EQ(
            rows(*connection_,
                 "SELECT ID_LOTE_ENTRADA, CODIGO_EMPRESA FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = :n",
                 {{"n", number}}),
            (Rows{{std::to_string(index), index % 10 == 0 ? "2" : "1"}}));
    }
    // Exact values for one index of each kind, so a change in the number format shows up even when
    // lengths and lookups still agree.
    EXPECT_EQ(korva::korvadb::plantBoxNumber(1), "3000000001");
    EXPECT_EQ(korva::korvadb::plantBoxNumber(10), "40000000100042");
}

TEST_F(PlantTest, TheDataKeepThePlantsRules) {
    // Each rule's query counts the rows that break it, so every rule must return zero.
    for (const CoherenceRule& rule : kCoherenceRules) {
        SCOPED_TRACE(rule.rule);
        EXPECT_EQ(scalar(*connection_, rule.violations).toDouble(), 0.0);
    }
}

// Each kind of box history must have at least one row. The reversal count leaves out reversals
// tied to a reception or to a return occurrence.
TEST_F(PlantTest, BoxesHaveAHistoryOfSeveralKinds) {
    const struct {
        const char* kind;
        const char* count;
    } kinds[] = {
        {"production",
         "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.TABELA_PCP TP WHERE "
         "L.ID_TABELA_PCP = TP.ID_TABELA_PCP AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL"},
        {"reception",
         "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL"},
        {"boning consumption", "SELECT COUNT(*) FROM KORVA_PEC.PESAGEM_DESOSSA"},
        {"shipment", "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_ITEM_PEDIDO_LOTE IS NOT NULL"},
        {"invoice", "SELECT COUNT(*) FROM KORVA_MAT.NOTA_SAIDA"},
        {"block", "SELECT COUNT(*) FROM KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA"},
        {"quarter anomaly", "SELECT COUNT(*) FROM KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS"},
        {"requisition",
         "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_REQUISICAO_PRODUTO_ITEM IS NOT NULL"},
        {"cancellation", "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE CANCELADO = 1"},
        {"storage",
         "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ITEM_PEDIDO_LOTE_ARMAZENAGEM IS NOT NULL"},
        {"reclassification", "SELECT COUNT(*) FROM KORVA_PCP.TRANSFORMACAO_PRODUTO_ITEM"},
        {"reversal",
         "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO WHERE ID_RECEPCAO_PRODUTO IS NULL "
         "AND ID_BOLETIM_OCORRENCIA_DEV IS NULL"},
        {"addressing", "SELECT COUNT(*) FROM KORVA_PCP.ENDERECAMENTO_CAIXA"},
        {"quartering", "SELECT COUNT(*) FROM KORVA_PCP.QUARTEIO"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_GT(scalar(*connection_, k.count).toDouble(), 0.0);
    }
}

TEST_F(PlantTest, TheSameSeedGivesTheSamePlant) {
    // Builds a 3000-box plant with the given seed in its own folder and returns counts and sums.
    // SUM(SEQUENCIAL_PRODUTO * ID_LOTE_ENTRADA) pairs each sequence with its row, so the same
    // values spread over different rows would change it.
    auto fingerprint = [](uint64_t seed) {
        TempFolder folder;
        const std::string file = folder.file("semente.db");
        auto owner = korva::korvadb::create(file, testCredentials());
        korva::korvadb::PlantOptions options;
        options.boxes = 3000;
        options.seed = seed;
        korva::korvadb::loadPlantData(*owner, options);
        return rows(*owner,
                    "SELECT COUNT(*), SUM(PESO), SUM(SEQUENCIAL_PRODUTO * ID_LOTE_ENTRADA), "
                    "(SELECT COUNT(*) FROM KORVA_PCP.ENDERECAMENTO_CAIXA), "
                    "(SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO) FROM KORVA_PCP.LOTE_ENTRADA");
    };
    // The same seed must repeat the fingerprint, and another seed must change it.
    const Rows first = fingerprint(7);
    EXPECT_EQ(fingerprint(7), first);
    EXPECT_NE(fingerprint(8), first);
}

// Three loads must be refused with invalid_argument: zero boxes, a connection that is not the
// owner (the role connection) and a second load on a database that already has boxes. The count
// stays 10, so the refused second load added no rows.
TEST_F(PlantTest, ABadLoadIsRefused) {
    TempFolder folder;
    const std::string file = folder.file("recusa.db");
    auto owner = korva::korvadb::create(file, testCredentials());
    korva::korvadb::PlantOptions none;
    none.boxes = 0;
    EXPECT_THROW(korva::korvadb::loadPlantData(*owner, none), std::invalid_argument);
    korva::korvadb::PlantOptions some;
    some.boxes = 10;
    EXPECT_THROW(korva::korvadb::loadPlantData(*connection_, some), std::invalid_argument) << "not the owner";
    korva::korvadb::loadPlantData(*owner, some);
    EXPECT_THROW(korva::korvadb::loadPlantData(*owner, some), std::invalid_argument) << "boxes already there";
    EXPECT_EQ(scalar(*owner, "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble(), 10.0);
}

// The callback gets a stage label and a fraction done. The fractions must never go down, must end
// at exactly 1.0 and must include at least one value strictly between 0 and 1.
TEST_F(PlantTest, ProgressIsReportedToTheEnd) {
    TempFolder folder;
    auto owner = korva::korvadb::create(folder.file("progresso.db"), testCredentials());
    korva::korvadb::PlantOptions options;
    options.boxes = 7000;
    std::vector<double> reported;
    options.progress = [&reported](std::string_view, double done) { reported.push_back(done); };
    korva::korvadb::loadPlantData(*owner, options);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 1.0);
    for (std::size_t i = 1; i < reported.size(); ++i) {
        EXPECT_GE(reported[i], reported[i - 1]) << "progress never goes back";
    }
    EXPECT_TRUE(std::any_of(reported.begin(), reported.end(), [](double d) { return d > 0.0 && d < 1.0; }))
        << "progress between the start and the end";
}

}  // namespace
}  // namespace korvadb_test
