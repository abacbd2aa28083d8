// The plant-scale set: its access paths are index searches, its data keep the plant's rules, and
// the same seed gives the same plant.
#include <sqlite3.h>

#include <set>
#include <stdexcept>

#include "coherence.h"
#include "fixture.h"
#include "korva/korvadb/demo.h"

namespace korvadb_test {
namespace {

using korva::engine::Connection;
using Rows = std::vector<std::vector<std::string>>;

constexpr int64_t kBoxes = 20000;

class PlantTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        file_ = folder_->file("planta.db");
        auto owner = korva::korvadb::create(file_, testCredentials());
        korva::korvadb::PlantOptions options;
        options.boxes = kBoxes;
        summary_ = korva::korvadb::loadPlantData(*owner, options);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { connection_ = loginWithRole(file_); }

    // The plan SQLite makes for the engine's translation of a statement.
    std::vector<std::string> plan(const std::string& sql) {
        const std::string translated = connection_->translate(sql);
        sqlite3_stmt* stmt = nullptr;
        const std::string explain = "EXPLAIN QUERY PLAN " + translated;
        EXPECT_EQ(sqlite3_prepare_v2(connection_->raw(), explain.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(connection_->raw()) << "\n"
            << translated;
        std::vector<std::string> details;
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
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

struct AccessPath {
    const char* label;
    std::string sql;
    // Aliases whose scan is harmless: inner result sets, and catalogue tables of a few rows.
    std::set<std::string> mayScan;
};

// A box-query-shaped statement: both box tables by number with their product, material, warehouse
// and the outer joins of the screen.
const char* kBoxBranch =
    "SELECT l.numero_caixa, l.id_lote_entrada, p.descricao, m.codigo_almoxarifado, alm.nome, pl.numero_lote, "
    "pa.situacao, i.data_etiqueta, e.descricao endereco, c.descricao camara, l.data_etiqueta "
    "FROM %TABLE% l, korva_ven.produto p, korva_mat.material m, korva_pcp.parametro_lote pl, "
    "korva_pcp.pallet pa, "
    "korva_pcp.item_tabela_pcp i, korva_mat.endereco_almoxarifado e, korva_mat.camara c, "
    "korva_mat.almoxarifado alm "
    "WHERE l.numero_caixa = :numero_caixa AND l.sequencial_produto = p.sequencial_produto "
    "AND p.codigo_material = m.codigo_material AND l.id_parametro_lote = pl.id_parametro_lote(+) "
    "AND l.id_pallet = pa.id_pallet(+) AND l.id_tabela_pcp = i.id_tabela_pcp(+) "
    "AND l.id_endereco_almoxarifado = e.id_endereco_almoxarifado(+) AND l.id_camara = c.id_camara(+) "
    "AND l.codigo_almoxarifado = alm.codigo_almoxarifado";

std::string branchOver(const char* table) {
    std::string branch = kBoxBranch;
    branch.replace(branch.find("%TABLE%"), 7, table);
    return branch;
}

TEST_F(PlantTest, LookupsAndJoinsOfTheScreensSearchIndexesOnly) {
    const AccessPath paths[] = {
        {"box by number among the current boxes",
         "SELECT l.* FROM korva_pcp.lote_entrada l WHERE l.numero_caixa = :numero_caixa",
         {}},
        {"box by number among the reversed boxes",
         "SELECT l.* FROM korva_pcp.lote_entrada_estorno l WHERE l.numero_caixa = :numero_caixa",
         {}},
        {"the box query over both box tables",
         "SELECT TMP.* FROM (" + branchOver("korva_pcp.lote_entrada") + " UNION ALL " +
             branchOver("korva_pcp.lote_entrada_estorno") + ") TMP ORDER BY TMP.DATA_ETIQUETA DESC",
         {"TMP"}},
        {"history: blocks, boning consumption, shipping and invoicing, production, anomalies",
         "SELECT X.* FROM (SELECT L.ID_LOTE_ENTRADA, H.DATA_OPERACAO DATA_OPERACAO, S.DESCRICAO LINHA "
         "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA H, KORVA_PCP.SETOR_INDUSTRIA "
         "S, "
         "KORVA_PCP.MOTIVO_BLOQUEIO MO WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.ID_LOTE_ENTRADA = "
         "H.ID_LOTE_ENTRADA "
         "AND H.ID_SETOR_INDUSTRIA = S.ID_SETOR_INDUSTRIA AND H.ID_MOTIVO_BLOQUEIO = MO.ID_MOTIVO_BLOQUEIO "
         "UNION ALL SELECT L.ID_LOTE_ENTRADA, PD.DATA_MOVIMENTO, LPC.DESCRICAO FROM KORVA_PCP.LOTE_ENTRADA "
         "L, "
         "KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_PEC.PESAGEM_DESOSSA PD, KORVA_PCP.ORDEM_PRODUCAO "
         "OP, "
         "KORVA_PCP.TABELA_PCP TP, KORVA_PCP.LINHA_PRODUCAO LPC, KORVA_PCP.FAMILIA FAM WHERE L.NUMERO_CAIXA "
         "= "
         ":NUMERO_CAIXA AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = "
         "M.CODIGO_MATERIAL "
         "AND L.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO "
         "AND OP.ID_TABELA_PCP = TP.ID_TABELA_PCP AND TP.ID_LINHA_PRODUCAO = LPC.ID_LINHA_PRODUCAO "
         "AND TP.ID_FAMILIA = FAM.ID_FAMILIA(+) "
         "UNION ALL SELECT L.ID_LOTE_ENTRADA, NVL(NFE.DATA_CRIACAO, PE.DATA_FATURAMENTO), CL.RAZAO_SOCIAL "
         "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
         "KORVA_VEN.ITEM_PEDIDO_LOTE ITL, "
         "KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE, KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_MAT.NOTA_SAIDA "
         "NS, "
         "KORVA_FIN.CLIENTE CL, KORVA_NFE.NOTA_FISCAL NFE WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
         "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
         "AND L.ID_ITEM_PEDIDO_LOTE = ITL.ID_ITEM_PEDIDO_LOTE AND ITL.SEQUENCIAL_ITEM_PEDIDO = "
         "IP.SEQUENCIAL_ITEM_PEDIDO AND IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO "
         "AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO AND PE.SEQUENCIAL_PEDIDO = "
         "NS.SEQUENCIAL_PEDIDO AND NS.CODIGO_CLIENTE = CL.CODIGO_CLIENTE AND NFE.ID_NOTA_FISCAL(+) = "
         "NS.ID_NOTA_FISCAL "
         "UNION ALL SELECT L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA, LPC.DESCRICAO FROM KORVA_PCP.LOTE_ENTRADA L, "
         "KORVA_PCP.TABELA_PCP TP, KORVA_PCP.LINHA_PRODUCAO LPC WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
         "AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL AND L.ID_ITEM_LOTE_DEVOLUCAO IS NULL "
         "AND L.ID_TABELA_PCP = TP.ID_TABELA_PCP AND TP.ID_LINHA_PRODUCAO = LPC.ID_LINHA_PRODUCAO "
         "UNION ALL SELECT L.ID_LOTE_ENTRADA, H.DATA_DESCLASSIFICACAO, M.DESCRICAO FROM "
         "KORVA_PCP.LOTE_ENTRADA L, "
         "KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS H, KORVA_PEC.MOTIVO_DESCLASSIFICACAO M WHERE L.NUMERO_CAIXA = "
         ":NUMERO_CAIXA AND H.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA AND M.SIGLA = H.MOTIVO_DESCLASSIFICACAO "
         "UNION ALL SELECT L.ID_LOTE_ENTRADA, L.DATA_ESTORNO, ME.DESCRICAO FROM "
         "KORVA_PCP.LOTE_ENTRADA_ESTORNO L, "
         "KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_PCP.MOTIVO_ESTORNO_PRODUCAO ME WHERE "
         "L.NUMERO_CAIXA = "
         ":NUMERO_CAIXA AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = "
         "M.CODIGO_MATERIAL "
         "AND L.ID_MOTIVO_ESTORNO = ME.ID_MOTIVO_ESTORNO(+)) X ORDER BY X.DATA_OPERACAO",
         {"X"}},
        {"traceability of received quarters",
         "SELECT lq.data_abate, r.id_recepcao_produto, SUM(pd.peso) FROM korva_pcp.lote_entrada l, "
         "korva_pcp.tabela_pcp t, korva_pcp.ordem_producao o, korva_pec.pesagem_desossa pd, "
         "korva_pcp.lote_entrada lq, "
         "korva_ven.item_recepcao_produto ir, korva_ven.recepcao_produto r, korva_ven.entidade e, "
         "korva_pcp.recepcao_item_rastreado rir WHERE l.id_lote_entrada = :id_lote_entrada "
         "AND l.id_tabela_pcp = t.id_tabela_pcp AND o.id_tabela_pcp = t.id_tabela_pcp "
         "AND pd.id_ordem_producao = o.id_ordem_producao AND lq.id_lote_entrada = pd.id_lote_entrada "
         "AND ir.id_item_recepcao_produto = lq.id_item_recepcao_produto AND ir.id_recepcao_produto = "
         "r.id_recepcao_produto AND r.id_entidade = e.id_entidade AND ir.id_recepcao_item_rastreado = "
         "rir.id_recepcao_item_rastreado(+) GROUP BY lq.data_abate, r.id_recepcao_produto",
         {}},
        {"traceability of the boning of a print day",
         "SELECT la.data, la.sequencia, SUM(NVL(pd.peso, q.peso)) FROM korva_pcp.lote_entrada l, "
         "korva_ven.produto p, "
         "korva_pcp.tabela_pcp t, korva_pcp.ordem_producao o, korva_pec.pesagem_desossa pd, "
         "korva_pcp.quarteio q, "
         "korva_pec.registro_abate r, korva_pec.lote_abate la WHERE l.data_impressa = :data_abate "
         "AND NOT EXISTS (SELECT 1 FROM korva_pcp.quarteio x WHERE x.id_lote_entrada = l.id_lote_entrada) "
         "AND l.sequencial_produto = p.sequencial_produto AND l.id_tabela_pcp = t.id_tabela_pcp "
         "AND o.id_tabela_pcp = t.id_tabela_pcp AND o.id_ordem_producao = pd.id_ordem_producao "
         "AND q.id_lote_entrada = pd.id_lote_entrada AND q.id_registro_abate = r.id_registro_abate "
         "AND r.id_lote_abate = la.id_lote_abate GROUP BY la.data, la.sequencia",
         {}},
        {"traceability of offal by the slaughter day",
         "SELECT DISTINCT la.data, la.sequencia, l.peso FROM korva_pcp.lote_entrada l, korva_ven.produto p, "
         "korva_pcp.tabela_pcp t, korva_pec.lote_abate la, korva_pec.ordem_compra_gado oc "
         "WHERE l.id_lote_entrada = :id_lote_entrada AND l.sequencial_produto = p.sequencial_produto "
         "AND p.tipo_classificacao = 'MIU' AND l.id_tabela_pcp = t.id_tabela_pcp AND t.data_programacao = "
         "la.data "
         "AND la.id_ordem_compra_gado = oc.id_ordem_compra_gado AND oc.codigo_empresa = t.codigo_empresa "
         "AND EXISTS (SELECT 1 FROM korva_pec.carcaca_pesagem cp WHERE cp.id_lote_abate = la.id_lote_abate)",
         {}},
        {"address history",
         "SELECT e.data data_entrada, e.data_saida, nvl(c.descricao, ce.descricao) descricao_camara, "
         "nvl(ea.descricao, el.descricao) descricao_endereco, e.usuario FROM korva_pcp.enderecamento_caixa "
         "e, "
         "korva_mat.endereco_almoxarifado ea, korva_mat.camara ce, korva_mat.camara c, "
         "korva_pcp.lote_entrada l, "
         "korva_mat.endereco_almoxarifado el WHERE e.id_lote_entrada = :id_lote_entrada "
         "AND e.id_enderecamento_caixa = ea.id_endereco_almoxarifado(+) AND ce.id_camara(+) = ea.id_camara "
         "AND e.id_camara = c.id_camara(+) AND l.id_lote_entrada = e.id_lote_entrada "
         "AND l.id_endereco_almoxarifado = el.id_endereco_almoxarifado(+) ORDER BY e.data",
         {}},
        {"barcode layout",
         "SELECT /*PRG# 6312*/ i.* FROM korva_pcp.item_parametro_codigo_barras i, "
         "korva_pcp.parametro_codigo_barras p "
         "WHERE i.id_parametro_codigo_barras = p.id_parametro_codigo_barras AND p.campo_chave = :campo_chave "
         "AND i.coluna_relacionada = :coluna_relacionada",
         {}},
        {"terminal settings",
         "SELECT /*ROTINASBALANCA*/ P.TIPO_LEITOR, PBI.ID_PARAMETRO_BALANCA_ITEM, B.ROTINA FROM "
         "KORVA_PCP.PARAMETRO_BALANCA P, KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI, KORVA_PCP.BALANCA B "
         "WHERE PBI.ID_BALANCA = B.ID_BALANCA(+) AND P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA(+) "
         "AND P.ESTACAO = :NOME_ESTACAO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND NVL(PBI.PADRAO, 1) = 1",
         {"PBI", "B"}},
    };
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
            const bool harmless = !scan || detail == "SCAN CONSTANT ROW" || path.mayScan.count(scanned) > 0;
            EXPECT_TRUE(harmless) << "a table is scanned: " << detail << "\n" << all;
            EXPECT_EQ(detail.find("AUTOMATIC"), std::string::npos) << "an index is built on the fly:\n"
                                                                   << all;
        }
    }
}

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
    EXPECT_EQ(korva::korvadb::plantBoxNumber(1), "3000000001");
    EXPECT_EQ(korva::korvadb::plantBoxNumber(10), "40000000100042");
}

TEST_F(PlantTest, TheDataKeepThePlantsRules) {
    for (const CoherenceRule& rule : kCoherenceRules) {
        SCOPED_TRACE(rule.rule);
        EXPECT_EQ(scalar(*connection_, rule.violations).toDouble(), 0.0);
    }
}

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
    const Rows first = fingerprint(7);
    EXPECT_EQ(fingerprint(7), first);
    EXPECT_NE(fingerprint(8), first);
}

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
