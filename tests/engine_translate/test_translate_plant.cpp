// The statements the screens write, as they write them: the peripheral loader's statement, the
// box query, a history query of the same shape as the screen's, and the smaller statements of
// the lookups and the session, all run on SQLite against rows with known answers.
#include <gtest/gtest.h>

#include <chrono>

#include "translate_fixture.h"

namespace korva::engine::testing {
namespace {

// Runs full-size statements through translateStatement and then on the fixture SQLite database,
// checking result names and types, bind order, tables read and exact rows. The peripheral test
// builds its own catalog and database. PlantQueryTest seeds one shared catalog and database per
// suite for the box, history, address, smaller-statement and timing tests. named keys a result row
// by Translation column names, and upperAscii upper-cases bind names to match the translation's
// parameter names.
std::string upperAscii(std::string s) {
    for (char& c : s) {
        // Only ASCII letters change; the bytes of accented letters pass through as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// One line per table, written as "SCHEMA.TABLE: column type, ...". The seed INSERTs of the
// peripheral test name their columns, so the order here does not matter to them.
constexpr const char* kPeripheralTables = R"(
KORVA_PCP.PARAMETRO_BALANCA: ARMAZENA_BUFFER N, ATIVA_LEITOR_2 N, BALANCA T, BITS_DADOS N, BITS_DADOS_LEITOR N, BITS_DADOS_LEITOR_2 N, BITS_DADOS_LEITOR_PH N, BITS_PARADA N, BITS_PARADA_LEITOR N, BITS_PARADA_LEITOR_2 N, BITS_PARADA_LEITOR_PH N, BITS_SEGUNDOS N, BITS_SEGUNDOS_LEITOR N, BITS_SEGUNDOS_LEITOR_2 N, BITS_SEGUNDOS_LEITOR_PH N, CARACTER_ESTAB T, CARACTER_ZERADA T, CODIGO_EMPRESA N, CONTROLE_FLUXO T, CONTROLE_FLUXO_LEITOR T, CONTROLE_FLUXO_LEITOR_2 T, CONTROLE_FLUXO_LEITOR_PH T, ENVIAR_FEEDBACK_LEITOR_SERIAL N, ENV_FEEDBACK_LEITOR_SERIAL_2 N, EQUIP_CLAS_BITS_DADOS N, EQUIP_CLAS_BITS_PARADA N, EQUIP_CLAS_BITS_SEGUNDOS N, EQUIP_CLAS_CARC_FIM_STR T, EQUIP_CLAS_CARC_INI_STR T, EQUIP_CLAS_CONFIRMACAO_AUTO N, EQUIP_CLAS_CONTROLE_FLUXO T, EQUIP_CLAS_INICIO_LOMBO N, EQUIP_CLAS_INICIO_PCM N, EQUIP_CLAS_INICIO_TOUCINHO N, EQUIP_CLAS_PARIDADE T, EQUIP_CLAS_PORTA T, EQUIP_CLAS_TAMANHO_LOMBO N, EQUIP_CLAS_TAMANHO_PCM N, EQUIP_CLAS_TAMANHO_TOUCINHO N, ESTACAO T, FIM_STRING N, ID_PARAMETRO_BALANCA N, INICIO_STRING N, INTERVALO_PESO N, MASCARA_STRING_PESO T, NUMERO_DECIMAIS N, NUMERO_DECIMAIS_MEDICAO_PH N, PARIDADE T, PARIDADE_LEITOR T, PARIDADE_LEITOR_2 T, PARIDADE_LEITOR_PH T, PORTA T, PORTA_IMPRESSORA_1 T, PORTA_IMPRESSORA_2 T, PORTA_LEITOR T, PORTA_LEITOR_2 T, PORTA_LEITOR_PH T, POSICAO_INICIO_MEDICAO_PH N, POSICOES_ESTAB N, POSICOES_PESO N, QUANTIDADE_VERIFICACAO_PESO N, SLEEP N, STRING_FIM_LEITOR T, STRING_FIM_LEITOR_2 T, STRING_FIM_LEITOR_PH T, STRING_INICIO_LEITOR T, STRING_INICIO_LEITOR_2 T, STRING_INICIO_LEITOR_PH T, TAMANHO_MEDICAO_PH N, TAMANHO_STRING N, TERMINAL_DIF N, TERMINAL_SEM_PORTA_SERIAL N, TIPO_LEITOR T, TIPO_LEITOR_2 T, TIPO_LEITOR_PH T, TROCAR_PROD_BALANCA_ZERADA N, USA_SPOOL_IMPRESSAO_ETIQUETA N, UTILIZA_ESTABILIZACAO_BALANCA N, UTILIZA_ESTABILIZACAO_BALANCAO N, UTILIZA_LEITOR_PH N, UTILIZA_RFID N, VARIACAO_VERIFICACAO_PESO N
KORVA_PCP.PARAMETRO_BALANCA_ITEM: ARMAZENA_BUFFER N, BITS_DADOS N, BITS_PARADA N, BITS_SEGUNDOS N, CARACTER_ESTAB T, CARACTER_ZERADA T, COMANDO_LEITURA_BALANCA N, COMUNICACAO T, CONTROLE_FLUXO T, DETECTAR_PORTA_SERIAL N, FIM_STRING N, FORMA_ENVIO_PESO N, ID_BALANCA N, ID_PARAMETRO_BALANCA N, ID_PARAMETRO_BALANCA_ITEM N, INICIO_STRING N, INTERVALO_PESO N, IP T, IP_PORTA N, MASCARA_STRING_PESO T, NUMERO_DECIMAIS N, PADRAO N, PARIDADE T, PORTA T, POSICAO_INICIO_SEQ_PESAGEM N, POSICOES_ESTAB N, POSICOES_PESO N, PROTOCOLO_CAPTURA_PESO N, QUANTIDADE_VERIFICACAO_PESO N, SLEEP N, TAMANHO_BUFFER N, TAMANHO_SEQ_PESAGEM N, TAMANHO_STRING N, UTILIZA_ESTABILIZACAO_BALANCA N, VARIACAO_VERIFICACAO_PESO N
KORVA_PCP.BALANCA: FORMA_ENVIO_PESO N, ID_BALANCA N, NOME_MODELO_BALANCA T, POSICAO_INICIO_SEQ_PESAGEM N, ROTINA T, TAMANHO_SEQ_PESAGEM N
)";

// P drives the join; PBI hangs off P, and B hangs off PBI. Because of this chain of two outer
// joins, P's row survives when it has no item or the item has no model. Each NVL takes the item's
// value first and falls back to P (or to B), so the expected rows mix values from both tables. The
// text stops after the company condition, and the test appends one of two endings.
constexpr const char* kPeripheralSelect =
    "SELECT /*ROTINASBALANCA*/\n"
    "       NVL(PBI.ARMAZENA_BUFFER, P.ARMAZENA_BUFFER) ARMAZENA_BUFFER,\n"
    "       NVL(PBI.BITS_DADOS, P.BITS_DADOS) BITS_DADOS,\n"
    "       NVL(PBI.BITS_PARADA, P.BITS_PARADA) BITS_PARADA,\n"
    "       NVL(PBI.BITS_SEGUNDOS, P.BITS_SEGUNDOS) BITS_SEGUNDOS,\n"
    "       NVL(PBI.CARACTER_ESTAB, P.CARACTER_ESTAB) CARACTER_ESTAB,\n"
    "       NVL(PBI.CARACTER_ZERADA, P.CARACTER_ZERADA) CARACTER_ZERADA,\n"
    "       NVL(PBI.CONTROLE_FLUXO, P.CONTROLE_FLUXO) CONTROLE_FLUXO,\n"
    "       NVL(PBI.FIM_STRING, P.FIM_STRING) FIM_STRING,\n"
    "       NVL(PBI.INICIO_STRING, P.INICIO_STRING) INICIO_STRING,\n"
    "       NVL(PBI.INTERVALO_PESO, P.INTERVALO_PESO) INTERVALO_PESO,\n"
    "       NVL(PBI.MASCARA_STRING_PESO, P.MASCARA_STRING_PESO) MASCARA_STRING_PESO,\n"
    "       NVL(PBI.NUMERO_DECIMAIS, P.NUMERO_DECIMAIS) NUMERO_DECIMAIS,\n"
    "       NVL(PBI.PARIDADE, P.PARIDADE) PARIDADE,\n"
    "       NVL(PBI.PORTA, P.PORTA) PORTA,\n"
    "       NVL(PBI.POSICOES_ESTAB, P.POSICOES_ESTAB) POSICOES_ESTAB,\n"
    "       NVL(PBI.POSICOES_PESO, P.POSICOES_PESO) POSICOES_PESO,\n"
    "       NVL(PBI.QUANTIDADE_VERIFICACAO_PESO, P.QUANTIDADE_VERIFICACAO_PESO) QUANTIDADE_VERIFICACAO_PESO,\n"
    "       NVL(PBI.SLEEP, P.SLEEP) SLEEP,\n"
    "       NVL(PBI.TAMANHO_STRING, P.TAMANHO_STRING) TAMANHO_STRING,\n"
    "       NVL(PBI.UTILIZA_ESTABILIZACAO_BALANCA, P.UTILIZA_ESTABILIZACAO_BALANCA) UTILIZA_ESTABILIZACAO_BALANCA,\n"
    "       NVL(PBI.VARIACAO_VERIFICACAO_PESO, P.VARIACAO_VERIFICACAO_PESO) VARIACAO_VERIFICACAO_PESO,\n"
    "       NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA,\n"
    "       NVL(B.ROTINA, 'G') ROTINA,\n"
    "       P.UTILIZA_ESTABILIZACAO_BALANCAO UTILIZA_ESTABILIZACAO_BALANCAO,\n"
    "       P.PORTA_LEITOR PORTA_LEITOR,\n"
    "       P.TIPO_LEITOR TIPO_LEITOR,\n"
    "       P.STRING_INICIO_LEITOR STRING_INICIO_LEITOR,\n"
    "       P.STRING_FIM_LEITOR STRING_FIM_LEITOR,\n"
    "       P.BITS_SEGUNDOS_LEITOR BITS_SEGUNDOS_LEITOR,\n"
    "       P.BITS_DADOS_LEITOR BITS_DADOS_LEITOR,\n"
    "       P.BITS_PARADA_LEITOR BITS_PARADA_LEITOR,\n"
    "       P.USA_SPOOL_IMPRESSAO_ETIQUETA USA_SPOOL_IMPRESSAO_ETIQUETA,\n"
    "       P.TERMINAL_SEM_PORTA_SERIAL TERMINAL_SEM_PORTA_SERIAL,\n"
    "       P.PARIDADE_LEITOR PARIDADE_LEITOR,\n"
    "       P.CONTROLE_FLUXO_LEITOR CONTROLE_FLUXO_LEITOR,\n"
    "       P.NUMERO_DECIMAIS_MEDICAO_PH NUMERO_DECIMAIS_MEDICAO_PH,\n"
    "       P.POSICAO_INICIO_MEDICAO_PH POSICAO_INICIO_MEDICAO_PH,\n"
    "       P.TAMANHO_MEDICAO_PH TAMANHO_MEDICAO_PH,\n"
    "       P.STRING_FIM_LEITOR_PH STRING_FIM_LEITOR_PH,\n"
    "       P.STRING_INICIO_LEITOR_PH STRING_INICIO_LEITOR_PH,\n"
    "       P.CONTROLE_FLUXO_LEITOR_PH CONTROLE_FLUXO_LEITOR_PH,\n"
    "       P.BITS_PARADA_LEITOR_PH BITS_PARADA_LEITOR_PH,\n"
    "       P.PARIDADE_LEITOR_PH PARIDADE_LEITOR_PH,\n"
    "       P.BITS_DADOS_LEITOR_PH BITS_DADOS_LEITOR_PH,\n"
    "       P.BITS_SEGUNDOS_LEITOR_PH BITS_SEGUNDOS_LEITOR_PH,\n"
    "       P.PORTA_LEITOR_PH PORTA_LEITOR_PH,\n"
    "       P.TIPO_LEITOR_PH TIPO_LEITOR_PH,\n"
    "       P.UTILIZA_RFID UTILIZA_RFID,\n"
    "       P.UTILIZA_LEITOR_PH UTILIZA_LEITOR_PH,\n"
    "       P.EQUIP_CLAS_CONFIRMACAO_AUTO EQUIP_CLAS_CONFIRMACAO_AUTO,\n"
    "       P.EQUIP_CLAS_CARC_INI_STR EQUIP_CLAS_CARC_INI_STR,\n"
    "       P.EQUIP_CLAS_CARC_FIM_STR EQUIP_CLAS_CARC_FIM_STR,\n"
    "       P.EQUIP_CLAS_PORTA EQUIP_CLAS_PORTA,\n"
    "       P.EQUIP_CLAS_BITS_SEGUNDOS EQUIP_CLAS_BITS_SEGUNDOS,\n"
    "       P.EQUIP_CLAS_BITS_DADOS EQUIP_CLAS_BITS_DADOS,\n"
    "       P.EQUIP_CLAS_PARIDADE EQUIP_CLAS_PARIDADE,\n"
    "       P.EQUIP_CLAS_BITS_PARADA EQUIP_CLAS_BITS_PARADA,\n"
    "       P.EQUIP_CLAS_CONTROLE_FLUXO EQUIP_CLAS_CONTROLE_FLUXO,\n"
    "       P.EQUIP_CLAS_INICIO_TOUCINHO EQUIP_CLAS_INICIO_TOUCINHO,\n"
    "       P.EQUIP_CLAS_TAMANHO_TOUCINHO EQUIP_CLAS_TAMANHO_TOUCINHO,\n"
    "       P.EQUIP_CLAS_INICIO_LOMBO EQUIP_CLAS_INICIO_LOMBO,\n"
    "       P.EQUIP_CLAS_TAMANHO_LOMBO EQUIP_CLAS_TAMANHO_LOMBO,\n"
    "       P.EQUIP_CLAS_INICIO_PCM EQUIP_CLAS_INICIO_PCM,\n"
    "       P.EQUIP_CLAS_TAMANHO_PCM EQUIP_CLAS_TAMANHO_PCM,\n"
    "       PBI.COMANDO_LEITURA_BALANCA COMANDO_LEITURA_BALANCA,\n"
    "       PBI.PROTOCOLO_CAPTURA_PESO PROTOCOLO_CAPTURA_PESO,\n"
    "       P.TROCAR_PROD_BALANCA_ZERADA TROCAR_PROD_BALANCA_ZERADA,\n"
    "       PBI.COMUNICACAO COMUNICACAO,\n"
    "       PBI.ID_PARAMETRO_BALANCA_ITEM ID_PARAMETRO_BALANCA_ITEM,\n"
    "       PBI.DETECTAR_PORTA_SERIAL DETECTAR_PORTA_SERIAL,\n"
    "       PBI.IP IP,\n"
    "       PBI.IP_PORTA IP_PORTA,\n"
    "       P.PORTA_IMPRESSORA_1 PORTA_IMPRESSORA_1,\n"
    "       P.PORTA_IMPRESSORA_2 PORTA_IMPRESSORA_2,\n"
    "       P.TERMINAL_DIF TERMINAL_DIF,\n"
    "       NVL(PBI.TAMANHO_BUFFER, 0) TAMANHO_BUFFER,\n"
    "       P.ENVIAR_FEEDBACK_LEITOR_SERIAL ENVIAR_FEEDBACK_LEITOR_SERIAL,\n"
    "       P.TIPO_LEITOR_2 TIPO_LEITOR_2,\n"
    "       P.PORTA_LEITOR_2 PORTA_LEITOR_2,\n"
    "       P.BITS_SEGUNDOS_LEITOR_2 BITS_SEGUNDOS_LEITOR_2,\n"
    "       P.BITS_DADOS_LEITOR_2 BITS_DADOS_LEITOR_2,\n"
    "       P.PARIDADE_LEITOR_2 PARIDADE_LEITOR_2,\n"
    "       P.BITS_PARADA_LEITOR_2 BITS_PARADA_LEITOR_2,\n"
    "       P.CONTROLE_FLUXO_LEITOR_2 CONTROLE_FLUXO_LEITOR_2,\n"
    "       P.STRING_INICIO_LEITOR_2 STRING_INICIO_LEITOR_2,\n"
    "       P.STRING_FIM_LEITOR_2 STRING_FIM_LEITOR_2,\n"
    "       P.ENV_FEEDBACK_LEITOR_SERIAL_2 ENV_FEEDBACK_LEITOR_SERIAL_2,\n"
    "       P.ATIVA_LEITOR_2 ATIVA_LEITOR_2,\n"
    "       P.ID_PARAMETRO_BALANCA ID_PARAMETRO_BALANCA,\n"
    "       NVL(PBI.FORMA_ENVIO_PESO, B.FORMA_ENVIO_PESO) FORMA_ENVIO_PESO,\n"
    "       NVL(PBI.POSICAO_INICIO_SEQ_PESAGEM, B.POSICAO_INICIO_SEQ_PESAGEM) POSICAO_INICIO_SEQ_PESAGEM,\n"
    "       NVL(PBI.TAMANHO_SEQ_PESAGEM, B.TAMANHO_SEQ_PESAGEM) TAMANHO_SEQ_PESAGEM\n"
    "  FROM KORVA_PCP.PARAMETRO_BALANCA P, KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI, KORVA_PCP.BALANCA B\n"
    " WHERE PBI.ID_BALANCA = B.ID_BALANCA(+)\n"
    "   AND P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA(+)\n"
    "   AND P.ESTACAO = :NOME_ESTACAO\n"
    "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n";

// A row by result column name.
std::map<std::string, std::string> named(const Translation& t, const Row& row) {
    std::map<std::string, std::string> out;
    // Pairs columns[i].name with row[i], stopping at the shorter of the two; emplace keeps the
    // first value if two columns share a name.
    for (std::size_t i = 0; i < t.columns.size() && i < row.size(); ++i) out.emplace(t.columns[i].name, row[i]);
    return out;
}

TEST(PlantStatements, PeripheralStatementInBothForms) {
    FixtureCatalog catalog;
    // This catalog and database belong to this test alone, so these rows never meet
    // PlantQueryTest's.
    catalog.addTables(kPeripheralTables);
    FixtureDatabase db(catalog);
    // Three stations: T1 with two items, T2 with none, and T3 whose only item has PADRAO 2.
    // Columns not named in the INSERT stay NULL.
    db.exec("INSERT INTO \"KORVA_PCP.PARAMETRO_BALANCA\" (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
            "ARMAZENA_BUFFER, BALANCA, PORTA) VALUES (1, 'T1', 1, 0, 'prix', 'com1'), (2, 'T2', 1, 1, 'prix', 'com2'), "
            "(3, 'T3', 1, 0, 'x', 'com9')");
    // Item 11 belongs to T1, is the default, has model 5 and buffer 64. Item 12 belongs to T1, is
    // not the default and has no model. Item 31 belongs to T3.
    db.exec("INSERT INTO \"KORVA_PCP.PARAMETRO_BALANCA_ITEM\" (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
            "ID_BALANCA, PADRAO, PORTA, TAMANHO_BUFFER) VALUES (11, 1, 5, 1, 'com3', 64), (12, 1, NULL, 0, 'com4', NULL), "
            "(31, 3, 5, 2, 'com5', NULL)");
    // ROTINA is NULL, so the result expects NVL's default G.
    db.exec("INSERT INTO \"KORVA_PCP.BALANCA\" (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (5, 'Toledo', NULL)");

    // NVL(PBI.PADRAO,1) = 1 is unmarked, so it filters after the join. A station without items
    // passes through its NULL, while a station whose only items are not defaults loses its row.
    // The always-equal :ITEM_BALANCA test puts that bind into this form too, so both forms take
    // the same three parameters.
    const std::string defaultForm =
        std::string(kPeripheralSelect) + "   AND NVL(PBI.PADRAO,1) = 1\n   AND :ITEM_BALANCA = :ITEM_BALANCA";
    // Also unmarked, so only a station that owns the given item keeps its row.
    const std::string itemForm = std::string(kPeripheralSelect) + "   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA";
    Translation byDefault = translateStatement(defaultForm, catalog);
    Translation byItem = translateStatement(itemForm, catalog);
    // The ASSERT stops the test before index 21 could run past a short list; 92 is the number of
    // select-list items.
    ASSERT_EQ(byDefault.columns.size(), 92u);
    // Index 21 is the first NVL over B. An NVL of two T columns comes out as Text.
    EXPECT_EQ(byDefault.columns[21].name, "NOME_MODELO_BALANCA");
    EXPECT_EQ(byDefault.columns[21].type, SqlType::Text);
    // Parameters are listed once each, in order of first appearance, although ITEM_BALANCA occurs
    // twice in the default form.
    EXPECT_EQ(byDefault.paramNames, (std::vector<std::string>{"NOME_ESTACAO", "CODIGO_EMPRESA", "ITEM_BALANCA"}));
    EXPECT_EQ(byItem.paramNames, byDefault.paramNames);

    struct Case {
        // Points at one of the two translations above, which outlive the loop.
        const Translation* t;
        const char* terminal;
        int item;
        std::map<std::string, std::string> expected;  // empty: no row
    };
    // T1 by default keeps item 11, because item 12 fails PADRAO, so PORTA comes from the item and
    // the model from B 5. T2 has no item, so PORTA, ARMAZENA_BUFFER and the model fall back to P,
    // and TAMANHO_BUFFER falls back to 0. T3's only item has PADRAO 2, which removes the row. T9
    // has no station at all. Item 12 has no model, so the name falls back to P.BALANCA. Item 31
    // belongs to T3, not T1.
    const Case cases[] = {
        {&byDefault, "T1", 0,
         {{"PORTA", "com3"}, {"ARMAZENA_BUFFER", "0"}, {"NOME_MODELO_BALANCA", "Toledo"}, {"ROTINA", "G"},
          {"TAMANHO_BUFFER", "64"}, {"ID_PARAMETRO_BALANCA_ITEM", "11"}, {"ID_PARAMETRO_BALANCA", "1"}}},
        {&byDefault, "T2", 0,
         {{"PORTA", "com2"}, {"ARMAZENA_BUFFER", "1"}, {"NOME_MODELO_BALANCA", "prix"}, {"ROTINA", "G"},
          {"TAMANHO_BUFFER", "0"}, {"ID_PARAMETRO_BALANCA_ITEM", "NULL"}, {"ID_PARAMETRO_BALANCA", "2"}}},
        {&byDefault, "T3", 0, {}},
        {&byDefault, "T9", 0, {}},
        {&byItem, "T1", 12,
         {{"PORTA", "com4"}, {"NOME_MODELO_BALANCA", "prix"}, {"TAMANHO_BUFFER", "0"},
          {"ID_PARAMETRO_BALANCA_ITEM", "12"}}},
        {&byItem, "T1", 31, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.terminal) + " item " + std::to_string(c.item));
        // The terminal goes in as text, the company and item as integers. Item 0 only feeds the
        // always-equal test of the default form.
        Rows rows = db.run(*c.t, {{"NOME_ESTACAO", Value(c.terminal)}, {"CODIGO_EMPRESA", Value(1)},
                                  {"ITEM_BALANCA", Value(c.item)}});
        // An empty expected map means the statement must return nothing.
        if (c.expected.empty()) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        // ASSERT ends the whole test on a wrong count, before rows[0] is read.
        ASSERT_EQ(rows.size(), 1u);
        auto row = named(*c.t, rows[0]);
        // Only the listed columns are compared. A name missing from the result reads as an empty
        // string through operator[], so a renamed column fails instead of passing.
        for (const auto& [column, value] : c.expected) EXPECT_EQ(row[column], value) << column;
    }
}

// Seed INSERTs that list no columns fill values in the order declared here. Reordering a table's
// columns would break those seeds, and also the expected rows of statements that select * or i.*.
// D columns are the ones whose results the tests expect as SqlType::Date. Their values are day
// numbers, with the fraction giving the time of day.
constexpr const char* kPlantTables = R"(
KORVA_PCP.LOTE_ENTRADA: ID_LOTE_ENTRADA N, NUMERO_CAIXA T, DATA_ABATE D, DATA_PRODUCAO D, DATA_ETIQUETA D, DATA_VALIDADE D, QUANTIDADE N, TARA_TOTAL N, PESO N, SEGUNDA_VIA N, SEQUENCIAL_PRODUTO N, ID_PALLET N, USUARIO_CANCELAMENTO T, DATA_CANCELAMENTO D, CODIGO_SIF N, CODIGO_ALMOXARIFADO N, PROCEDENCIA N, ID_PARAMETRO_LOTE N, ID_TABELA_PCP N, ID_ENDERECO_ALMOXARIFADO N, ID_CAMARA N, ID_ITEM_RECEPCAO_PRODUTO N, ID_ITEM_LOTE_DEVOLUCAO N, ID_REQUISICAO_PRODUTO_ITEM N, CANCELADO N, DATA_MOVIMENTACAO_SAIDA D, ITEM_PEDIDO_LOTE_ARMAZENAGEM N
KORVA_PCP.LOTE_ENTRADA_ESTORNO: ID_LOTE_ENTRADA N, NUMERO_CAIXA T, DATA_ABATE D, DATA_PRODUCAO D, DATA_ETIQUETA D, DATA_VALIDADE D, QUANTIDADE N, TARA_TOTAL N, PESO N, SEGUNDA_VIA N, SEQUENCIAL_PRODUTO N, ID_PALLET N, USUARIO_CANCELAMENTO T, DATA_CANCELAMENTO D, CODIGO_SIF N, CODIGO_ALMOXARIFADO N, ID_PARAMETRO_LOTE N, ID_TABELA_PCP N, ID_ENDERECO_ALMOXARIFADO N, ID_CAMARA N, ID_ITEM_RECEPCAO_PRODUTO N, ID_REQUISICAO_PRODUTO_ITEM N, DATA_ESTORNO D, USUARIO_ESTORNO T, ID_MOTIVO_ESTORNO N, ID_RECEPCAO_PRODUTO N, ID_BOLETIM_OCORRENCIA_DEV N
KORVA_VEN.PRODUTO: SEQUENCIAL_PRODUTO N, CODIGO_PRODUTO N, DESCRICAO T, CODIGO_MATERIAL N
KORVA_MAT.MATERIAL: CODIGO_MATERIAL N, CODIGO_ALMOXARIFADO N
KORVA_PCP.PARAMETRO_LOTE: ID_PARAMETRO_LOTE N, NUMERO_LOTE N, DESCRICAO T
KORVA_PCP.PALLET: ID_PALLET N, SITUACAO T
KORVA_PCP.ITEM_TABELA_PCP: ID_TABELA_PCP N, DATA_ETIQUETA D
KORVA_MAT.ENDERECO_ALMOXARIFADO: ID_ENDERECO_ALMOXARIFADO N, DESCRICAO T, ID_CAMARA N
KORVA_MAT.CAMARA: ID_CAMARA N, DESCRICAO T
KORVA_VEN.ITEM_RECEPCAO_PRODUTO: ID_ITEM_RECEPCAO_PRODUTO N, ID_RECEPCAO_PRODUTO N
KORVA_VEN.RECEPCAO_PRODUTO: ID_RECEPCAO_PRODUTO N, DATA_RECEPCAO D, NUMERO_NOTA_ENTRADA N, SERIE T, ID_ENTIDADE N, SEQUENCIAL_NOTA_SAIDA N
KORVA_VEN.ENTIDADE: ID_ENTIDADE N, CODIGO_ENTIDADE N, NOME T
KORVA_VEN.ITEM_LOTE_DEVOLUCAO: ID_ITEM_LOTE_DEVOLUCAO N, ID_BOLETIM_OCORRENCIA_DEV_ITEM N
KORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM: ID_BOLETIM_OCORRENCIA_DEV_ITEM N, ID_BOLETIM_OCORRENCIA_DEV N
KORVA_VEN.BOLETIM_OCORRENCIA_DEV: ID_BOLETIM_OCORRENCIA_DEV N, DATA D, SEQUENCIAL_NOTA_ENTRADA N
KORVA_MAT.NOTA_ENTRADA: SEQUENCIAL_NOTA_ENTRADA N, NOTA_ENTRADA N, SERIE T, CODIGO_FORNECEDOR N
KORVA_MAT.FORNECEDOR: CODIGO_FORNECEDOR N, ID_ENTIDADE N
KORVA_VEN.REQUISICAO_PRODUTO_ITEM: ID_REQUISICAO_PRODUTO_ITEM N, ID_REQUISICAO_PRODUTO N, USUARIO T
KORVA_VEN.REQUISICAO_PRODUTO: ID_REQUISICAO_PRODUTO N, DATA_MOVIMENTO D
KORVA_MAT.ALMOXARIFADO: CODIGO_ALMOXARIFADO N, NOME T
KORVA_PCP.MOTIVO_ESTORNO_PRODUCAO: ID_MOTIVO_ESTORNO N, DESCRICAO T
KORVA_PCP.QUARTEIO: ID_QUARTEIO N, ID_LOTE_ENTRADA N, ID_REGISTRO_ABATE N, BANDA N, DATA_ESTORNO D
KORVA_PEC.REGISTRO_ABATE: ID_REGISTRO_ABATE N, ID_LOTE_ABATE N, PROCEDENCIA_FINAL N, PROCEDENCIA_FINAL_B N
KORVA_PEC.LOTE_ABATE: ID_LOTE_ABATE N, ID_DESTINO_ABATE N
KORVA_PEC.DESTINO_ABATE: ID_DESTINO_ABATE N, SIGLA T
KORVA_PCP.TABELA_PCP: ID_TABELA_PCP N, DESCRICAO T
KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA: ID_LOTE_ENTRADA N, BLOQUEADO N, DATA_OPERACAO D, USUARIO T, ID_SETOR_INDUSTRIA N, ID_MOTIVO_BLOQUEIO N
KORVA_PCP.SETOR_INDUSTRIA: ID_SETOR_INDUSTRIA N, CODIGO_SETOR N, DESCRICAO T
KORVA_PCP.MOTIVO_BLOQUEIO: ID_MOTIVO_BLOQUEIO N, CODIGO_MOTIVO_BLOQUEIO N, DESCRICAO T
KORVA_PCP.INVENTARIO_CANCELADAS: ID_LOTE_ENTRADA N
KORVA_PEC.PESAGEM_DESOSSA: ID_LOTE_ENTRADA N, ID_ORDEM_PRODUCAO N
KORVA_PCP.ORDEM_PRODUCAO: ID_ORDEM_PRODUCAO N
KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS: ID_LOTE_ENTRADA N, MOTIVO_DESCLASSIFICACAO T, DATA_DESCLASSIFICACAO D
KORVA_PEC.MOTIVO_DESCLASSIFICACAO: SIGLA T, DESCRICAO T
KORVA_VEN.ITEM_PEDIDO_LOTE: ID_ITEM_PEDIDO_LOTE N, SEQUENCIAL_ITEM_PEDIDO N, PESO N
KORVA_VEN.ITEM_PEDIDO: SEQUENCIAL_ITEM_PEDIDO N, SEQUENCIAL_PEDIDO N
KORVA_VEN.PEDIDO: SEQUENCIAL_PEDIDO N, DATA_FATURAMENTO D
KORVA_MAT.NOTA_SAIDA: SEQUENCIAL_NOTA_SAIDA N, SEQUENCIAL_PEDIDO N, ID_NOTA_FISCAL N
KORVA_NFE.NOTA_FISCAL: ID_NOTA_FISCAL N, DATA_CRIACAO D
KORVA_PCP.ENDERECAMENTO_CAIXA: ID_ENDERECAMENTO_CAIXA N, ID_LOTE_ENTRADA N, DATA D, DATA_SAIDA D, ID_CAMARA N, USUARIO T
KORVA.KORVA_SESSION: NAME T, C_VALUE T, N_VALUE N
KORVA_FIS.EMPRESA: CODIGO_EMPRESA N, RAZAO_SOCIAL T
KORVA_PCP.PARAMETRO_CODIGO_BARRAS: ID_PARAMETRO_CODIGO_BARRAS N, CAMPO_CHAVE N
KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS: ID_PARAMETRO_CODIGO_BARRAS N, COLUNA_RELACIONADA T, POSICAO N, QTD_DIGITOS N
KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA: CODIGO_EMPRESA N, IMPRIME_EMPRESA N
KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO: CODIGO_EMPRESA N, DATA D, CHAVE N, ESPECIE T, DOCUMENTO T, DESCRICAO_ERRO T
KORVA.CIDADE: CODIGO_CIDADE N, NOME T, ATIVO N
)";

// The box query: current and reversed boxes, the slaughter destination of the quarters, the
// destination's abbreviation, newest label text first.
constexpr const char* kBoxQuery = R"(SELECT TMP.*, DA.SIGLA
  FROM (SELECT l.numero_caixa,
               nvl(l.data_abate, l.data_producao) DATA_PRODUCAO,
               to_char(nvl(l.Data_Etiqueta,i.data_etiqueta), 'DD/MM/YYYY HH24:MI:SS') data_etiqueta,
               pl.numero_lote || ' - ' || pl.descricao numero_lote,
               l.data_validade, l.quantidade, l.tara_total,
               substr(p.codigo_produto || ' - ' || p.descricao,1,200) descricao,
               l.peso + l.tara_total PESO_BRUTO, l.peso PESO_LIQUIDO,
               decode(l.segunda_via,1,'2ª VIA','') SEGUNDA_VIA,
               l.sequencial_produto, m.codigo_almoxarifado, l.id_pallet,
               e.descricao endereco, c.descricao camara,
               l.usuario_cancelamento, l.data_cancelamento,
               r.data_recepcao, r.id_recepcao_produto, r.numero_nota_entrada nota_recepcao,
               ent.codigo_entidade || ' - ' || ent.nome entidade_recepcao, r.serie serie_recepcao,
               NULL data_faturamento, NULL sequencial_pedido, NULL nota_saida, NULL cliente,
               bo.data data_devolucao, bo.id_boletim_ocorrencia_dev, ne.nota_entrada,
               NULL data_estorno, '' usuario_estorno, '' motivo_estorno,
               L.ID_LOTE_ENTRADA,
               decode(pa.situacao, 'I', 'INCOMPLETO', 'E', 'ENCERRADO', 'C', 'COMPLETO') situacao_pallet,
               i.id_tabela_pcp, rpi.usuario usuario_requisicao, rp.data_movimento data_requisicao,
               rp.id_requisicao_produto numero_requisicao, l.codigo_sif,
               alm.codigo_almoxarifado || ' - ' || alm.nome almoxarifado,
               nvl(l.procedencia,
                   (select max(nvl(case when q.banda = 1 then r.procedencia_final
                                        else nvl(r.procedencia_final_b, r.procedencia_final) end,
                                   la.id_destino_abate))
                      from korva_pcp.quarteio q, korva_pec.registro_abate r, korva_pec.lote_abate la
                     where q.data_estorno is null
                       and q.id_lote_entrada = l.id_lote_entrada
                       and r.id_registro_abate = q.id_registro_abate
                       and la.id_lote_abate = r.id_lote_abate)) id_destino_abate,
               nvl(l.data_abate,l.data_producao) data_abate
          FROM korva_pcp.lote_entrada l, korva_ven.produto p, korva_mat.material m,
               korva_pcp.parametro_lote pl, korva_pcp.pallet pa, korva_pcp.item_tabela_pcp i,
               korva_mat.Endereco_Almoxarifado e, korva_mat.camara c,
               korva_ven.item_recepcao_produto ir, korva_ven.recepcao_produto r, korva_ven.entidade ent,
               korva_ven.item_lote_devolucao ild, korva_ven.boletim_ocorrencia_dev_item boi,
               korva_ven.boletim_ocorrencia_dev bo, korva_mat.nota_entrada ne,
               korva_ven.requisicao_produto_item rpi, korva_ven.requisicao_produto rp,
               korva_mat.almoxarifado alm
         WHERE l.numero_caixa = :numero_caixa
           AND l.sequencial_produto = p.sequencial_produto
           AND p.codigo_material = m.codigo_material
           AND l.id_parametro_lote = pl.id_parametro_lote(+)
           AND l.id_pallet = pa.id_pallet(+)
           AND l.id_tabela_pcp = i.id_tabela_pcp(+)
           AND l.id_endereco_almoxarifado = e.id_endereco_almoxarifado(+)
           AND l.id_camara = c.id_camara(+)
           AND l.id_item_recepcao_produto = ir.id_item_recepcao_produto(+)
           AND ir.id_recepcao_produto = r.id_recepcao_produto(+)
           AND r.id_entidade = ent.id_entidade(+)
           AND l.id_item_lote_devolucao = ild.id_item_lote_devolucao(+)
           AND ild.id_boletim_ocorrencia_dev_item = boi.id_boletim_ocorrencia_dev_item(+)
           AND boi.id_boletim_ocorrencia_dev = bo.id_boletim_ocorrencia_dev(+)
           AND bo.sequencial_nota_entrada = ne.sequencial_nota_entrada(+)
           AND l.id_requisicao_produto_item = rpi.id_requisicao_produto_item(+)
           AND rpi.id_requisicao_produto = rp.id_requisicao_produto(+)
           AND l.codigo_almoxarifado = alm.codigo_almoxarifado
        UNION ALL
        SELECT l.numero_caixa,
               nvl(l.data_abate, l.data_producao),
               to_char(nvl(l.Data_Etiqueta,i.data_etiqueta), 'DD/MM/YYYY HH24:MI:SS'),
               pl.numero_lote || ' - ' || pl.descricao,
               l.data_validade, l.quantidade, l.tara_total,
               substr(p.codigo_produto || ' - ' || p.descricao,1,200),
               l.peso + l.tara_total, l.peso,
               decode(l.segunda_via,1,'2ª VIA',''),
               l.sequencial_produto, m.codigo_almoxarifado, l.id_pallet,
               e.descricao, c.descricao,
               l.usuario_cancelamento, l.data_cancelamento,
               r.data_recepcao, r.id_recepcao_produto, r.numero_nota_entrada,
               ent.codigo_entidade || ' - ' || ent.nome, r.serie,
               NULL, NULL, NULL, NULL,
               NULL, NULL, NULL,
               trunc(l.data_estorno), l.usuario_estorno, l.id_motivo_estorno || ' - ' || me.descricao,
               L.ID_LOTE_ENTRADA,
               decode(pa.situacao, 'I', 'INCOMPLETO', 'E', 'ENCERRADO', 'C', 'COMPLETO'),
               i.id_tabela_pcp, rpi.usuario, rp.data_movimento, rp.id_requisicao_produto, l.codigo_sif,
               alm.codigo_almoxarifado || ' - ' || alm.nome,
               NULL, NULL
          FROM korva_pcp.lote_entrada_estorno l, korva_ven.produto p, korva_mat.material m,
               korva_pcp.parametro_lote pl, korva_pcp.pallet pa, korva_pcp.item_tabela_pcp i,
               korva_mat.Endereco_Almoxarifado e, korva_mat.camara c,
               korva_ven.item_recepcao_produto ir, korva_ven.recepcao_produto r, korva_ven.entidade ent,
               korva_ven.requisicao_produto_item rpi, korva_ven.requisicao_produto rp,
               korva_mat.almoxarifado alm, korva_pcp.motivo_estorno_producao me
         WHERE l.numero_caixa = :numero_caixa
           AND l.sequencial_produto = p.sequencial_produto
           AND p.codigo_material = m.codigo_material
           AND l.id_parametro_lote = pl.id_parametro_lote(+)
           AND l.id_pallet = pa.id_pallet(+)
           AND l.id_tabela_pcp = i.id_tabela_pcp(+)
           AND l.id_endereco_almoxarifado = e.id_endereco_almoxarifado(+)
           AND l.id_camara = c.id_camara(+)
           AND l.id_item_recepcao_produto = ir.id_item_recepcao_produto(+)
           AND ir.id_recepcao_produto = r.id_recepcao_produto(+)
           AND r.id_entidade = ent.id_entidade(+)
           AND l.id_requisicao_produto_item = rpi.id_requisicao_produto_item(+)
           AND rpi.id_requisicao_produto = rp.id_requisicao_produto(+)
           AND l.codigo_almoxarifado = alm.codigo_almoxarifado
           AND l.id_motivo_estorno = me.id_motivo_estorno(+)) TMP,
       KORVA_PEC.DESTINO_ABATE DA
 WHERE DA.ID_DESTINO_ABATE(+) = TMP.ID_DESTINO_ABATE
 ORDER BY TMP.DATA_ETIQUETA DESC)";

// The history: branches of the kinds that carry the distinct shapes (outer joins, DECODE,
// NOT EXISTS, one second added, ROWNUM inside a grouped branch), merged, numbered and ordered.
constexpr const char* kHistoryQuery = R"(SELECT Y.*, ROWNUM SEQUENCIA_OPERACAO
  FROM (SELECT X.OPERACAO, X.DATA_OPERACAO, X.LINHA_1, X.LINHA_2, X.LINHA_3, X.LINHA_4, X.LINHA_5, X.LINHA_6,
               X.ID_LOTE_ENTRADA, X.status, X.cor, X.peso_operacao || ' Kg' peso_operacao
          FROM (SELECT 'Estorno Produção' OPERACAO, L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ESTORNO DATA_OPERACAO,
                       'Usuário: ' || L.USUARIO_ESTORNO LINHA_1,
                       'Motivo: ' || L.ID_MOTIVO_ESTORNO || ' - ' || ME.DESCRICAO LINHA_2,
                       'Almoxarifado: ' || A.CODIGO_ALMOXARIFADO ||' - '|| a.nome LINHA_3,
                       ' ' LINHA_4,
                       'OP: '  || T.ID_TABELA_PCP || ' - ' || T.DESCRICAO LINHA_5,
                       ' ' LINHA_6,
                       'Estornada' status, 1 cor, to_char(l.peso, 'FM9999.00') peso_operacao
                  FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                       KORVA_MAT.ALMOXARIFADO A, KORVA_PCP.MOTIVO_ESTORNO_PRODUCAO ME, KORVA_PCP.TABELA_PCP T
                 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                   AND A.CODIGO_ALMOXARIFADO(+) = L.CODIGO_ALMOXARIFADO
                   AND L.ID_MOTIVO_ESTORNO = ME.ID_MOTIVO_ESTORNO(+)
                   AND L.ID_TABELA_PCP = T.ID_TABELA_PCP(+)
                   AND L.ID_RECEPCAO_PRODUTO IS NULL
                   AND L.ID_BOLETIM_OCORRENCIA_DEV IS NULL
                UNION ALL
                SELECT DECODE(H.BLOQUEADO, 1, 'Produção Bloqueada', 'Produção Desbloqueada'),
                       L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, H.DATA_OPERACAO,
                       NULL, NULL, 'Usuário: ' || H.USUARIO, NULL,
                       'Setor Responsável: ' || S.CODIGO_SETOR || ' - ' || S.DESCRICAO,
                       DECODE(H.BLOQUEADO, 1, 'Motivo Bloqueio: ', 'Motivo Desbloqueio: ') ||
                           MO.CODIGO_MOTIVO_BLOQUEIO || ' - ' || MO.DESCRICAO,
                       DECODE(H.BLOQUEADO, 1, 'Bloqueada', 'Desbloqueada'), DECODE(H.BLOQUEADO, 1, 1, 0),
                       to_char(l.peso, 'FM9999.00')
                  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA H,
                       KORVA_PCP.SETOR_INDUSTRIA S, KORVA_PCP.MOTIVO_BLOQUEIO MO
                 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                   AND L.ID_LOTE_ENTRADA = H.ID_LOTE_ENTRADA
                   AND H.ID_SETOR_INDUSTRIA = S.ID_SETOR_INDUSTRIA
                   AND H.ID_MOTIVO_BLOQUEIO = MO.ID_MOTIVO_BLOQUEIO
                UNION ALL
                SELECT 'Recepção', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, l.data_etiqueta,
                       'Nota Fiscal: ', 'Categoria: ', 'Fornecedor: ' || ENT.CODIGO_ENTIDADE || ' - ' || ENT.NOME,
                       'Recepção Nro: ' || R.ID_RECEPCAO_PRODUTO, ' ', ' ',
                       'Recepcionada', 0, to_char(l.peso, 'FM9999.00')
                  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                       KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT
                 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                   AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO
                   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO
                   AND R.ID_ENTIDADE = ENT.ID_ENTIDADE
                   AND R.SEQUENCIAL_NOTA_SAIDA IS NULL
                   AND NOT EXISTS (SELECT 1 FROM korva_mat.nota_entrada ne, korva_mat.fornecedor f
                                    WHERE ne.codigo_fornecedor = f.codigo_fornecedor
                                      AND f.id_entidade = r.id_entidade
                                      AND ne.nota_entrada = r.numero_nota_entrada
                                      AND ne.serie = r.serie)
                UNION ALL
                SELECT 'Cancelada', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_MOVIMENTACAO_SAIDA,
                       'Usuário Cancelamento: ' || L.USUARIO_CANCELAMENTO,
                       'Almoxarifado: ' || ALM.CODIGO_ALMOXARIFADO || ' - ' || ALM.NOME, ' ', ' ', ' ', ' ',
                       'Cancelada', 1, to_char(l.peso, 'FM9999.00')
                  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_MAT.ALMOXARIFADO ALM
                 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                   AND L.CODIGO_ALMOXARIFADO = ALM.CODIGO_ALMOXARIFADO
                   AND L.CANCELADO = 1
                   AND NOT EXISTS (SELECT 1 FROM KORVA_PCP.INVENTARIO_CANCELADAS IC
                                    WHERE IC.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)
                   AND NOT EXISTS (SELECT 1 FROM KORVA_PEC.PESAGEM_DESOSSA PD, KORVA_PCP.ORDEM_PRODUCAO OP
                                    WHERE PD.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
                                      AND OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO)
                UNION ALL
                SELECT 'Enviada Para Armazenagem', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA,
                       NVL(NFE.DATA_CRIACAO , PE.DATA_FATURAMENTO) + (1/24/60/60),
                       ' ', ' ', ' ', ' ', ' ', ' ', 'Armazenada', 2, to_char(itl.peso, 'FM9999.00')
                  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                       KORVA_VEN.ITEM_PEDIDO_LOTE ITL, KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE,
                       KORVA_MAT.NOTA_SAIDA NS, KORVA_NFE.NOTA_FISCAL NFE
                 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                   AND L.ITEM_PEDIDO_LOTE_ARMAZENAGEM = ITL.ID_ITEM_PEDIDO_LOTE
                   AND ITL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
                   AND IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO
                   AND PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO
                   AND NFE.ID_NOTA_FISCAL(+) = NS.ID_NOTA_FISCAL
                   AND L.ITEM_PEDIDO_LOTE_ARMAZENAGEM IS NOT NULL
                   AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL
                   AND L.CANCELADO = 0
                UNION ALL
                SELECT D.OPERACAO, D.NUMERO_CAIXA, D.ID_LOTE_ENTRADA, MAX(D.DATA_OPERACAO),
                       MAX(D.LINHA_1), MAX(D.LINHA_2), MAX(D.LINHA_3), MAX(D.LINHA_4), MAX(D.LINHA_5), MAX(D.LINHA_6),
                       MAX(D.STATUS), MAX(D.COR), D.PESO_OPERACAO
                  FROM (SELECT 'Desclassificação Quartos' OPERACAO, L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA,
                               TRUNC(H.DATA_DESCLASSIFICACAO) DATA_OPERACAO,
                               DECODE(ROWNUM, 1, 'Motivo - ' || M.DESCRICAO) LINHA_1,
                               DECODE(ROWNUM, 2, 'Motivo - ' || M.DESCRICAO) LINHA_2,
                               DECODE(ROWNUM, 3, 'Motivo - ' || M.DESCRICAO) LINHA_3,
                               DECODE(ROWNUM, 4, 'Motivo - ' || M.DESCRICAO) LINHA_4,
                               DECODE(ROWNUM, 5, 'Motivo - ' || M.DESCRICAO) LINHA_5,
                               DECODE(ROWNUM, 6, 'Motivo - ' || M.DESCRICAO) LINHA_6,
                               'Quarto Desclassificado' STATUS, 2 COR, to_char(l.peso, 'FM9999.00') PESO_OPERACAO
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS H,
                               KORVA_PEC.MOTIVO_DESCLASSIFICACAO M
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND H.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
                           AND M.SIGLA = H.MOTIVO_DESCLASSIFICACAO) D
                 GROUP BY D.OPERACAO, D.NUMERO_CAIXA, D.ID_LOTE_ENTRADA, D.PESO_OPERACAO) X
         GROUP BY X.ID_LOTE_ENTRADA, X.OPERACAO, X.DATA_OPERACAO, X.LINHA_1, X.LINHA_2, X.LINHA_3, X.LINHA_4,
                  X.LINHA_5, X.LINHA_6, X.status, X.cor, X.peso_operacao
         ORDER BY X.DATA_OPERACAO, X.ID_LOTE_ENTRADA) Y
 ORDER BY SEQUENCIA_OPERACAO DESC)";

// One catalog and one database serve the box, history, address, smaller-statement and timing
// tests. The data is built only once, so a statement that writes to it changes what later
// statements in the suite see.
class PlantQueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Created before the database, which is built from it.
        catalog_ = new FixtureCatalog;
        catalog_->addTables(kPlantTables);
        database_ = new FixtureDatabase(*catalog_);
        // Inserted in array order. Inserts with a column list leave the other columns NULL; the
        // rest follow kPlantTables' column order.
        const char* rows[] = {
            // Product, material and warehouse of the boxes; box 0002 has a product without a row.
            "INSERT INTO \"KORVA_VEN.PRODUTO\" VALUES (1, 100, 'Picanha', 7), (2, 200, 'Sem material', 99)",
            "INSERT INTO \"KORVA_MAT.MATERIAL\" VALUES (7, 3)",
            "INSERT INTO \"KORVA_MAT.ALMOXARIFADO\" VALUES (3, 'Central')",
            "INSERT INTO \"KORVA_PCP.PALLET\" VALUES (9, 'E')",
            "INSERT INTO \"KORVA_PCP.ITEM_TABELA_PCP\" VALUES (50, 45000.3)",
            "INSERT INTO \"KORVA_MAT.ENDERECO_ALMOXARIFADO\" VALUES (60, 'A-01', NULL)",
            // The current box 0001: received, cancelled, label printed 15/03/2023 06:00.
            "INSERT INTO \"KORVA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA, NUMERO_CAIXA, DATA_PRODUCAO, DATA_ETIQUETA, "
            "QUANTIDADE, TARA_TOTAL, PESO, SEGUNDA_VIA, SEQUENCIAL_PRODUTO, ID_PALLET, CODIGO_ALMOXARIFADO, "
            "ID_TABELA_PCP, ID_ENDERECO_ALMOXARIFADO, ID_ITEM_RECEPCAO_PRODUTO, CANCELADO, DATA_MOVIMENTACAO_SAIDA, "
            "USUARIO_CANCELAMENTO) VALUES (1, '0001', 45000, 45000.25, 1, 0.5, 20, 1, 1, 9, 3, 50, 60, 90, 1, 45003, 'ze')",
            "INSERT INTO \"KORVA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, "
            "CODIGO_ALMOXARIFADO) VALUES (5, '0002', 2, 3)",
            // Its quarters: one of band 1 (destination 5), one of band 2 whose record has none (lot's 8).
            "INSERT INTO \"KORVA_PCP.QUARTEIO\" VALUES (1, 1, 70, 1, NULL), (2, 1, 71, 2, NULL), (3, 1, 72, 1, 45000)",
            "INSERT INTO \"KORVA_PEC.REGISTRO_ABATE\" VALUES (70, 80, 5, NULL), (71, 81, NULL, NULL), (72, 80, 99, NULL)",
            "INSERT INTO \"KORVA_PEC.LOTE_ABATE\" VALUES (80, 1), (81, 8)",
            "INSERT INTO \"KORVA_PEC.DESTINO_ABATE\" VALUES (8, 'UE'), (5, 'BR')",
            "INSERT INTO \"KORVA_VEN.ITEM_RECEPCAO_PRODUTO\" VALUES (90, 91)",
            "INSERT INTO \"KORVA_VEN.RECEPCAO_PRODUTO\" VALUES (91, 44999, 555, '1', 92, NULL)",
            "INSERT INTO \"KORVA_VEN.ENTIDADE\" VALUES (92, 1234, 'Fazenda Boa')",
            // The reversed box 0001, label 16/03/2023.
            "INSERT INTO \"KORVA_PCP.LOTE_ENTRADA_ESTORNO\" (ID_LOTE_ENTRADA, NUMERO_CAIXA, DATA_PRODUCAO, "
            "DATA_ETIQUETA, PESO, TARA_TOTAL, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, DATA_ESTORNO, USUARIO_ESTORNO, "
            "ID_MOTIVO_ESTORNO) VALUES (2, '0001', 45001, 45001, 12.5, 0, 1, 3, 45002.7, 'ana', 4)",
            "INSERT INTO \"KORVA_PCP.MOTIVO_ESTORNO_PRODUCAO\" VALUES (4, 'Erro')",
            // Blocks of box 1 (one written twice), and seven quarter anomalies.
            "INSERT INTO \"KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA\" VALUES (1, 1, 45000.5, 'bia', 1, 1), "
            "(1, 1, 45000.5, 'bia', 1, 1), (1, 0, 45000.6, 'bia', 1, 1)",
            "INSERT INTO \"KORVA_PCP.SETOR_INDUSTRIA\" VALUES (1, 10, 'Expedição')",
            "INSERT INTO \"KORVA_PCP.MOTIVO_BLOQUEIO\" VALUES (1, 3, 'Temperatura')",
            "INSERT INTO \"KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS\" VALUES (1, 'A', 45001.2), (1, 'B', 45001.3), "
            "(1, 'C', 45001.1), (1, 'D', 45001.4), (1, 'E', 45001.4), (1, 'F', 45001.4), (1, 'G', 45001.4)",
            "INSERT INTO \"KORVA_PEC.MOTIVO_DESCLASSIFICACAO\" VALUES ('A', 'a'), ('B', 'b'), ('C', 'c'), ('D', 'd'), "
            "('E', 'e'), ('F', 'f'), ('G', 'g')",
            // Addresses of box 1: its own record chamber, the chamber of the joined address, none.
            "INSERT INTO \"KORVA_PCP.ENDERECAMENTO_CAIXA\" VALUES (200, 1, 45000.1, 45000.2, 61, 'u1'), "
            "(201, 1, 45000.05, NULL, NULL, 'u2'), (202, 1, 45000.3, NULL, NULL, 'u3')",
            "INSERT INTO \"KORVA_MAT.ENDERECO_ALMOXARIFADO\" VALUES (200, 'B-02', 62), (202, 'C-03', 62)",
            "INSERT INTO \"KORVA_MAT.CAMARA\" VALUES (61, 'Cam 1'), (62, 'Cam 2')",
            // Session handover rows, companies, barcode layouts, accounting rows, towns.
            "INSERT INTO \"KORVA.KORVA_SESSION\" VALUES ('*BDE*LANGUAGE', '2', 2), ('*BDE*SERVER NAME', 'X', 1), "
            "('X*BDE*Y', 'z', 0)",
            "INSERT INTO \"KORVA_FIS.EMPRESA\" VALUES (1, 'Frigorífico Sul')",
            "INSERT INTO \"KORVA_PCP.PARAMETRO_CODIGO_BARRAS\" VALUES (1, 44), (2, 10)",
            "INSERT INTO \"KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS\" VALUES (1, 'NUMERO_CAIXA', 23, 10), "
            "(1, 'CODIGO_FABRICA', 33, 4), (2, 'NUMERO_CAIXA', 1, 10)",
            "INSERT INTO \"KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA\" VALUES (1, 1)",
            "INSERT INTO \"KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO\" VALUES (1, 45001, 7, 'NF', 'd1', 'erro b'), "
            "(1, 45000, 8, 'PED', 'd2', 'erro c'), (1, 45000, 9, 'CX', 'd3', 'erro a')",
            "INSERT INTO \"KORVA.CIDADE\" VALUES (1, 'Abaeté', 1), (2, 'Bagé', 0), (3, 'Cabrobó', 1)",
        };
        // Each seed runs once for the whole suite, not once per test.
        for (const char* sql : rows) database_->exec(sql);
    }
    static void TearDownTestSuite() {
        // The database goes first, before the catalog it was built from.
        delete database_;
        delete catalog_;
    }

    // Owned by the suite: created in SetUpTestSuite, freed in TearDownTestSuite, and null before
    // setup.
    static FixtureCatalog* catalog_;
    static FixtureDatabase* database_;
};

FixtureCatalog* PlantQueryTest::catalog_ = nullptr;
FixtureDatabase* PlantQueryTest::database_ = nullptr;

TEST_F(PlantQueryTest, BoxQueryFindsCurrentAndReversedBoxesNewestLabelFirst) {
    // TMP holds two UNION ALL branches, the current box and the reversed one, and the result is
    // outer-joined to DA by destination.
    Translation t = translateStatement(kBoxQuery, *catalog_);
    // TMP.* expands to the first branch's 43 columns, and SIGLA makes 44.
    ASSERT_EQ(t.columns.size(), 44u);
    // :numero_caixa occurs in both branches but is listed once, upper-cased.
    EXPECT_EQ(t.paramNames, std::vector<std::string>{"NUMERO_CAIXA"});
    EXPECT_EQ(t.columns[1].name, "DATA_PRODUCAO");
    EXPECT_EQ(t.columns[1].type, SqlType::Date);
    // to_char always yields Text, whatever its argument.
    EXPECT_EQ(t.columns[2].type, SqlType::Text);
    EXPECT_EQ(t.columns[30].name, "DATA_ESTORNO");
    EXPECT_EQ(t.columns[30].type, SqlType::Date);  // NULL in the first branch, a date in the second
    EXPECT_EQ(t.columns[43].name, "SIGLA");
    // 24 distinct tables: 18 in the first branch's FROM, 3 in its destination subquery, 2 more in
    // the second branch (the reversal table and its reason), and DA. Tables read by both branches
    // count once.
    EXPECT_EQ(t.tablesRead.size(), 24u);

    Rows rows = database_->run(t, {{"NUMERO_CAIXA", Value("0001")}});
    // The ASSERT guards the indexing of rows[0] and rows[1].
    ASSERT_EQ(rows.size(), 2u);
    // The ORDER BY is on the formatted label text. The reversed box's text sorts higher, so it
    // comes first in descending order.
    auto reversed = named(t, rows[0]);
    auto current = named(t, rows[1]);
    // Its label time is a whole day number, hence 00:00:00.
    EXPECT_EQ(reversed["DATA_ETIQUETA"], "16/03/2023 00:00:00");
    // trunc drops the .7 of 45002.7.
    EXPECT_EQ(reversed["DATA_ESTORNO"], "45002");
    EXPECT_EQ(reversed["USUARIO_ESTORNO"], "ana");
    // Reason id 4, joined to its description.
    EXPECT_EQ(reversed["MOTIVO_ESTORNO"], "4 - Erro");
    // decode returns '' when SEGUNDA_VIA is NULL, and '' reads back as NULL.
    EXPECT_EQ(reversed["SEGUNDA_VIA"], "NULL");
    // The second branch gives NULL for ID_DESTINO_ABATE, so the outer join to DA finds nothing.
    EXPECT_EQ(reversed["SIGLA"], "NULL");
    // The .25 of 45000.25 is a quarter of a day, six hours.
    EXPECT_EQ(current["DATA_ETIQUETA"], "15/03/2023 06:00:00");
    EXPECT_EQ(current["NUMERO_CAIXA"], "0001");
    EXPECT_EQ(current["DESCRICAO"], "100 - Picanha");
    // 20 net plus 0.5 tare.
    EXPECT_EQ(current["PESO_BRUTO"], "20.5");
    EXPECT_EQ(current["SEGUNDA_VIA"], "2ª VIA");
    // Pallet 9 has situation E.
    EXPECT_EQ(current["SITUACAO_PALLET"], "ENCERRADO");
    EXPECT_EQ(current["ENDERECO"], "A-01");
    // Box 1 has no chamber id, so its optional chamber is NULL.
    EXPECT_EQ(current["CAMARA"], "NULL");
    EXPECT_EQ(current["ALMOXARIFADO"], "3 - Central");
    EXPECT_EQ(current["NUMERO_LOTE"], " - ");  // null operands of || are skipped
    // Item 90 leads to receipt 91, and receipt 91 to entity 92's code and name.
    EXPECT_EQ(current["ENTIDADE_RECEPCAO"], "1234 - Fazenda Boa");
    // The current branch selects '' for this column, which reads back as NULL.
    EXPECT_EQ(current["USUARIO_ESTORNO"], "NULL");
    EXPECT_EQ(current["ID_DESTINO_ABATE"], "8");  // max of 5 (band 1) and the lot's 8; the reversed quarter left out
    // Destination 8 is in DA, so the outer join finds its abbreviation.
    EXPECT_EQ(current["SIGLA"], "UE");
    EXPECT_EQ(current["ID_LOTE_ENTRADA"], "1");

    // A box whose product has no material row is not found; an unknown number finds nothing.
    EXPECT_TRUE(database_->run(t, {{"NUMERO_CAIXA", Value("0002")}}).empty());
    // Both branches filter on the box number, so an unknown number gets no row from either.
    EXPECT_TRUE(database_->run(t, {{"NUMERO_CAIXA", Value("9999")}}).empty());
}

TEST_F(PlantQueryTest, HistoryIsMergedNumberedAndNewestFirst) {
    // The six branches in X are grouped on every column, ordered by date, numbered by ROWNUM in Y,
    // then ordered newest first.
    Translation t = translateStatement(kHistoryQuery, *catalog_);
    const std::vector<std::string> names = {"OPERACAO", "DATA_OPERACAO", "LINHA_1", "LINHA_2", "LINHA_3",
                                            "LINHA_4", "LINHA_5", "LINHA_6", "ID_LOTE_ENTRADA", "STATUS",
                                            "COR", "PESO_OPERACAO", "SEQUENCIA_OPERACAO"};
    // 12 columns from Y, plus ROWNUM's SEQUENCIA_OPERACAO last.
    ASSERT_EQ(t.columns.size(), names.size());
    // Names written in lower case, such as X.status, come back upper-cased.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(t.columns[i].name, names[i]);
    // Each branch's date is a D column, a trunc or MAX of one, or a D value plus a fraction of a
    // day; the merged column is a Date.
    EXPECT_EQ(t.columns[1].type, SqlType::Date);
    EXPECT_EQ(t.paramNames, std::vector<std::string>{"NUMERO_CAIXA"});

    // The storage branch finds nothing, since box 1 has no storage order item and is cancelled.
    // The two identical block rows merge in X's GROUP BY, which leaves six rows.
    Rows rows = database_->run(t, {{"NUMERO_CAIXA", Value("0001")}});
    std::vector<std::string> summary;
    for (const Row& row : rows) {
        auto r = named(t, row);
        summary.push_back(r["SEQUENCIA_OPERACAO"] + " " + r["OPERACAO"] + " " + r["STATUS"] + " " + r["COR"] + " " +
                          r["PESO_OPERACAO"]);
    }
    // X sorts by date: reception 45000.25, block 45000.5, unblock 45000.6, anomalies 45001,
    // reversal 45002.7, cancellation 45003. ROWNUM numbers them 1 to 6 in that order, and the
    // outer ORDER BY puts the newest first. FM9999.00 turns 20 into 20.00 and 12.5 into 12.50
    // before ' Kg' is added.
    EXPECT_EQ(summary, (std::vector<std::string>{
                           "6 Cancelada Cancelada 1 20.00 Kg",
                           "5 Estorno Produção Estornada 1 12.50 Kg",
                           "4 Desclassificação Quartos Quarto Desclassificado 2 20.00 Kg",
                           "3 Produção Desbloqueada Desbloqueada 0 20.00 Kg",
                           "2 Produção Bloqueada Bloqueada 1 20.00 Kg",
                           "1 Recepção Recepcionada 0 20.00 Kg",
                       }));
    // Guards the indexing of rows[2] to rows[5] below; the summary above already shows any
    // mismatch.
    ASSERT_EQ(rows.size(), 6u);
    auto anomalies = named(t, rows[2]);
    // All seven anomaly times truncate to day 45001, and MAX keeps that day.
    EXPECT_EQ(anomalies["DATA_OPERACAO"], "45001");
    // ROWNUM numbers the seven anomalies, and DECODE puts a reason on line k only for row k. MAX
    // then fills each of the six lines from one row, and the seventh row adds nothing. Which
    // reason lands on which line follows the join's row order, so only the prefix is checked.
    for (int line = 1; line <= 6; ++line) {
        EXPECT_EQ(anomalies["LINHA_" + std::to_string(line)].rfind("Motivo - ", 0), 0u) << line;
    }
    auto blocked = named(t, rows[4]);
    // The block branch selects NULL for its first line.
    EXPECT_EQ(blocked["LINHA_1"], "NULL");
    EXPECT_EQ(blocked["LINHA_5"], "Setor Responsável: 10 - Expedição");
    // BLOQUEADO 1 picks the blocking label in the DECODE.
    EXPECT_EQ(blocked["LINHA_6"], "Motivo Bloqueio: 3 - Temperatura");
    auto received = named(t, rows[5]);
    EXPECT_EQ(received["LINHA_3"], "Fornecedor: 1234 - Fazenda Boa");
    // NOT EXISTS holds because no NOTA_ENTRADA rows exist, so the reception branch keeps receipt
    // 91.
    EXPECT_EQ(received["LINHA_4"], "Recepção Nro: 91");
}

TEST_F(PlantQueryTest, AddressHistoryChainsItsOuterJoins) {
    // A chain: ce hangs off the optional ea, c hangs off e, and el hangs off l. Only l is
    // inner-joined to e.
    Translation t = translateStatement(
        "select e.data data_entrada, e.data_saida, nvl( c.descricao, ce.descricao ) descricao_camara,\n"
        "       nvl(ea.descricao, el.descricao ) descricao_endereco, e.usuario\n"
        "  from korva_pcp.enderecamento_caixa e, korva_mat.endereco_almoxarifado ea, korva_mat.camara ce,\n"
        "       korva_mat.camara c, korva_pcp.lote_entrada l, korva_mat.endereco_almoxarifado el\n"
        " where e.id_lote_entrada = :id_lote_entrada\n"
        "   and e.id_enderecamento_caixa = ea.id_endereco_almoxarifado(+)\n"
        "   and ce.id_camara(+) = ea.id_camara\n"
        "   and e.id_camara = c.id_camara(+)\n"
        "   and l.id_lote_entrada = e.id_lote_entrada\n"
        "   and l.id_endereco_almoxarifado = el.id_endereco_almoxarifado(+)\n"
        " order by e.data",
        *catalog_);
    // e.data is a D column, so the first result column is a Date.
    EXPECT_EQ(t.columns[0].type, SqlType::Date);
    // Address 201 has no address row, so ea and ce are NULL; e has no chamber either, so the
    // address falls back to el, the lot's A-01. Address 200 finds B-02 and chamber 62, but its own
    // chamber 61 wins in nvl. Address 202 has no chamber of its own, so ce's Cam 2 is used. The
    // bind 1.0 matches the numeric id 1.
    EXPECT_EQ(database_->run(t, {{"ID_LOTE_ENTRADA", Value(1.0)}}),
              (Rows{{"45000.05", "NULL", "NULL", "A-01", "u2"},
                    {"45000.1", "45000.2", "Cam 1", "B-02", "u1"},
                    {"45000.3", "NULL", "Cam 2", "C-03", "u3"}}));
    // Lot 2 exists only among reversed boxes and has no address rows.
    EXPECT_TRUE(database_->run(t, {{"ID_LOTE_ENTRADA", Value(2)}}).empty());
}

// Statements of the session, decoding, error and lookup code as those screens write them.
TEST_F(PlantQueryTest, SmallerStatementsOfTheScreens) {
    // One statement, its binds and its rows in order. The cases run in array order against the
    // shared database. The delete removes the two '*BDE*' session rows, so the count after it sees
    // the one row left, and the first case must run before the delete.
    struct Case {
        std::string sql;
        // Keys may be written in any case; the loop upper-cases them to match the translation's
        // parameter names.
        std::map<std::string, Value> params;
        // Numbers read back as text, and NULL as the text NULL.
        Rows expected;
    };
    // The LIKE pattern starts with a literal '*', so 'X*BDE*Y' is left out. A NULL bind (Value())
    // matches decode's '' arm, so every item of layout 1 passes, ordered by POSICAO 23 then 33.
    // Upper(NOME) LIKE '%BA%' keeps towns 1 and 2 but not 3. The text '2' compared with the
    // numeric code keeps 2 and 3. The comment labelled ORDER BY does not end the WHERE, so AND
    // ATIVO = 1 still applies. A delete without FROM is accepted and returns no rows.
    const Case cases[] = {
        {"select * from korva.korva_session where name like '*BDE*%' order by n_value",
         {},
         {{"*BDE*SERVER NAME", "X", "1"}, {"*BDE*LANGUAGE", "2", "2"}}},
        {"select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa",
         {{"empresa", Value(1.0)}},
         {{"Frigorífico Sul"}}},
        {"SELECT /*PRG# 6312*/ i.* FROM korva_pcp.item_parametro_codigo_barras i, korva_pcp.parametro_codigo_barras p "
         "WHERE i.id_parametro_codigo_barras = p.id_parametro_codigo_barras AND p.campo_chave = :campo_chave "
         "AND i.coluna_relacionada = decode(:coluna_relacionada, '', i.coluna_relacionada, :coluna_relacionada)",
         {{"CAMPO_CHAVE", Value(44)}, {"COLUNA_RELACIONADA", Value("CODIGO_FABRICA")}},
         {{"1", "CODIGO_FABRICA", "33", "4"}}},
        {"SELECT /*PRG# 6312*/ i.* FROM korva_pcp.item_parametro_codigo_barras i, korva_pcp.parametro_codigo_barras p "
         "WHERE i.id_parametro_codigo_barras = p.id_parametro_codigo_barras AND p.campo_chave = :campo_chave "
         "AND i.coluna_relacionada = decode(:coluna_relacionada, '', i.coluna_relacionada, :coluna_relacionada) "
         "ORDER BY 3",
         {{"CAMPO_CHAVE", Value(44)}, {"COLUNA_RELACIONADA", Value()}},
         {{"1", "NUMERO_CAIXA", "23", "10"}, {"1", "CODIGO_FABRICA", "33", "4"}}},
        {"select /*PRG# 6626*/ imprime_empresa from korva_pcp.parametro_numero_etiqueta \n"
         " where codigo_empresa = :codigo_empresa ",
         {{"CODIGO_EMPRESA", Value(1)}},
         {{"1"}}},
        {"select i.*, substr(i.descricao_erro, 1, 250) descricao from KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO i "
         "order by data, especie",
         {},
         {{"1", "45000", "9", "CX", "d3", "erro a", "erro a"},
          {"1", "45000", "8", "PED", "d2", "erro c", "erro c"},
          {"1", "45001", "7", "NF", "d1", "erro b", "erro b"}}},
        {"SELECT * FROM (\r\nselect codigo_cidade codigo, nome from korva.cidade\r\n)\r\n/* Clausula WHERE */\r\n"
         "WHERE Upper(\"NOME\") LIKE '%BA%' \r\n/* Clausula ORDER BY */\r\nORDER BY \"NOME\"",
         {},
         {{"1", "Abaeté"}, {"2", "Bagé"}}},
        {"SELECT * FROM (\r\nselect codigo_cidade codigo, nome from korva.cidade\r\n)\r\n/* Clausula WHERE */\r\n"
         "WHERE \"CODIGO\" >= '2' \r\n/* Clausula ORDER BY */\r\nORDER BY \"CODIGO\"",
         {},
         {{"2", "Bagé"}, {"3", "Cabrobó"}}},
        {"SELECT T.*  FROM (\r\nselect 0 sel, codigo_cidade, nome, ativo from korva.cidade\r\n) T \r\n"
         "/* Clausula WHERE */\r\nWHERE Lower(\"NOME\") LIKE '%ob%' \r\n/* Clausula ORDER BY */\r\n AND ATIVO = 1 ",
         {},
         {{"0", "3", "Cabrobó", "1"}}},
        {"select codigo_cidade, nome from korva.cidade where upper(nome) like :WordSearch\r\n"
         " order by \"NOME\" DESC /* ORDER DESC */",
         {{"WORDSEARCH", Value("%B%")}},
         {{"3", "Cabrobó"}, {"2", "Bagé"}, {"1", "Abaeté"}}},
        {"SELECT ROWID, NOME FROM KORVA.CIDADE WHERE CODIGO_CIDADE = 2", {}, {{"2", "Bagé"}}},
        {"delete korva.korva_session where name like '*BDE*%'", {}, {}},
        {"select count(*) from korva.korva_session", {}, {{"1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Each statement is translated on its own; the SQLite text is printed on a mismatch.
        Translation t = translateStatement(c.sql, *catalog_);
        std::map<std::string, Value> params;
        // The upper-cased key is what run matches against the translation's parameter names.
        for (const auto& [name, value] : c.params) params.emplace(upperAscii(name), value);
        EXPECT_EQ(database_->run(t, params), c.expected) << t.sqlite;
    }
}

TEST_F(PlantQueryTest, TranslatingTheLongestStatementIsCheap) {
    // Speed is measured by the benchmarks; this only guards against a pathological slowdown
    // (a quadratic pass would take far longer than the generous bound here).
    Translation first = translateStatement(kHistoryQuery, *catalog_);
    auto start = std::chrono::steady_clock::now();
    // Twenty translations of the longest statement, with the result thrown away.
    for (int i = 0; i < 20; ++i) translateStatement(kHistoryQuery, *catalog_);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // 2000 ms for 20 runs allows about 100 ms each.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2000);
    // Translation must give the same SQLite text on every run for the same statement and catalog.
    EXPECT_EQ(translateStatement(kHistoryQuery, *catalog_).sqlite, first.sqlite);
}

}  // namespace
}  // namespace korva::engine::testing
