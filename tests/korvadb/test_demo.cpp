// The demo set: the documented barcodes decode and find their boxes, every kind of operation has
// its box, and the data keep the plant's rules.
#include <fstream>
#include <sstream>
#include <map>
#include <regex>

#include "coherence.h"
#include "fixture.h"
#include "korva/peripherals/rotinas.h"
#include "korva/korvadb/demo.h"

namespace korvadb_test {
namespace {

using korva::engine::Connection;
using korva::engine::Value;
using Rows = std::vector<std::vector<std::string>>;

// One row of the document's barcode table: the read, the company it is decoded under, and what
// decoding must give.
struct DocumentedBarcode {
    std::string barcode;
    int company = 1;
    std::string outcome;  // the box number, "not found" or "invalid"
};

// One row of the document's table of operation kinds: the kind number and the box that shows it.
struct DocumentedKind {
    int kind = 0;
    std::string box;
};

// Splits a Markdown table row on " |", starting past the leading bar and trimming leading spaces;
// for "| `123` | 1 | `1000` |" it gives "`123`", "1" and "`1000`", and the final bar ends the loop
// because from reaches the line's end.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> result;
    std::size_t from = 1;
    while (from < line.size()) {
        const std::size_t bar = line.find(" |", from);
        if (bar == std::string::npos) {
            break;
        }
        std::string cell = line.substr(from, bar - from);
        cell.erase(0, cell.find_first_not_of(' '));
        result.push_back(cell);
        from = bar + 2;
    }
    return result;
}

// Takes the text of a backtick span at the start of a cell, so "`1000` (reprint)" gives "1000"; a
// cell that does not start with one, such as "not found", comes back whole.
std::string unquoted(const std::string& cell) {
    static const std::regex code("^`([^`]*)`");
    std::smatch match;
    return std::regex_search(cell, match, code) ? match[1].str() : cell;
}

// The two tables of DEMO_BARCODES.md, read as the README quotes them.
void readDocument(std::vector<DocumentedBarcode>& barcodes, std::vector<DocumentedKind>& kinds) {
    // The path is a compile-time macro; a missing file records a failure and leaves both tables
    // empty.
    std::ifstream file(KORVADB_DEMO_BARCODES);
    EXPECT_TRUE(file.good()) << KORVADB_DEMO_BARCODES;
    std::string line, section;
    while (std::getline(file, line)) {
        // Each "## " heading names the section that the following table rows belong to.
        if (line.rfind("## ", 0) == 0) {
            section = line.substr(3);
        } else if (line.rfind("| `", 0) == 0 && section == "Barcodes") {
            const auto c = cells(line);
            // Barcode rows are told apart by a backtick right after the bar; at() throws if a row
            // has fewer than three cells, and stoi throws if the company cell is not a number.
            barcodes.push_back({unquoted(c.at(0)), std::stoi(c.at(1)), unquoted(c.at(2))});
        } else if (line.rfind("| ", 0) == 0 && section == "A box for each kind of operation" &&
                   std::isdigit(static_cast<unsigned char>(line[2]))) {
            // The digit test skips the header and separator rows of the kinds table; the box comes
            // from the third column, and the second is not read.
            const auto c = cells(line);
            kinds.push_back({std::stoi(c.at(0)), unquoted(c.at(2))});
        }
    }
}

class DemoTest : public ::testing::Test {
protected:
    // The database is created and loaded once for the whole suite through an owner connection that
    // is released when this function returns; each test then works on that same file.
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        file_ = folder_->file("demo.db");
        auto owner = korva::korvadb::create(file_, testCredentials());
        korva::korvadb::loadDemoData(*owner);
    }
    static void TearDownTestSuite() {
        // Deleting the folder removes the database file with it, so nothing is left once the suite
        // ends.
        delete folder_;
        folder_ = nullptr;
    }
    // Every test gets a fresh session with the role enabled, so a company set with SET_EMPRESA in
    // one test does not carry over to the next.
    void SetUp() override { connection_ = loginWithRole(file_); }

    static TempFolder* folder_;
    static std::string file_;
    std::shared_ptr<Connection> connection_;
};

TempFolder* DemoTest::folder_ = nullptr;
std::string DemoTest::file_;

// The first row's value of a layout field, 0 without a row or a value.
int64_t layoutField(Connection& connection, const std::string& field, int64_t key, const char* column) {
    // Joins the layout items to the layout whose campo_chave is the read's length; decode lets an
    // empty field match every item, but the callers here always pass a field name.
    auto cursor = connection.query(
        "SELECT /*PRG# 6312*/ i.* FROM korva_pcp.item_parametro_codigo_barras i, "
        "korva_pcp.parametro_codigo_barras p "
        "WHERE i.id_parametro_codigo_barras = p.id_parametro_codigo_barras AND p.campo_chave = :campo_chave "
        "AND i.coluna_relacionada = decode(:coluna_relacionada, '', i.coluna_relacionada, "
        ":coluna_relacionada)",
        {{"campo_chave", key}, {"coluna_relacionada", field}});
    // Only the first matching row is used; a length with no layout gives 0.
    if (!cursor->next()) {
        return 0;
    }
    for (std::size_t i = 0; i < cursor->columns().size(); ++i) {
        // The column is matched by its exact name as the query reports it; the value is truncated
        // to a whole number.
        if (cursor->columns()[i].name == column) {
            return static_cast<int64_t>(cursor->value(i).toDouble());
        }
    }
    ADD_FAILURE() << "no column " << column;
    return 0;
}

// Decodes a read as the label screen does: the box number, or "invalid".
std::string decode(Connection& connection, const std::string& read) {
    // Counts characters rather than bytes by skipping UTF-8 continuation bytes, so "Ú" counts
    // once; that count is the layout key.
    std::size_t length = 0;  // characters
    for (unsigned char c : read) {
        length += (c & 0xC0) != 0x80;
    }
    const auto key = static_cast<int64_t>(length);
    int64_t digits = layoutField(connection, "NUMERO_CAIXA", key, "QTD_DIGITOS");
    const int64_t position = layoutField(connection, "NUMERO_CAIXA", key, "POSICAO");
    const int64_t factory = layoutField(connection, "CODIGO_FABRICA", key, "QTD_DIGITOS");
    // The company comes from the session, which the caller sets before decoding, so the same read
    // can decode differently per company.
    const Value company = scalar(connection, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual");
    auto flag = connection.query(
        "select /*PRG# 6626*/ imprime_empresa from korva_pcp.parametro_numero_etiqueta "
        " where codigo_empresa = :codigo_empresa ",
        {{"codigo_empresa", company}});
    // Only the company's first parameter row is checked; when it says 1, the factory code's digits
    // widen the box number.
    if (flag->next() && flag->value(0).toDouble() == 1) {
        digits += factory;
    }
    // A position of 0, such as one from a missing layout, is treated as 1; positions are 1-based,
    // while substr works in bytes.
    const std::size_t start = static_cast<std::size_t>(std::max<int64_t>(position, 1)) - 1;
    // Example: position 5 and 10 digits plus a 2-digit factory code takes 12 bytes from index 4,
    // and a read shorter than 16 bytes yields fewer than 12, which the next check turns into
    // "invalid".
    const std::string number = start >= read.size() || digits <= 0
                                   ? std::string()
                                   : read.substr(start, static_cast<std::size_t>(digits));
    // With no layout, digits is 0 and the empty number matches the length check, so an empty
    // string comes back rather than "invalid".
    return static_cast<int64_t>(number.size()) == std::max<int64_t>(digits, 0) ? number : "invalid";
}

// How many rows the box query gives for a number: current and reversed boxes with their product,
// material and warehouse.
int boxRows(Connection& connection, const std::string& number) {
    // The same joins and box filter serve both halves of the union; the inner joins mean a box
    // without its product, material or warehouse is not counted.
    const char* branch =
        " l, korva_ven.produto p, korva_mat.material m, korva_mat.almoxarifado alm "
        "WHERE l.numero_caixa = :numero_caixa AND l.sequencial_produto = p.sequencial_produto "
        "AND p.codigo_material = m.codigo_material AND l.codigo_almoxarifado = alm.codigo_almoxarifado";
    // UNION ALL keeps both rows when a number is in both the current and the reversed box tables,
    // so such a number counts 2.
    return static_cast<int>(
        scalar(connection,
               std::string("SELECT COUNT(*) FROM (SELECT l.id_lote_entrada FROM korva_pcp.lote_entrada") +
                   branch + " UNION ALL SELECT l.id_lote_entrada FROM korva_pcp.lote_entrada_estorno" +
                   branch + ")",
               {{"numero_caixa", number}})
            .toDouble());
}

TEST_F(DemoTest, EveryDocumentedBarcodeDecodesToItsBox) {
    std::vector<DocumentedBarcode> barcodes;
    std::vector<DocumentedKind> kinds;
    readDocument(barcodes, kinds);
    ASSERT_FALSE(barcodes.empty());
    for (const DocumentedBarcode& b : barcodes) {
        SCOPED_TRACE(b.barcode + " in company " + std::to_string(b.company));
        // The company is set before each decode because both the company flag and the label
        // parameters are looked up by the session's company.
        connection_->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", b.company}});
        const std::string number = decode(*connection_, b.barcode);
        if (b.outcome == "invalid") {
            EXPECT_EQ(number, "invalid");
        } else if (b.outcome == "not found") {
            EXPECT_NE(number, "invalid");
            EXPECT_EQ(boxRows(*connection_, number), 0) << "decoded to " << number;
        } else {
            EXPECT_EQ(number, b.outcome);
            EXPECT_GE(boxRows(*connection_, number), 1);
        }
    }
}

// The sources and conditions of each kind of operation of the box history, the outer joins taken
// as inner so that every line the screen shows has its data.
const std::map<int, std::string> kKindSources = {
    {1,
     "FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
     "KORVA_MAT.ALMOXARIFADO A, "
     "KORVA_PCP.MOTIVO_ESTORNO_PRODUCAO ME, KORVA_PCP.TABELA_PCP T WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
     "AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO AND L.ID_MOTIVO_ESTORNO = ME.ID_MOTIVO_ESTORNO "
     "AND L.ID_TABELA_PCP = T.ID_TABELA_PCP AND L.ID_RECEPCAO_PRODUTO IS NULL AND "
     "L.ID_BOLETIM_OCORRENCIA_DEV IS NULL"},
    {2,
     "FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
     "KORVA_MAT.ALMOXARIFADO A, "
     "KORVA_VEN.BOLETIM_OCORRENCIA_DEV BO, KORVA_FIN.CLIENTE C WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
     "AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO AND L.ID_BOLETIM_OCORRENCIA_DEV IS NOT NULL "
     "AND L.ID_BOLETIM_OCORRENCIA_DEV = BO.ID_BOLETIM_OCORRENCIA_DEV AND BO.CODIGO_CLIENTE = "
     "C.CODIGO_CLIENTE"},
    {3,
     "FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
     "KORVA_MAT.ALMOXARIFADO A, "
     "KORVA_VEN.RECEPCAO_PRODUTO RP, KORVA_MAT.FORNECEDOR F WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
     "AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO AND L.ID_RECEPCAO_PRODUTO IS NOT NULL "
     "AND L.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO AND RP.ID_ENTIDADE = F.ID_ENTIDADE"},
    {4,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA H, KORVA_PCP.SETOR_INDUSTRIA S, "
     "KORVA_PCP.MOTIVO_BLOQUEIO MO WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.ID_LOTE_ENTRADA = "
     "H.ID_LOTE_ENTRADA "
     "AND H.ID_SETOR_INDUSTRIA = S.ID_SETOR_INDUSTRIA AND H.ID_MOTIVO_BLOQUEIO = MO.ID_MOTIVO_BLOQUEIO"},
    {5,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
     "KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, "
     "KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT, KORVA_MAT.FORNECEDOR FORN, "
     "KORVA_MAT.NOTA_ENTRADA NE, "
     "KORVA_MAT.CATEGORIA_NOTA_ENTRADA CNE WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
     "AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO AND IR.ID_RECEPCAO_PRODUTO = "
     "R.ID_RECEPCAO_PRODUTO "
     "AND R.ID_ENTIDADE = ENT.ID_ENTIDADE AND ENT.ID_ENTIDADE = FORN.ID_ENTIDADE AND R.NUMERO_NOTA_ENTRADA = "
     "NE.NOTA_ENTRADA AND R.SERIE = NE.SERIE AND NE.CODIGO_FORNECEDOR = FORN.CODIGO_FORNECEDOR "
     "AND NE.SEQUENCIAL_CATEGORIA_ENTRADA = CNE.SEQUENCIAL_CATEGORIA_ENTRADA"},
    {6,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
     "KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, "
     "KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
     "AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO AND IR.ID_RECEPCAO_PRODUTO = "
     "R.ID_RECEPCAO_PRODUTO "
     "AND R.ID_ENTIDADE = ENT.ID_ENTIDADE AND R.SEQUENCIAL_NOTA_SAIDA IS NULL AND NOT EXISTS (SELECT 1 FROM "
     "korva_mat.nota_entrada ne, korva_mat.fornecedor f WHERE ne.codigo_fornecedor = f.codigo_fornecedor "
     "AND f.id_entidade = r.id_entidade AND ne.nota_entrada = r.numero_nota_entrada AND ne.serie = r.serie)"},
    {7,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
     "KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, "
     "KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT, KORVA_MAT.NOTA_SAIDA NS, "
     "KORVA_VEN.CATEGORIA_PEDIDO CP, "
     "KORVA_FIN.CLIENTE CL WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
     "AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO AND IR.ID_RECEPCAO_PRODUTO = "
     "R.ID_RECEPCAO_PRODUTO "
     "AND R.ID_ENTIDADE = ENT.ID_ENTIDADE AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA "
     "AND NS.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO AND NS.CODIGO_CLIENTE = "
     "CL.CODIGO_CLIENTE "
     "AND NS.DATA_CANCELAMENTO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM korva_mat.nota_entrada ne, "
     "korva_mat.fornecedor f WHERE ne.codigo_fornecedor = f.codigo_fornecedor AND f.id_entidade = "
     "r.id_entidade "
     "AND ne.nota_entrada = r.numero_nota_entrada AND ne.serie = r.serie)"},
    {8,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_VEN.ITEM_PEDIDO_LOTE "
     "ITL, "
     "KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE, KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_FIN.CLIENTE CL "
     "WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO "
     "AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND L.ID_ITEM_PEDIDO_LOTE = ITL.ID_ITEM_PEDIDO_LOTE "
     "AND ITL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO AND IP.SEQUENCIAL_PEDIDO = "
     "PE.SEQUENCIAL_PEDIDO "
     "AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO AND PE.CODIGO_CLIENTE = "
     "CL.CODIGO_CLIENTE"},
    {9,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_VEN.ITEM_PEDIDO_LOTE "
     "ITL, "
     "KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE, KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_MAT.NOTA_SAIDA NS, "
     "KORVA_FIN.CLIENTE CL, KORVA_NFE.NOTA_FISCAL NFE WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
     "AND L.ID_ITEM_PEDIDO_LOTE = ITL.ID_ITEM_PEDIDO_LOTE AND ITL.SEQUENCIAL_ITEM_PEDIDO = "
     "IP.SEQUENCIAL_ITEM_PEDIDO "
     "AND IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = "
     "CP.SEQUENCIAL_CATEGORIA_PEDIDO AND PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
     "AND NS.CODIGO_CLIENTE = CL.CODIGO_CLIENTE AND NFE.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"},
    {10,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
     "KORVA_VEN.ITEM_LOTE_DEVOLUCAO ILD, "
     "KORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BOI, KORVA_VEN.BOLETIM_OCORRENCIA_DEV BO, KORVA_MAT.NOTA_ENTRADA "
     "NE, "
     "KORVA_MAT.CATEGORIA_NOTA_ENTRADA CNE, KORVA_FIN.CLIENTE CL WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
     "AND L.ID_ITEM_LOTE_DEVOLUCAO = ILD.ID_ITEM_LOTE_DEVOLUCAO AND ILD.ID_BOLETIM_OCORRENCIA_DEV_ITEM = "
     "BOI.ID_BOLETIM_OCORRENCIA_DEV_ITEM AND BOI.ID_BOLETIM_OCORRENCIA_DEV = BO.ID_BOLETIM_OCORRENCIA_DEV "
     "AND BO.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA AND NE.SEQUENCIAL_CATEGORIA_ENTRADA = "
     "CNE.SEQUENCIAL_CATEGORIA_ENTRADA AND NE.CODIGO_CLIENTE = CL.CODIGO_CLIENTE"},
    {11,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
     "KORVA_VEN.REQUISICAO_PRODUTO_ITEM RPI, "
     "KORVA_VEN.REQUISICAO_PRODUTO RP WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
     "AND L.ID_REQUISICAO_PRODUTO_ITEM = RPI.ID_REQUISICAO_PRODUTO_ITEM AND RPI.ID_REQUISICAO_PRODUTO = "
     "RP.ID_REQUISICAO_PRODUTO"},
    {12,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, "
     "KORVA_PCP.INVENTARIO_CANCELADAS IC, "
     "KORVA_PCP.INVENTARIO_PRODUTO IPDT, KORVA_PCP.INVENTARIO I, KORVA_MAT.ALMOXARIFADO ALM "
     "WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO "
     "AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND L.ID_LOTE_ENTRADA = IC.ID_LOTE_ENTRADA "
     "AND IC.ID_INVENTARIO_PRODUTO = IPDT.ID_INVENTARIO_PRODUTO AND IPDT.ID_INVENTARIO = I.ID_INVENTARIO "
     "AND I.CODIGO_ALMOXARIFADO = ALM.CODIGO_ALMOXARIFADO"},
    {13,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_MAT.ALMOXARIFADO ALM "
     "WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO "
     "AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND L.CODIGO_ALMOXARIFADO = ALM.CODIGO_ALMOXARIFADO "
     "AND L.CANCELADO = 1 AND NOT EXISTS (SELECT 1 FROM KORVA_PCP.INVENTARIO_CANCELADAS IC WHERE "
     "IC.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA) AND NOT EXISTS (SELECT 1 FROM KORVA_PEC.PESAGEM_DESOSSA PD, "
     "KORVA_PCP.ORDEM_PRODUCAO OP WHERE PD.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA AND OP.ID_ORDEM_PRODUCAO = "
     "PD.ID_ORDEM_PRODUCAO)"},
    {14,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_VEN.ITEM_PEDIDO_LOTE "
     "ITL, "
     "KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE, KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_MAT.NOTA_SAIDA NS, "
     "KORVA_FIN.CLIENTE CL WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.SEQUENCIAL_PRODUTO = "
     "P.SEQUENCIAL_PRODUTO "
     "AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND L.ITEM_PEDIDO_LOTE_ARMAZENAGEM = ITL.ID_ITEM_PEDIDO_LOTE "
     "AND ITL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO AND IP.SEQUENCIAL_PEDIDO = "
     "PE.SEQUENCIAL_PEDIDO "
     "AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO AND PE.SEQUENCIAL_PEDIDO = "
     "NS.SEQUENCIAL_PEDIDO AND NS.CODIGO_CLIENTE = CL.CODIGO_CLIENTE AND L.ITEM_PEDIDO_LOTE_ARMAZENAGEM IS "
     "NOT NULL "
     "AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL AND L.CANCELADO = 0"},
    {15,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_PEC.PESAGEM_DESOSSA "
     "PD, "
     "KORVA_PCP.ORDEM_PRODUCAO OP, KORVA_PCP.TABELA_PCP TP, KORVA_PCP.LINHA_PRODUCAO LPC "
     "WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO "
     "AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND L.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA "
     "AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO AND OP.ID_TABELA_PCP = TP.ID_TABELA_PCP "
     "AND TP.ID_LINHA_PRODUCAO = LPC.ID_LINHA_PRODUCAO"},
    {16,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS H, "
     "KORVA_PEC.MOTIVO_DESCLASSIFICACAO M "
     "WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND H.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA "
     "AND M.SIGLA = H.MOTIVO_DESCLASSIFICACAO"},
    {17,
     "FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.TABELA_PCP TP, KORVA_PCP.LINHA_PRODUCAO LPC "
     "WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.id_item_recepcao_produto IS NULL "
     "AND L.id_item_lote_devolucao IS NULL AND L.ID_TABELA_PCP = TP.ID_TABELA_PCP "
     "AND TP.ID_LINHA_PRODUCAO = LPC.ID_LINHA_PRODUCAO"},
    {18,
     "FROM KORVA_PCP.LOTE_ENTRADA LE, KORVA_PCP.TRANSFORMACAO_PRODUTO_ITEM TPI, "
     "KORVA_PCP.TRANSFORMACAO_PRODUTO TP, "
     "KORVA_VEN.PRODUTO P, KORVA_MAT.ALMOXARIFADO AL WHERE LE.NUMERO_CAIXA = :NUMERO_CAIXA "
     "AND LE.ID_LOTE_ENTRADA = TPI.ID_LOTE_ENTRADA AND TPI.ID_TRANSFORMACAO_PRODUTO = "
     "TP.ID_TRANSFORMACAO_PRODUTO "
     "AND P.SEQUENCIAL_PRODUTO = TP.PRODUTO_ORIGEM AND AL.CODIGO_ALMOXARIFADO = TP.ALMOXARIFADO_DESTINO"},
};

TEST_F(DemoTest, EachKindOfOperationHasItsDocumentedBox) {
    std::vector<DocumentedBarcode> barcodes;
    std::vector<DocumentedKind> kinds;
    readDocument(barcodes, kinds);
    // Should the document list a kind twice, the later row's box wins.
    std::map<int, std::string> boxOfKind;
    for (const DocumentedKind& k : kinds) {
        boxOfKind[k.kind] = k.box;
    }
    for (const auto& [kind, sources] : kKindSources) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // ASSERT inside the loop ends the whole test at the first kind the document leaves out, so
        // the boxOfKind lookups below never insert empty keys.
        ASSERT_TRUE(boxOfKind.count(kind)) << "DEMO_BARCODES.md names no box for it";
        // Each source is a FROM and WHERE clause, so prefixing "SELECT COUNT(*)" counts the rows
        // of that kind for the documented box.
        EXPECT_GE(scalar(*connection_, "SELECT COUNT(*) " + sources, {{"NUMERO_CAIXA", boxOfKind[kind]}})
                      .toDouble(),
                  1.0)
            << boxOfKind[kind];
    }
    // The quarter anomalies: seven reasons on one box, one more than the screen lists.
    EXPECT_EQ(
        scalar(*connection_, "SELECT COUNT(*) " + kKindSources.at(16), {{"NUMERO_CAIXA", boxOfKind[16]}})
            .toDouble(),
        7.0);
    // Both a block and a release.
    EXPECT_EQ(rows(*connection_, "SELECT DISTINCT H.BLOQUEADO " + kKindSources.at(4) + " ORDER BY 1",
                   {{"NUMERO_CAIXA", "1000000018"}}),
              (Rows{{"0"}, {"1"}}));
}

TEST_F(DemoTest, TheDataKeepThePlantsRules) {
    // Each rule's violations statement is a count query, and any nonzero count names the rule in
    // the trace.
    for (const CoherenceRule& rule : kCoherenceRules) {
        SCOPED_TRACE(rule.rule);
        EXPECT_EQ(scalar(*connection_, rule.violations).toDouble(), 0.0);
    }
}

TEST_F(DemoTest, ANumberAmongBothBoxTablesGivesTwoRowsTheReprintFirst) {
    // The number is in both box tables; the ordering query below must then put the current box,
    // labelled ATUAL, ahead of the reversed one.
    EXPECT_EQ(boxRows(*connection_, "1000000021"), 2);
    EXPECT_EQ(
        rows(
            *connection_,
            "SELECT ORIGEM FROM (SELECT 'ATUAL' ORIGEM, to_char(l.data_etiqueta, 'DD/MM/YYYY HH24:MI:SS') "
            "DATA_ETIQUETA FROM korva_pcp.lote_entrada l WHERE l.numero_caixa = :n UNION ALL "
            "SELECT 'ESTORNADA', to_char(l.data_etiqueta, 'DD/MM/YYYY HH24:MI:SS') FROM "
            "korva_pcp.lote_entrada_estorno l WHERE l.numero_caixa = :n) TMP ORDER BY TMP.DATA_ETIQUETA DESC",
            {{"n", "1000000021"}}),
        (Rows{{"ATUAL"}, {"ESTORNADA"}}));
}

TEST_F(DemoTest, ReceivedQuartersTraceToTheirReceptions) {
    // Dates in the demo data are relative to the server's day, so the expected values are computed
    // from it rather than fixed.
    const double today = serverToday(*connection_);
    // A production day on which nothing was printed: only the receptions of the quarters count.
    const Rows partA = rows(*connection_, screenStatement("lote_entrada_detalhe.sql"),
                            {{"id_lote_entrada", 10001}, {"data_abate", korva::engine::Date{today - 1000}}});
    // formatIsoDate turns the day numbers into the text that toText gives for dates, so each row's
    // first column compares as a string.
    EXPECT_EQ(partA, (Rows{{korva::engine::formatIsoDate(today - 9), "8801",
                            "1001 - FRIGORÍFICO BOA CARNE LTDA - SIF: 1234", "160.7"},
                           {korva::engine::formatIsoDate(today - 8), "8802",
                            "1002 - DISTRIBUIDORA DE CARNES PANTANAL LTDA", "62.1"}}));
}

TEST_F(DemoTest, TheAddressHistoryShowsEachRecordsChamberAndAddress) {
    Rows history = rows(*connection_, screenStatement("enderecamento.sql"), {{"id_lote_entrada", 10001}});
    for (auto& row : history) {
        row.erase(row.begin(), row.begin() + 2);  // the entry and exit dates
    }
    EXPECT_EQ(history, (Rows{{"TÚNEL DE CONGELAMENTO 01", "TUN01-TRILHO-01", "CAMARA.JOSE"},
                             {"CÂMARA 02 - CONGELADOS", "C02-RA-P01-N2", "CAMARA.JOSE"},
                             {"CÂMARA 02 - CONGELADOS", "C02-RA-P02-N1", "CAMARA.RITA"}}));
    // Box 10027 has no address records, so the address history for it is empty.
    EXPECT_EQ(scalar(*connection_,
                     "SELECT COUNT(*) FROM korva_pcp.enderecamento_caixa WHERE id_lote_entrada = 10027")
                  .toDouble(),
              0.0);
}

TEST_F(DemoTest, TerminalsHaveTheirPeripheralSettings) {
    // The loader's own statement, narrowed to the columns that tell the terminals apart.
    const std::string sql = "SELECT TIPO_LEITOR, NOME_MODELO_BALANCA, ROTINA, ID_PARAMETRO_BALANCA_ITEM FROM (" +
                            korva::peripherals::ComandoParametrizacaoPeriferico(0) + ")";
    const struct {
        const char* terminal;
        int company;
        Rows expected;
    } cases[] = {
        {"TERMINAL01", 1, {{"S", "", "G", ""}}},
        {"TERMINAL02", 1, {{"", "", "G", ""}}},
        {"BALANCA01", 1, {{"S", "Indicador BR-3000", "t", "31"}}},
        {"TERMINAL01", 2, {{"S", "", "G", ""}}},
        {"BALANCA01", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.terminal) + " of company " + std::to_string(c.company));
        // ITEM_BALANCA is bound as 0 in every case; only the terminal name and the company change.
        EXPECT_EQ(rows(*connection_, sql,
                       {{"NOME_ESTACAO", c.terminal}, {"CODIGO_EMPRESA", c.company}, {"ITEM_BALANCA", 0}}),
                  c.expected);
    }
}

TEST_F(DemoTest, TheCompaniesAndTheirDatesLookCurrent) {
    EXPECT_EQ(
        scalar(*connection_, "select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa",
               {{"empresa", 1.0}}),
        Value("Frigorífico São João Ltda."));
    const double today = serverToday(*connection_);
    const double newest =
        scalar(*connection_, "SELECT MAX(DATA_ETIQUETA) FROM KORVA_PCP.LOTE_ENTRADA").toDouble();
    // The newest label must be from the last two days and the oldest from the last thirty, which
    // holds only if the loader stamps its data relative to the day it runs.
    EXPECT_GT(newest, today - 2);
    const double oldest =
        scalar(*connection_, "SELECT MIN(DATA_ETIQUETA) FROM KORVA_PCP.LOTE_ENTRADA").toDouble();
    EXPECT_GT(oldest, today - 30);
}

TEST_F(DemoTest, LoadingTwiceIsRefused) {
    // A second owner connection is opened on the same file while the test's role session is still
    // open.
    auto owner = korva::korvadb::openAsOwner(file_);
    // Both an owner connection and a role session must be refused with std::invalid_argument,
    // since the data are already loaded.
    EXPECT_THROW(korva::korvadb::loadDemoData(*owner), std::invalid_argument);
    EXPECT_THROW(korva::korvadb::loadDemoData(*connection_), std::invalid_argument);
}

}  // namespace
}  // namespace korvadb_test
