// The peripheral configuration loader on a plant database: which rows it takes, the precedence
// of the scale item over the terminal row and the model, and every conversion.
#include <gtest/gtest.h>

#include <functional>

#include "korva/data/query.h"
#include "korva/engine/error.h"
#include "peripheral_fixture.h"

namespace korva::peripherals {
namespace {

using testing::expectSameRecord;
using testing::PeripheralDatabase;
using testing::Row;

// A terminal row with every column set, each to a value of its own.
Row fullTerminal(int64_t id, const std::string& terminal, int64_t company) {
    // Every column gets a value unlike the others, and several are chosen to show a conversion in
    // terminalOnly. Lowercase texts come back upper-cased, and of a two-character CARACTER_ESTAB
    // only the first character is kept. 0.4 rounds to 0, and parity and flow words come in mixed
    // case. The 1.5 stop bits are kept for the reader but rounded for EQUIP_CLAS.
    return {
        {"ID_PARAMETRO_BALANCA", id},
        {"ESTACAO", terminal},
        {"CODIGO_EMPRESA", company},
        {"BALANCA", "toledo prix ç"},
        {"PORTA", "com1"},
        {"BITS_SEGUNDOS", 4800},
        {"BITS_DADOS", 7},
        {"BITS_PARADA", 2},
        {"PARIDADE", "par"},
        {"CONTROLE_FLUXO", "software"},
        {"ARMAZENA_BUFFER", 1},
        {"CARACTER_ESTAB", "AB"},
        {"CARACTER_ZERADA", "Z1"},
        {"INICIO_STRING", 2},
        {"FIM_STRING", 3},
        {"INTERVALO_PESO", 500},
        {"MASCARA_STRING_PESO", "###.##"},
        {"NUMERO_DECIMAIS", 3},
        {"POSICOES_ESTAB", 4},
        {"POSICOES_PESO", 5},
        {"QUANTIDADE_VERIFICACAO_PESO", 6},
        {"SLEEP", 700},
        {"TAMANHO_STRING", 18},
        {"UTILIZA_ESTABILIZACAO_BALANCA", 0},
        {"UTILIZA_ESTABILIZACAO_BALANCAO", 0},
        {"VARIACAO_VERIFICACAO_PESO", 0.4},
        {"TROCAR_PROD_BALANCA_ZERADA", 1},
        {"TIPO_LEITOR", "s"},
        {"PORTA_LEITOR", "com2"},
        {"BITS_SEGUNDOS_LEITOR", 9600},
        {"BITS_DADOS_LEITOR", 8},
        {"BITS_PARADA_LEITOR", 1.5},
        {"PARIDADE_LEITOR", "Ímpar"},
        {"CONTROLE_FLUXO_LEITOR", "Hardware"},
        {"STRING_INICIO_LEITOR", " [ "},
        {"STRING_FIM_LEITOR", "]x"},
        {"ENVIAR_FEEDBACK_LEITOR_SERIAL", 1},
        {"ATIVA_LEITOR_2", 1},
        {"TIPO_LEITOR_2", "k"},
        {"PORTA_LEITOR_2", "com4"},
        {"BITS_SEGUNDOS_LEITOR_2", 19200},
        {"BITS_DADOS_LEITOR_2", 6},
        {"BITS_PARADA_LEITOR_2", 2},
        {"PARIDADE_LEITOR_2", "MARCA"},
        {"CONTROLE_FLUXO_LEITOR_2", "nenhum"},
        {"STRING_INICIO_LEITOR_2", "a2"},
        {"STRING_FIM_LEITOR_2", "b2"},
        {"ENV_FEEDBACK_LEITOR_SERIAL_2", 2},
        {"UTILIZA_LEITOR_PH", 1},
        {"TIPO_LEITOR_PH", "ph"},
        {"PORTA_LEITOR_PH", "/dev/ttyusb0"},
        {"BITS_SEGUNDOS_LEITOR_PH", 2400},
        {"BITS_DADOS_LEITOR_PH", 5},
        {"BITS_PARADA_LEITOR_PH", 1},
        {"PARIDADE_LEITOR_PH", "impar"},
        {"CONTROLE_FLUXO_LEITOR_PH", "xon"},
        {"STRING_INICIO_LEITOR_PH", "pi"},
        {"STRING_FIM_LEITOR_PH", "pf"},
        {"NUMERO_DECIMAIS_MEDICAO_PH", 2},
        {"POSICAO_INICIO_MEDICAO_PH", 7},
        {"TAMANHO_MEDICAO_PH", 4},
        {"EQUIP_CLAS_CONFIRMACAO_AUTO", 2},
        {"EQUIP_CLAS_PORTA", "com5"},
        {"EQUIP_CLAS_BITS_SEGUNDOS", 38400},
        {"EQUIP_CLAS_BITS_DADOS", 8},
        {"EQUIP_CLAS_BITS_PARADA", 1.5},
        {"EQUIP_CLAS_PARIDADE", "Nenhum"},
        {"EQUIP_CLAS_CONTROLE_FLUXO", "SOFTWARE"},
        {"EQUIP_CLAS_CARC_INI_STR", "ci"},
        {"EQUIP_CLAS_CARC_FIM_STR", "cf"},
        {"EQUIP_CLAS_INICIO_TOUCINHO", 11},
        {"EQUIP_CLAS_TAMANHO_TOUCINHO", 12},
        {"EQUIP_CLAS_INICIO_LOMBO", 13},
        {"EQUIP_CLAS_TAMANHO_LOMBO", 14},
        {"EQUIP_CLAS_INICIO_PCM", 15},
        {"EQUIP_CLAS_TAMANHO_PCM", 16},
        {"PORTA_IMPRESSORA_1", "lpt1"},
        {"PORTA_IMPRESSORA_2", "\\\\srv\\zebra"},
        {"USA_SPOOL_IMPRESSAO_ETIQUETA", 1},
        {"TERMINAL_SEM_PORTA_SERIAL", 1},
        {"TERMINAL_DIF", 1},
        {"UTILIZA_RFID", 1},
    };
}

// What fullTerminal gives when no scale item contributes.
TParametrizacaoPeriferico terminalOnly(double id) {
    // Each field is traced from fullTerminal: ports and BALANCA are upper-cased, TIPO_LEITOR and
    // the reader strings stay as stored, "AB" is cut to "A" and "Z1" to "Z", and flags stored as 1
    // give true. Fields fed only by a scale item or a model, such as FormaEnvioPeso, keep the
    // record's defaults because this terminal has no items.
    TParametrizacaoPeriferico r;
    r.Parametrizado = true;
    r.ArmazenaBuffer = true;
    r.Balanca = "TOLEDO PRIX Ç";
    // G is the routine when no model routine applies, as the catalogue model without ROTINA also
    // shows.
    r.TipoRotinaBalanca = "G";
    r.PortaComunicacao = "COM1";
    r.TempoEspera = 700;
    r.CaracterEstab = "A";
    r.CaracterOsc = "Z";
    r.MascaraStringPeso = "###.##";
    r.UtilizaEstabilizacaoBalanca = 0;
    r.UtilizaEstabilizacaoBalancao = 0;
    r.TamanhoString = 18;
    r.NumeroDecimais = 3;
    r.CaracterInicio = 2;
    r.CaracterFim = 3;
    r.PosicoesInicioPeso = 5;
    r.PosicoesInicioEstab = 4;
    r.QuantidadeVerificacaoPeso = 6;
    // The stored 0.4 rounds to 0.
    r.VariacaoVerificacaoPeso = 0.0;
    r.BitsSegundos = 4800;
    r.BitsDados = 7;
    r.BitsParada = 2.0;
    r.Paridade = ppPar;
    r.ControleFluxo = cfSoftware;
    r.IntervaloPeso = 500;
    r.PortaComunicacaoLeitor = "COM2";
    r.TipoLeitor = "s";
    r.StringInicioLeitor = " [ ";
    r.StringFimLeitor = "]x";
    r.BitsSegundosLeitor = 9600;
    r.BitsDadosLeitor = 8;
    // The 1.5 stop bits are kept for the readers, while EquipClasBitsParada below comes out as 2.0
    // from the same 1.5.
    r.BitsParadaLeitor = 1.5;
    r.ParidadeLeitor = ppImpar;
    r.ControleFluxoLeitor = cfHardware;
    r.EnviarFeedBackLeitorSerial = 1;
    r.AtivaLeitor2 = 1;
    r.PortaComunicacaoLeitor2 = "COM4";
    r.TipoLeitor2 = "k";
    r.StringInicioLeitor2 = "a2";
    r.StringFimLeitor2 = "b2";
    r.BitsSegundosLeitor2 = 19200;
    r.BitsDadosLeitor2 = 6;
    r.BitsParadaLeitor2 = 2.0;
    r.ParidadeLeitor2 = ppMarca;
    r.ControleFluxoLeitor2 = cfNenhum;
    r.EnviarFeedBackLeitorSerial2 = 2;
    r.PortaComunicacaoLeitorPH = "/DEV/TTYUSB0";
    r.TipoLeitorPH = "ph";
    r.BitsSegundosLeitorPH = 2400;
    r.BitsDadosLeitorPH = 5;
    r.BitsParadaLeitorPH = 1.0;
    // Unaccented "impar" is not read as the odd-parity word and ends as ppEspaco, like every
    // parity word that matches nothing.
    r.ParidadeLeitorPH = ppEspaco;
    // "xon" matches no flow-control word, so cfNenhum.
    r.ControleFluxoLeitorPH = cfNenhum;
    r.TerminalPossuiLeitorPH = 1;
    r.StringInicioLeitorPH = "pi";
    r.StringFimLeitorPH = "pf";
    r.TamanhoMedicaoPH = 4;
    r.PosicaoInicioMedicaoPH = 7;
    r.NumeroDecimaisMedicaoPH = 2;
    r.UsaSpoolImpressaoEtiqueta = true;
    r.TerminalSemPortaSerial = 1;
    r.utilizaRFID = 1;
    // Stored as 2, which reads as false; the conversion cases show 1 giving true.
    r.EquipClasConfirmacaoAuto = false;
    r.EquipClasCarcIniStr = "ci";
    r.EquipClasCarcFimStr = "cf";
    r.EquipClasPortaComunicacao = "COM5";
    r.EquipClasBitsSegundos = 38400;
    r.EquipClasBitsDados = 8;
    r.EquipClasBitsParada = 2.0;
    r.EquipClasParidade = ppNenhum;
    r.EquipClasControleFluxo = cfSoftware;
    r.PosicaoInicialToucinho = 11;
    r.TamanhoToucinho = 12;
    r.PosicaoInicialLombo = 13;
    r.TamanhoLombo = 14;
    r.PosicaoCarneMagra = 15;
    r.TamanhoCarneMagra = 16;
    r.trocarProdBalancaZerada = 1;
    r.portaImpressora1 = "lpt1";
    r.portaImpressora2 = "\\\\srv\\zebra";
    r.terminalDIF = 1;
    // A terminal without scale items gets a real 0.0 as the item key, and the terminal key as a
    // real too.
    r.id_parametro_balanca_item = 0.0;
    r.id_parametro_balanca = id;
    return r;
}

// A scale item with every column set, each to a value of its own.
Row fullItem(int64_t id, int64_t terminalId, const engine::Value& model, const engine::Value& marker) {
    // The model and the PADRAO marker are arguments because the loader chooses items by them.
    // IP_PORTA 65535 shows the 16-bit cut, and VARIACAO 2.5 the rounding half to even.
    return {
        {"ID_PARAMETRO_BALANCA_ITEM", id},
        {"ID_PARAMETRO_BALANCA", terminalId},
        {"ID_BALANCA", model},
        {"PADRAO", marker},
        {"DESCRICAO", "balança " + std::to_string(id)},
        {"PORTA", "com7"},
        {"BITS_SEGUNDOS", 115200},
        {"BITS_DADOS", 8},
        {"BITS_PARADA", 1.5},
        {"PARIDADE", "Marca"},
        {"CONTROLE_FLUXO", "hardware"},
        {"ARMAZENA_BUFFER", 0},
        {"CARACTER_ESTAB", "çx"},
        {"CARACTER_ZERADA", "Q"},
        {"INICIO_STRING", 12},
        {"FIM_STRING", 13},
        {"INTERVALO_PESO", 250},
        {"MASCARA_STRING_PESO", "item mask"},
        {"NUMERO_DECIMAIS", 1},
        {"POSICOES_ESTAB", 14},
        {"POSICOES_PESO", 15},
        {"QUANTIDADE_VERIFICACAO_PESO", 16},
        {"SLEEP", 170},
        {"TAMANHO_STRING", 28},
        {"UTILIZA_ESTABILIZACAO_BALANCA", 2},
        {"VARIACAO_VERIFICACAO_PESO", 2.5},
        {"COMANDO_LEITURA_BALANCA", 5},
        {"PROTOCOLO_CAPTURA_PESO", 3},
        {"COMUNICACAO", "tcp"},
        {"IP", "192.0.2.5"},
        {"IP_PORTA", 65535},
        {"DETECTAR_PORTA_SERIAL", 1},
        {"TAMANHO_BUFFER", 1024},
        {"FORMA_ENVIO_PESO", 2},
        {"POSICAO_INICIO_SEQ_PESAGEM", 9},
        {"TAMANHO_SEQ_PESAGEM", 3},
    };
}

// A scale item that overrides nothing.
Row bareItem(int64_t id, int64_t terminalId, const engine::Value& model, const engine::Value& marker) {
    // Every other item column stays NULL, and the loaded records show that a NULL item column
    // leaves the terminal's value in place.
    return {{"ID_PARAMETRO_BALANCA_ITEM", id},
            {"ID_PARAMETRO_BALANCA", terminalId},
            {"ID_BALANCA", model},
            {"PADRAO", marker}};
}

// fullTerminal overridden by fullItem of the model 31.
TParametrizacaoPeriferico withFullItem(double terminalId, double itemId) {
    // Applies fullItem over terminalOnly. BALANCA and the routine come from catalogue model 31,
    // upper-cased. FormaEnvioPeso and the two pesagem positions come from the item, whose 2, 9 and
    // 3 win over the model's 7, 8 and 9. Fields the item has no column for, such as the reader
    // settings and UtilizaEstabilizacaoBalancao, stay the terminal's.
    TParametrizacaoPeriferico r = terminalOnly(terminalId);
    r.Balanca = "PRIX 4 Ç";
    r.TipoRotinaBalanca = "P3";
    r.PortaComunicacao = "COM7";
    r.BitsSegundos = 115200;
    r.BitsDados = 8;
    r.BitsParada = 1.5;
    r.Paridade = ppMarca;
    r.ControleFluxo = cfHardware;
    r.ArmazenaBuffer = false;
    // The first character of "çx", taken whole rather than as its first byte.
    r.CaracterEstab = "ç";
    r.CaracterOsc = "Q";
    r.CaracterInicio = 12;
    r.CaracterFim = 13;
    r.IntervaloPeso = 250;
    r.MascaraStringPeso = "item mask";
    r.NumeroDecimais = 1;
    r.PosicoesInicioEstab = 14;
    r.PosicoesInicioPeso = 15;
    r.QuantidadeVerificacaoPeso = 16;
    r.TempoEspera = 170;
    r.TamanhoString = 28;
    r.UtilizaEstabilizacaoBalanca = 2;
    // 2.5 rounds half to even, down to 2.
    r.VariacaoVerificacaoPeso = 2.0;
    r.ComandoLeituraPrix = 5;
    // Both protocol fields take the item's PROTOCOLO_CAPTURA_PESO 3, while COMANDO_LEITURA_BALANCA
    // 5 feeds the command field above.
    r.protocoloBalancaPrix = 3;
    r.protocoloCapturaPeso = 3;
    r.balancaComunicacao = "tcp";
    r.balancaIP = "192.0.2.5";
    // 65535 keeps its low 16 bits, which read as a signed 16-bit value give -1.
    r.balancaIpPorta = -1;
    r.detectar_porta_serial = 1;
    r.TamanhoBuffer = 1024;
    r.FormaEnvioPeso = 2;
    r.PosicaoInicioIndicadorPesagem = 9;
    r.TamanhoIndicadorPesagem = 3;
    r.id_parametro_balanca_item = itemId;
    return r;
}

class LoaderTest : public PeripheralDatabase {
protected:
    // Builds two catalogue models, 31 with a routine and 32 without, then one terminal per
    // situation. SOLO exists in companies 1 and 2 with no items. PESAGEM has a default full item
    // and a non-default bare one. NULOS has a default item that only names model 32. SEMPADRAO has
    // two items marked 0 and 2, and MARCADOR's only item has neither model nor marker.
    void SetUp() override {
        PeripheralDatabase::SetUp();
        insert("BALANCA", {{"ID_BALANCA", 31},
                           {"NOME_MODELO_BALANCA", "prix 4 ç"},
                           {"ROTINA", "p3"},
                           {"FORMA_ENVIO_PESO", 7},
                           {"POSICAO_INICIO_SEQ_PESAGEM", 8},
                           {"TAMANHO_SEQ_PESAGEM", 9}});
        insert("BALANCA", {{"ID_BALANCA", 32},
                           {"NOME_MODELO_BALANCA", "sem rotina"},
                           {"FORMA_ENVIO_PESO", 4},
                           {"POSICAO_INICIO_SEQ_PESAGEM", 5},
                           {"TAMANHO_SEQ_PESAGEM", 6}});

        insert("PARAMETRO_BALANCA", fullTerminal(1, "SOLO", 1));
        Row other = fullTerminal(6, "SOLO", 2);
        // Company 2's SOLO row thus differs from company 1's only by this upper-case S and its
        // key.
        other.emplace_back("TIPO_LEITOR", "S");  // the later value of a column wins below
        insert("PARAMETRO_BALANCA", withoutDuplicates(other));

        insert("PARAMETRO_BALANCA", fullTerminal(2, "PESAGEM", 1));
        insert("PARAMETRO_BALANCA_ITEM", fullItem(21, 2, 31, 1));
        // Item 23 is not default and has no model; it overrides only the port and the stop bits.
        Row secondItem = bareItem(23, 2, nullptr, 0);
        secondItem.emplace_back("PORTA", "com9");
        secondItem.emplace_back("BITS_PARADA", 1);
        insert("PARAMETRO_BALANCA_ITEM", secondItem);

        insert("PARAMETRO_BALANCA", fullTerminal(3, "NULOS", 1));
        insert("PARAMETRO_BALANCA_ITEM", bareItem(22, 3, 32, 1));

        insert("PARAMETRO_BALANCA", fullTerminal(4, "SEMPADRAO", 1));
        insert("PARAMETRO_BALANCA_ITEM", bareItem(24, 4, 31, 0));
        insert("PARAMETRO_BALANCA_ITEM", bareItem(25, 4, 31, 2));

        insert("PARAMETRO_BALANCA", fullTerminal(5, "MARCADOR", 1));
        insert("PARAMETRO_BALANCA_ITEM", bareItem(26, 5, nullptr, nullptr));
    }

    // Keeps each column at the place of its first appearance with the value of its last, so insert
    // never gets a column twice in one row.
    static Row withoutDuplicates(const Row& row) {
        Row result;
        for (const auto& [column, value] : row) {
            auto same =
                std::find_if(result.begin(), result.end(), [&](const auto& c) { return c.first == column; });
            if (same == result.end()) {
                result.emplace_back(column, value);
            } else {
                same->second = value;
            }
        }
        return result;
    }
};

// Traced from the cases: the terminal is matched by company and by exact-case name. Item 0 means
// the item marked default; PADRAO 1 and a NULL marker count as default, while 0 and 2 do not. A
// terminal with no items loads on its own, but one whose items are all non-default gives the empty
// record. A key loads that item whether marked or not, and a key the terminal does not own gives
// the empty record.
TEST_F(LoaderTest, TakesTheRowsOfTheTerminalCompanyAndScaleItemAsked) {
    const TParametrizacaoPeriferico empty;
    struct Case {
        const char* what;
        int32_t company;
        const char* terminal;
        int32_t item;
        // Each case builds its expected record in a lambda, so every comparison starts from a
        // fresh record; the empty cases capture the default-constructed record by reference.
        std::function<TParametrizacaoPeriferico()> expected;
    };
    const Case cases[] = {
        {"terminal without scale items", 1, "SOLO", 0, [] { return terminalOnly(1); }},
        {"same terminal name in another company", 2, "SOLO", 0,
         [] {
             auto r = terminalOnly(6);
             r.TipoLeitor = "S";
             return r;
         }},
        {"company without the terminal", 3, "SOLO", 0, [&] { return empty; }},
        {"terminal name in another case", 1, "solo", 0, [&] { return empty; }},
        {"unknown terminal", 1, "NINGUEM", 0, [&] { return empty; }},
        {"default item overrides the terminal", 1, "PESAGEM", 0, [] { return withFullItem(2, 21); }},
        {"the default item asked by its key", 1, "PESAGEM", 21, [] { return withFullItem(2, 21); }},
        {"a non-default item asked by its key", 1, "PESAGEM", 23,
         [] {
             auto r = terminalOnly(2);
             r.PortaComunicacao = "COM9";
             r.BitsParada = 1.0;
             r.id_parametro_balanca_item = 23.0;
             return r;
         }},
        {"an item of another terminal", 1, "SOLO", 21, [&] { return empty; }},
        {"a negative key no item has", 1, "PESAGEM", -21, [&] { return empty; }},
        {"item without overrides: terminal values, model defaults", 1, "NULOS", 0,
         [] {
             auto r = terminalOnly(3);
             // Model 32 gives the name and, having no ROTINA, the routine G. Its three pesagem
             // values fill the fields the bare item leaves NULL.
             r.Balanca = "SEM ROTINA";
             r.TipoRotinaBalanca = "G";
             r.FormaEnvioPeso = 4;
             r.PosicaoInicioIndicadorPesagem = 5;
             r.TamanhoIndicadorPesagem = 6;
             r.id_parametro_balanca_item = 22.0;
             return r;
         }},
        {"every item marked non-default", 1, "SEMPADRAO", 0, [&] { return empty; }},
        {"a non-default item asked by its key, model from the catalogue", 1, "SEMPADRAO", 25,
         [] {
             // Item 25 is marked 2 yet loads when asked by key. It takes model 31's routine and
             // the model's 7, 8 and 9, since the bare item sets none of them.
             auto r = terminalOnly(4);
             r.Balanca = "PRIX 4 Ç";
             r.TipoRotinaBalanca = "P3";
             r.FormaEnvioPeso = 7;
             r.PosicaoInicioIndicadorPesagem = 8;
             r.TamanhoIndicadorPesagem = 9;
             r.id_parametro_balanca_item = 25.0;
             return r;
         }},
        {"item with an empty marker and no model", 1, "MARCADOR", 0,
         [] {
             // With no model and no overrides, the record is the terminal's plus the item key.
             auto r = terminalOnly(5);
             r.id_parametro_balanca_item = 26.0;
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameRecord(CarregaParametrizacaoPeriferico(c.company, c.terminal, c.item), c.expected());
    }
}

// Without the item argument the load behaves as with 0, including the empty record for SEMPADRAO.
TEST_F(LoaderTest, TwoArgumentFormIsTheDefaultScale) {
    expectSameRecord(CarregaParametrizacaoPeriferico(1, "PESAGEM"), withFullItem(2, 21));
    expectSameRecord(CarregaParametrizacaoPeriferico(1, "SEMPADRAO"), TParametrizacaoPeriferico{});
}

// A terminal with no row yields the default record. Its flag defaults differ from a loaded zero:
// both estabilizacao fields are 1 here, while fullTerminal's stored 0 comes through when the row
// is loaded.
TEST_F(LoaderTest, EmptyRecordWhenTheTerminalHasNoConfiguration) {
    const TParametrizacaoPeriferico r = CarregaParametrizacaoPeriferico(1, "NINGUEM");
    EXPECT_FALSE(r.Parametrizado);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 1);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 1);
    EXPECT_EQ(r.Paridade, ppNenhum);
    EXPECT_EQ(r.ParidadeLeitor, ppNenhum);
    EXPECT_EQ(r.ControleFluxoLeitor, cfNenhum);
    EXPECT_TRUE(r.balancaComunicacao.empty());
    EXPECT_TRUE(r.balancaIP.empty());
    EXPECT_EQ(r.balancaIpPorta, 0);
    EXPECT_EQ(r.protocoloCapturaPeso, 0);
    // The keys are the integer 0 here, the real 0 for a loaded terminal without scale items.
    EXPECT_TRUE(std::holds_alternative<int32_t>(r.id_parametro_balanca_item));
    EXPECT_TRUE(std::holds_alternative<int32_t>(r.id_parametro_balanca));
    const TParametrizacaoPeriferico loaded = CarregaParametrizacaoPeriferico(1, "SOLO");
    ASSERT_TRUE(std::holds_alternative<double>(loaded.id_parametro_balanca_item));
    EXPECT_EQ(VariantAsReal(loaded.id_parametro_balanca_item), 0.0);
    EXPECT_EQ(VariantAsReal(loaded.id_parametro_balanca), 1.0);
}

// Each word is written to two parity columns of every terminal row, and then SOLO is loaded. The
// word is matched after upper-casing, so Ímpar, ímpar and ÍMPAR all give ppImpar. Unaccented
// impar, the empty text, a leading space and pares give ppEspaco, the same value as Espaço.
TEST_F(LoaderTest, ParityWordsAfterTheLocaleUpperCasing) {
    const std::pair<const char*, TParidadePeriferico> cases[] = {
        {"NENHUM", ppNenhum}, {"nenhum", ppNenhum}, {"Par", ppPar},       {"PAR", ppPar},
        {"Ímpar", ppImpar},   {"ímpar", ppImpar},   {"ÍMPAR", ppImpar},   {"impar", ppEspaco},
        {"IMPAR", ppEspaco},  {"marca", ppMarca},   {"Espaço", ppEspaco}, {"", ppEspaco},
        {" par", ppEspaco},   {"pares", ppEspaco},
    };
    for (const auto& [word, expected] : cases) {
        SCOPED_TRACE(word);
        setColumn("PARAMETRO_BALANCA", "PARIDADE_LEITOR", word);
        setColumn("PARAMETRO_BALANCA", "EQUIP_CLAS_PARIDADE", word);
        const TParametrizacaoPeriferico r = CarregaParametrizacaoPeriferico(1, "SOLO");
        EXPECT_EQ(static_cast<int>(r.ParidadeLeitor), static_cast<int>(expected));
        EXPECT_EQ(static_cast<int>(r.EquipClasParidade), static_cast<int>(expected));
    }
}

// Flow words are also matched whole after upper-casing. Mixed-case hardware and software match,
// while the empty text, xon/xoff and a trailing space give cfNenhum.
TEST_F(LoaderTest, FlowControlWordsAfterTheLocaleUpperCasing) {
    const std::pair<const char*, TControleFluxo> cases[] = {
        {"NENHUM", cfNenhum},     {"Hardware", cfHardware}, {"HARDWARE", cfHardware},
        {"software", cfSoftware}, {"SoftWare", cfSoftware}, {"", cfNenhum},
        {"xon/xoff", cfNenhum},   {"hardware ", cfNenhum},
    };
    for (const auto& [word, expected] : cases) {
        SCOPED_TRACE(word);
        setColumn("PARAMETRO_BALANCA", "CONTROLE_FLUXO_LEITOR_2", word);
        const TParametrizacaoPeriferico r = CarregaParametrizacaoPeriferico(1, "SOLO");
        EXPECT_EQ(static_cast<int>(r.ControleFluxoLeitor2), static_cast<int>(expected));
    }
}

// Each case stores one value in every terminal row and checks the field it feeds on SOLO.
// Single-character fields keep a whole first character, even ç or a four-byte emoji, and NULL
// gives empty text. PORTA and BALANCA are upper-cased, accents included, while TIPO_LEITOR and the
// mask keep their case and spaces. VARIACAO rounds half to even (2.5 to 2, 3.5 to 4, 1.75 to 2).
// BITS_PARADA keeps 1.5, but EQUIP_CLAS rounds 2.5 to 2.
TEST_F(LoaderTest, TextAndNumberConversions) {
    struct Case {
        const char* column;
        engine::Value stored;
        std::function<void(const TParametrizacaoPeriferico&)> check;
    };
    const Case cases[] = {
        {"CARACTER_ESTAB", "AB", [](const auto& r) { EXPECT_EQ(r.CaracterEstab, "A"); }},
        {"CARACTER_ESTAB", "ção", [](const auto& r) { EXPECT_EQ(r.CaracterEstab, "ç"); }},
        {"CARACTER_ESTAB", nullptr, [](const auto& r) { EXPECT_EQ(r.CaracterEstab, ""); }},
        {"CARACTER_ZERADA", "😀x", [](const auto& r) { EXPECT_EQ(r.CaracterOsc, "😀"); }},
        {"PORTA", "com3", [](const auto& r) { EXPECT_EQ(r.PortaComunicacao, "COM3"); }},
        {"BALANCA", "balança ímpar", [](const auto& r) { EXPECT_EQ(r.Balanca, "BALANÇA ÍMPAR"); }},
        {"TIPO_LEITOR", "s", [](const auto& r) { EXPECT_EQ(r.TipoLeitor, "s"); }},
        {"MASCARA_STRING_PESO", " mask ", [](const auto& r) { EXPECT_EQ(r.MascaraStringPeso, " mask "); }},
        {"VARIACAO_VERIFICACAO_PESO", 2.5, [](const auto& r) { EXPECT_EQ(r.VariacaoVerificacaoPeso, 2.0); }},
        {"VARIACAO_VERIFICACAO_PESO", 3.5, [](const auto& r) { EXPECT_EQ(r.VariacaoVerificacaoPeso, 4.0); }},
        {"VARIACAO_VERIFICACAO_PESO", 1.75, [](const auto& r) { EXPECT_EQ(r.VariacaoVerificacaoPeso, 2.0); }},
        {"BITS_PARADA", 1.5, [](const auto& r) { EXPECT_EQ(r.BitsParada, 1.5); }},
        {"BITS_PARADA", nullptr, [](const auto& r) { EXPECT_EQ(r.BitsParada, 0.0); }},
        {"EQUIP_CLAS_BITS_PARADA", 2.5, [](const auto& r) { EXPECT_EQ(r.EquipClasBitsParada, 2.0); }},
        {"SLEEP", nullptr, [](const auto& r) { EXPECT_EQ(r.TempoEspera, 0); }},
        {"UTILIZA_ESTABILIZACAO_BALANCAO", nullptr,
         [](const auto& r) { EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 0); }},
        {"ARMAZENA_BUFFER", 2, [](const auto& r) { EXPECT_FALSE(r.ArmazenaBuffer); }},
        {"ARMAZENA_BUFFER", nullptr, [](const auto& r) { EXPECT_FALSE(r.ArmazenaBuffer); }},
        {"USA_SPOOL_IMPRESSAO_ETIQUETA", 0, [](const auto& r) { EXPECT_FALSE(r.UsaSpoolImpressaoEtiqueta); }},
        {"EQUIP_CLAS_CONFIRMACAO_AUTO", 1, [](const auto& r) { EXPECT_TRUE(r.EquipClasConfirmacaoAuto); }},
        {"EQUIP_CLAS_INICIO_TOUCINHO", -3, [](const auto& r) { EXPECT_EQ(r.PosicaoInicialToucinho, -3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.stored.toText());
        setColumn("PARAMETRO_BALANCA", c.column, c.stored);
        // Further cases: NULL numbers give 0, even UtilizaEstabilizacaoBalancao, whose unloaded
        // default is 1. Flags stored as 2, 0 or NULL read false and 1 reads true, and a negative
        // position stays negative.
        c.check(CarregaParametrizacaoPeriferico(1, "SOLO"));
    }
}

// IP_PORTA is set on every item row and read through PESAGEM's default item. Only the low 16 bits
// are kept, read as signed: 65535 gives -1, 32768 gives -32768, 32767 stays, and 65536 + 80 gives
// 80.
TEST_F(LoaderTest, SixteenBitFieldsKeepTheLowBits) {
    const std::pair<int64_t, int16_t> cases[] = {
        {65535, -1}, {32768, -32768}, {32767, 32767}, {65536 + 80, 80}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        setColumn("PARAMETRO_BALANCA_ITEM", "IP_PORTA", stored);
        EXPECT_EQ(CarregaParametrizacaoPeriferico(1, "PESAGEM").balancaIpPorta, expected);
    }
}

// A second default item, 27 on model 32, copies fullItem with every text suffixed 2 and every
// number raised by 1. Keys and PADRAO are left alone, so it stays default on terminal 2. Either
// item may load, but all fields must come from the one chosen: for 27, com7 becomes COM72, 115200
// becomes 115201, FORMA_ENVIO_PESO 2 becomes 3, and the name is model 32's.
TEST_F(LoaderTest, TwoDefaultItemsGiveTheValuesOfOneOfThem) {
    Row other = fullItem(27, 2, 32, 1);
    for (auto& [column, value] : other) {
        if (value.isText()) {
            value = engine::Value(value.text() + "2");
        } else if (value.isNumber() && column.rfind("ID_", 0) != 0 && column != "PADRAO") {
            value = engine::Value(value.toDouble() + 1);
        }
    }
    insert("PARAMETRO_BALANCA_ITEM", other);
    const TParametrizacaoPeriferico r = CarregaParametrizacaoPeriferico(1, "PESAGEM");
    ASSERT_TRUE(r.Parametrizado);
    const double item = VariantAsReal(r.id_parametro_balanca_item);
    ASSERT_TRUE(item == 21.0 || item == 27.0) << item;
    if (item == 21.0) {
        expectSameRecord(r, withFullItem(2, 21));
    } else {
        EXPECT_EQ(r.PortaComunicacao, "COM72");
        EXPECT_EQ(r.Balanca, "SEM ROTINA");
        EXPECT_EQ(r.BitsSegundos, 115201);
        EXPECT_EQ(r.balancaIP, "192.0.2.52");
        EXPECT_EQ(r.FormaEnvioPeso, 3);
        EXPECT_EQ(r.TamanhoBuffer, 1025);
    }
}

// Changing a copy's strings and key must leave the loaded record as it was, so each copy holds its
// own strings and variant keys. Equality is checked after both copy construction and assignment.
TEST_F(LoaderTest, CopiesAreIndependent) {
    const TParametrizacaoPeriferico loaded = CarregaParametrizacaoPeriferico(1, "PESAGEM");
    TParametrizacaoPeriferico copy = loaded;
    EXPECT_EQ(copy, loaded);
    copy.TipoLeitor = "S";
    copy.Balanca += " alterada";
    copy.id_parametro_balanca = int32_t{0};
    expectSameRecord(loaded, withFullItem(2, 21));
    TParametrizacaoPeriferico assigned;
    assigned = loaded;
    EXPECT_EQ(assigned, loaded);
}

// Dropping BALANCA makes the load's query fail. The engine::Error must reach the caller, and
// DataSetCount 0 shows the query left no data set registered on Data_Base. Recreating the table
// empty lets SOLO load again, since a terminal without items reads no model row.
TEST_F(LoaderTest, DatabaseFailuresReachTheCallerAndReleaseTheQuery) {
    connection_->execute("DROP TABLE KORVA_PCP.BALANCA");
    EXPECT_THROW(CarregaParametrizacaoPeriferico(1, "SOLO"), engine::Error);
    EXPECT_EQ(database_->DataSetCount(), 0);
    connection_->execute(
        "CREATE TABLE KORVA_PCP.BALANCA (ID_BALANCA NUMBER(6) NOT NULL, NOME_MODELO_BALANCA VARCHAR2(60) NOT "
        "NULL, "
        "ROTINA VARCHAR2(10), FORMA_ENVIO_PESO NUMBER(2), POSICAO_INICIO_SEQ_PESAGEM NUMBER(4), "
        "TAMANHO_SEQ_PESAGEM NUMBER(4))");
    expectSameRecord(CarregaParametrizacaoPeriferico(1, "SOLO"), terminalOnly(1));
}

TEST_F(LoaderTest, WithoutTheNamedDatabaseTheLoadFails) {
    // Resetting database_ leaves no database named Data_Base for the loader to use.
    database_.reset();
    EXPECT_THROW(CarregaParametrizacaoPeriferico(1, "SOLO"), engine::Error);
}

// A plain TEST, without the fixture: the statement for item 0 and for item 7 is only parsed by a
// TQuery on Data_Base. Both must begin with the same tagged SELECT. Once sorted, their parameter
// names must be exactly the company, terminal and item, so the same three binds fit either form.
TEST(LoaderStatement, BothFormsNameTheSameParameters) {
    for (int32_t item : {0, 7}) {
        SCOPED_TRACE(item);
        const std::string sql = ComandoParametrizacaoPeriferico(item);
        EXPECT_EQ(sql.rfind("SELECT /*ROTINASBALANCA*/", 0), 0u);
        data::TQuery query("Data_Base");
        query.SQL().SetText(sql);
        std::vector<std::string> names;
        for (int i = 0; i < query.ParamCount(); ++i) {
            names.push_back(query.Params(i).Name());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"CODIGO_EMPRESA", "ITEM_BALANCA", "NOME_ESTACAO"}));
    }
}

}  // namespace
}  // namespace korva::peripherals
