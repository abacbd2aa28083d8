// The box and history statements reach the large tables of a plant through their indexes only:
// on a generated plant-scale database, every full scan in their plans is of a small table or of
// the statement's own intermediate results.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <regex>
#include <set>

#include "banco_teste.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/labels/sql_consulta_etiqueta.h"

namespace korva::labels {
namespace {

// Tables with at most this many rows may be scanned: reference data, not the plant's volume.
constexpr int64_t kTabelaPequena = 200;
constexpr int64_t kCaixas = 4000;

class Planos : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        planta_ = std::make_unique<teste::PlantaTemporaria>("korva-planos");
        korvadb::PlantOptions opcoes;
        opcoes.boxes = kCaixas;
        korvadb::loadPlantData(planta_->dono(), opcoes);
    }
    static void TearDownTestSuite() { planta_.reset(); }

    static std::vector<std::string> linhas(sqlite3* banco, const std::string& sql) {
        sqlite3_stmt* comando = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(banco, sql.c_str(), -1, &comando, nullptr), SQLITE_OK)
            << sqlite3_errmsg(banco);
        std::vector<std::string> resultado;
        while (comando && sqlite3_step(comando) == SQLITE_ROW) {
            const int coluna = sqlite3_column_count(comando) - 1;
            resultado.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(comando, coluna)));
        }
        sqlite3_finalize(comando);
        return resultado;
    }

    // Rows of every table of the database, by the name SQLite knows it by.
    static std::map<std::string, int64_t> tamanhos(sqlite3* banco) {
        std::map<std::string, int64_t> resultado;
        for (const std::string& tabela :
             linhas(banco, "SELECT name FROM sqlite_master WHERE type = 'table'")) {
            const auto contagem = linhas(banco, "SELECT count(*) FROM \"" + tabela + "\"");
            resultado[tabela] = contagem.empty() ? 0 : std::stoll(contagem.front());
        }
        return resultado;
    }

    // The tables each alias of a translated statement names (an alias may serve several branches).
    static std::multimap<std::string, std::string> tabelasPorApelido(const std::string& traduzido) {
        std::multimap<std::string, std::string> apelidos;
        const std::regex origem(R"re("([A-Z_]+\.[A-Z_0-9]+)" AS "([A-Z_0-9]+)")re");
        for (std::sregex_iterator it(traduzido.begin(), traduzido.end(), origem), fim; it != fim; ++it) {
            apelidos.emplace((*it)[2].str(), (*it)[1].str());
        }
        return apelidos;
    }

    // The full scans of a statement's plan that read a table larger than a small one. The plan
    // names a table by its alias (a repeated alias gets a "$n" suffix); an alias that names no
    // table is the statement's own intermediate result.
    static std::vector<std::string> varredurasGrandes(const char* oracle) {
        sqlite3* banco = planta_->dono().raw();
        const std::string traduzido = planta_->dono().translate(oracle);
        const std::map<std::string, int64_t> linhasPorTabela = tamanhos(banco);
        const std::multimap<std::string, std::string> apelidos = tabelasPorApelido(traduzido);
        std::vector<std::string> grandes;
        const std::regex varredura(R"(^SCAN ([A-Z_0-9]+))");
        for (const std::string& passo : linhas(banco, "EXPLAIN QUERY PLAN " + traduzido)) {
            std::smatch achado;
            if (!std::regex_search(passo, achado, varredura)) {
                continue;
            }
            const auto [primeira, ultima] = apelidos.equal_range(achado[1].str());
            for (auto it = primeira; it != ultima; ++it) {
                const auto tabela = linhasPorTabela.find(it->second);
                if (tabela != linhasPorTabela.end() && tabela->second > kTabelaPequena) {
                    grandes.push_back(passo + " (" + it->second + ", " + std::to_string(tabela->second) +
                                      " rows)");
                }
            }
        }
        return grandes;
    }

    static std::string plano(const char* oracle) {
        std::string texto;
        for (const std::string& passo :
             linhas(planta_->dono().raw(), "EXPLAIN QUERY PLAN " + planta_->dono().translate(oracle))) {
            texto += passo + "\n";
        }
        return texto;
    }

    static inline std::unique_ptr<teste::PlantaTemporaria> planta_;
};

TEST_F(Planos, StatementsSearchTheLargeTablesByIndex) {
    const std::pair<const char*, const char*> comandos[] = {
        {"box", sql::kLoteEntrada},
        {"history", sql::kOperacoes},
        {"layout", sql::kParametroCodigoBarras},
    };
    for (const auto& [nome, comando] : comandos) {
        SCOPED_TRACE(nome);
        const std::vector<std::string> grandes = varredurasGrandes(comando);
        EXPECT_TRUE(grandes.empty()) << plano(comando);
    }
    // The boxes are found by their number.
    EXPECT_NE(plano(sql::kLoteEntrada).find("USING INDEX KORVA_PCP.IX_LOTE_ENTRADA_CAIXA"),
              std::string::npos);
    EXPECT_NE(plano(sql::kLoteEntrada).find("USING INDEX KORVA_PCP.IX_LOTE_ENTRADA_EST_CAIXA"),
              std::string::npos);
    EXPECT_NE(plano(sql::kOperacoes).find("USING INDEX KORVA_PCP.IX_LOTE_ENTRADA_CAIXA"), std::string::npos);
}

TEST_F(Planos, AScanOfALargeTableIsCaught) {
    // The check itself: a statement without a usable index is reported.
    const std::vector<std::string> grandes =
        varredurasGrandes("SELECT l.numero_caixa FROM korva_pcp.lote_entrada l WHERE l.peso > 10");
    ASSERT_EQ(grandes.size(), 1u);
    EXPECT_NE(grandes.front().find("KORVA_PCP.LOTE_ENTRADA"), std::string::npos);
}

}  // namespace
}  // namespace korva::labels
