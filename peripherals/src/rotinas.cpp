/*
 * Loads the peripheral configuration of one terminal with a single Oracle-style query and maps its
 * current row onto TParametrizacaoPeriferico. ComandoParametrizacaoPeriferico assembles the
 * statement from kSelectList, whose aliases and bare column names are exactly the names the read
 * helpers ask for, so a column added there needs a matching read and a field.
 * CarregaParametrizacaoPeriferico binds company, terminal and scale item and opens the query. When
 * a row comes back, it hands the row to six helpers through RowReader, which holds the conversions
 * from database values to the record's types. Each helper writes its own group of fields, so their
 * order does not change the result.
 */
#include "korva/peripherals/rotinas.h"

#include <QString>
#include <array>
#include <string_view>

#include "korva/data/query.h"
#include "korva/platform/text.h"

namespace korva::peripherals {

namespace {

// Bare columns come back under their own column name, so P.PORTA_LEITOR is read as PORTA_LEITOR.
// In kSelectList, NVL(B.ROTINA, 'G') and NVL(PBI.TAMANHO_BUFFER, 0) give fixed defaults instead of
// falling back to P, and the last three items fall back to the scale model B.
struct SelectItem {
    std::string_view expression;
    std::string_view column;  // empty when the expression is the bare column
};

// In statement order. Where an NVL is given, its first argument wins when it is not null.
constexpr std::array<SelectItem, 92> kSelectList{{
    {"NVL(PBI.ARMAZENA_BUFFER, P.ARMAZENA_BUFFER)", "ARMAZENA_BUFFER"},
    {"NVL(PBI.BITS_DADOS, P.BITS_DADOS)", "BITS_DADOS"},
    {"NVL(PBI.BITS_PARADA, P.BITS_PARADA)", "BITS_PARADA"},
    {"NVL(PBI.BITS_SEGUNDOS, P.BITS_SEGUNDOS)", "BITS_SEGUNDOS"},
    {"NVL(PBI.CARACTER_ESTAB, P.CARACTER_ESTAB)", "CARACTER_ESTAB"},
    {"NVL(PBI.CARACTER_ZERADA, P.CARACTER_ZERADA)", "CARACTER_ZERADA"},
    {"NVL(PBI.CONTROLE_FLUXO, P.CONTROLE_FLUXO)", "CONTROLE_FLUXO"},
    {"NVL(PBI.FIM_STRING, P.FIM_STRING)", "FIM_STRING"},
    {"NVL(PBI.INICIO_STRING, P.INICIO_STRING)", "INICIO_STRING"},
    {"NVL(PBI.INTERVALO_PESO, P.INTERVALO_PESO)", "INTERVALO_PESO"},
    {"NVL(PBI.MASCARA_STRING_PESO, P.MASCARA_STRING_PESO)", "MASCARA_STRING_PESO"},
    {"NVL(PBI.NUMERO_DECIMAIS, P.NUMERO_DECIMAIS)", "NUMERO_DECIMAIS"},
    {"NVL(PBI.PARIDADE, P.PARIDADE)", "PARIDADE"},
    {"NVL(PBI.PORTA, P.PORTA)", "PORTA"},
    {"NVL(PBI.POSICOES_ESTAB, P.POSICOES_ESTAB)", "POSICOES_ESTAB"},
    {"NVL(PBI.POSICOES_PESO, P.POSICOES_PESO)", "POSICOES_PESO"},
    {"NVL(PBI.QUANTIDADE_VERIFICACAO_PESO, P.QUANTIDADE_VERIFICACAO_PESO)", "QUANTIDADE_VERIFICACAO_PESO"},
    {"NVL(PBI.SLEEP, P.SLEEP)", "SLEEP"},
    {"NVL(PBI.TAMANHO_STRING, P.TAMANHO_STRING)", "TAMANHO_STRING"},
    {"NVL(PBI.UTILIZA_ESTABILIZACAO_BALANCA, P.UTILIZA_ESTABILIZACAO_BALANCA)",
     "UTILIZA_ESTABILIZACAO_BALANCA"},
    {"NVL(PBI.VARIACAO_VERIFICACAO_PESO, P.VARIACAO_VERIFICACAO_PESO)", "VARIACAO_VERIFICACAO_PESO"},
    {"NVL(B.NOME_MODELO_BALANCA, P.BALANCA)", "NOME_MODELO_BALANCA"},
    {"NVL(B.ROTINA, 'G')", "ROTINA"},
    {"P.UTILIZA_ESTABILIZACAO_BALANCAO", ""},
    {"P.PORTA_LEITOR", ""},
    {"P.TIPO_LEITOR", ""},
    {"P.STRING_INICIO_LEITOR", ""},
    {"P.STRING_FIM_LEITOR", ""},
    {"P.BITS_SEGUNDOS_LEITOR", ""},
    {"P.BITS_DADOS_LEITOR", ""},
    {"P.BITS_PARADA_LEITOR", ""},
    {"P.USA_SPOOL_IMPRESSAO_ETIQUETA", ""},
    {"P.TERMINAL_SEM_PORTA_SERIAL", ""},
    {"P.PARIDADE_LEITOR", ""},
    {"P.CONTROLE_FLUXO_LEITOR", ""},
    {"P.NUMERO_DECIMAIS_MEDICAO_PH", ""},
    {"P.POSICAO_INICIO_MEDICAO_PH", ""},
    {"P.TAMANHO_MEDICAO_PH", ""},
    {"P.STRING_FIM_LEITOR_PH", ""},
    {"P.STRING_INICIO_LEITOR_PH", ""},
    {"P.CONTROLE_FLUXO_LEITOR_PH", ""},
    {"P.BITS_PARADA_LEITOR_PH", ""},
    {"P.PARIDADE_LEITOR_PH", ""},
    {"P.BITS_DADOS_LEITOR_PH", ""},
    {"P.BITS_SEGUNDOS_LEITOR_PH", ""},
    {"P.PORTA_LEITOR_PH", ""},
    {"P.TIPO_LEITOR_PH", ""},
    {"P.UTILIZA_RFID", ""},
    {"P.UTILIZA_LEITOR_PH", ""},
    {"P.EQUIP_CLAS_CONFIRMACAO_AUTO", ""},
    {"P.EQUIP_CLAS_CARC_INI_STR", ""},
    {"P.EQUIP_CLAS_CARC_FIM_STR", ""},
    {"P.EQUIP_CLAS_PORTA", ""},
    {"P.EQUIP_CLAS_BITS_SEGUNDOS", ""},
    {"P.EQUIP_CLAS_BITS_DADOS", ""},
    {"P.EQUIP_CLAS_PARIDADE", ""},
    {"P.EQUIP_CLAS_BITS_PARADA", ""},
    {"P.EQUIP_CLAS_CONTROLE_FLUXO", ""},
    {"P.EQUIP_CLAS_INICIO_TOUCINHO", ""},
    {"P.EQUIP_CLAS_TAMANHO_TOUCINHO", ""},
    {"P.EQUIP_CLAS_INICIO_LOMBO", ""},
    {"P.EQUIP_CLAS_TAMANHO_LOMBO", ""},
    {"P.EQUIP_CLAS_INICIO_PCM", ""},
    {"P.EQUIP_CLAS_TAMANHO_PCM", ""},
    {"PBI.COMANDO_LEITURA_BALANCA", ""},
    {"PBI.PROTOCOLO_CAPTURA_PESO", ""},
    {"P.TROCAR_PROD_BALANCA_ZERADA", ""},
    {"PBI.COMUNICACAO", ""},
    {"PBI.ID_PARAMETRO_BALANCA_ITEM", ""},
    {"PBI.DETECTAR_PORTA_SERIAL", ""},
    {"PBI.IP", ""},
    {"PBI.IP_PORTA", ""},
    {"P.PORTA_IMPRESSORA_1", ""},
    {"P.PORTA_IMPRESSORA_2", ""},
    {"P.TERMINAL_DIF", ""},
    {"NVL(PBI.TAMANHO_BUFFER, 0)", "TAMANHO_BUFFER"},
    {"P.ENVIAR_FEEDBACK_LEITOR_SERIAL", ""},
    {"P.TIPO_LEITOR_2", ""},
    {"P.PORTA_LEITOR_2", ""},
    {"P.BITS_SEGUNDOS_LEITOR_2", ""},
    {"P.BITS_DADOS_LEITOR_2", ""},
    {"P.PARIDADE_LEITOR_2", ""},
    {"P.BITS_PARADA_LEITOR_2", ""},
    {"P.CONTROLE_FLUXO_LEITOR_2", ""},
    {"P.STRING_INICIO_LEITOR_2", ""},
    {"P.STRING_FIM_LEITOR_2", ""},
    {"P.ENV_FEEDBACK_LEITOR_SERIAL_2", ""},
    {"P.ATIVA_LEITOR_2", ""},
    {"P.ID_PARAMETRO_BALANCA", ""},
    {"NVL(PBI.FORMA_ENVIO_PESO, B.FORMA_ENVIO_PESO)", "FORMA_ENVIO_PESO"},
    {"NVL(PBI.POSICAO_INICIO_SEQ_PESAGEM, B.POSICAO_INICIO_SEQ_PESAGEM)", "POSICAO_INICIO_SEQ_PESAGEM"},
    {"NVL(PBI.TAMANHO_SEQ_PESAGEM, B.TAMANHO_SEQ_PESAGEM)", "TAMANHO_SEQ_PESAGEM"},
}};

// Port names, model names and the parity and flow-control words use the locale's upper-casing,
// accented letters included.
std::string upperLocale(const std::string& text) {
    // The round trip through QString lets the locale rule see whole characters rather than UTF-8
    // bytes.
    return platform::upperLocale(QString::fromStdString(text)).toStdString();
}

// Reads the current row's columns with the record's conversions.
class RowReader {
public:
    // The reader holds a reference, so the query must outlive it; each accessor looks its column
    // up by name on the row the query currently stands on.
    explicit RowReader(data::TQuery& query) : query_(query) {}

    std::string text(std::string_view column) const { return field(column).AsString(); }
    // Used for ports and model names, so com1 becomes COM1.
    std::string upperText(std::string_view column) const { return upperLocale(text(column)); }

    // The first character (not byte) of the text; surrogate pairs stay whole.
    std::string firstCharacter(std::string_view column) const {
        const QString value = QString::fromStdString(text(column));
        if (value.isEmpty()) {
            return {};
        }
        // A leading high surrogate takes its partner too, two UTF-16 units, so an emoji stays
        // whole; any other first character, such as Ñ, is one unit but may be several UTF-8 bytes.
        const qsizetype length = value.front().isHighSurrogate() && value.size() > 1 ? 2 : 1;
        return value.left(length).toStdString();
    }

    // Rounded to the nearest whole number, halves to the even neighbour; null gives 0.
    int32_t integer(std::string_view column) const { return field(column).AsInteger(); }
    // The value is rounded like integer and then widened, so 2.5 from the database is stored as
    // 2.0 and 3.5 as 4.0.
    double integerAsReal(std::string_view column) const { return static_cast<double>(integer(column)); }
    // The low 16 bits of the whole number.
    int16_t lowSixteenBits(std::string_view column) const {
        const auto whole = static_cast<uint64_t>(field(column).AsLargeInt());
        // Trace: 70000 keeps its low 16 bits, 4464; 40000 fits 16 unsigned bits but reads back as
        // -25536; -1 stays -1.
        return static_cast<int16_t>(static_cast<uint16_t>(whole & 0xFFFFu));
    }
    double real(std::string_view column) const { return field(column).AsFloat(); }
    // Only exactly 1 is true; 2, and null read as 0, give false.
    bool isOne(std::string_view column) const { return integer(column) == 1; }
    // Keys are always read as reals, so a loaded record holds the double form of the Variant.
    Variant key(std::string_view column) const { return real(column); }

    TParidadePeriferico parity(std::string_view column) const {
        // The word is upper-cased by locale first, so ímpar, Ímpar and ÍMPAR all match; unaccented
        // IMPAR does not. Any text left unmatched, the empty text included, gives ppEspaco.
        const QString word = QString::fromStdString(upperText(column));
        if (word == QStringLiteral("NENHUM"))
            return ppNenhum;
        if (word == QStringLiteral("PAR"))
            return ppPar;
        if (word == QStringLiteral("ÍMPAR"))
            return ppImpar;
        if (word == QStringLiteral("MARCA"))
            return ppMarca;
        return ppEspaco;
    }

    TControleFluxo flowControl(std::string_view column) const {
        const QString word = QString::fromStdString(upperText(column));
        if (word == QStringLiteral("HARDWARE"))
            return cfHardware;
        if (word == QStringLiteral("SOFTWARE"))
            return cfSoftware;
        return cfNenhum;  // "NENHUM", the empty text and anything unknown
    }

private:
    // The names passed in are the aliases or bare column names of kSelectList.
    data::TField& field(std::string_view column) const { return query_.FieldByName(column); }

    data::TQuery& query_;
};

// Most of these columns come from NVL(PBI..., P...), so the chosen item's setting wins over the
// terminal's and either one may be absent.
void readScale(const RowReader& row, TParametrizacaoPeriferico& r) {
    r.ArmazenaBuffer = row.isOne("ARMAZENA_BUFFER");
    r.BitsDados = row.integer("BITS_DADOS");
    r.BitsParada = row.real("BITS_PARADA");
    r.BitsSegundos = row.integer("BITS_SEGUNDOS");
    r.CaracterEstab = row.firstCharacter("CARACTER_ESTAB");
    // The oscillation character is filled from the CARACTER_ZERADA column.
    r.CaracterOsc = row.firstCharacter("CARACTER_ZERADA");
    r.ControleFluxo = row.flowControl("CONTROLE_FLUXO");
    // The start and end characters are held as whole numbers, not as text.
    r.CaracterFim = row.integer("FIM_STRING");
    r.CaracterInicio = row.integer("INICIO_STRING");
    r.IntervaloPeso = row.integer("INTERVALO_PESO");
    r.MascaraStringPeso = row.text("MASCARA_STRING_PESO");
    r.NumeroDecimais = row.integer("NUMERO_DECIMAIS");
    r.Paridade = row.parity("PARIDADE");
    r.PortaComunicacao = row.upperText("PORTA");
    r.PosicoesInicioEstab = row.integer("POSICOES_ESTAB");
    r.PosicoesInicioPeso = row.integer("POSICOES_PESO");
    r.QuantidadeVerificacaoPeso = row.integer("QUANTIDADE_VERIFICACAO_PESO");
    r.TempoEspera = row.integer("SLEEP");
    r.TamanhoString = row.integer("TAMANHO_STRING");
    r.UtilizaEstabilizacaoBalanca = row.integer("UTILIZA_ESTABILIZACAO_BALANCA");
    // Read through integerAsReal, so a fractional variation such as 0.5 is rounded, to 0, before
    // widening.
    r.VariacaoVerificacaoPeso = row.integerAsReal("VARIACAO_VERIFICACAO_PESO");
    r.Balanca = row.upperText("NOME_MODELO_BALANCA");
    r.TipoRotinaBalanca = row.upperText("ROTINA");
    r.UtilizaEstabilizacaoBalancao = row.integer("UTILIZA_ESTABILIZACAO_BALANCAO");
    r.TamanhoBuffer = row.integer("TAMANHO_BUFFER");
    // TROCAR_PROD_BALANCA_ZERADA is a P column, although it is read with the scale values.
    r.trocarProdBalancaZerada = row.lowSixteenBits("TROCAR_PROD_BALANCA_ZERADA");
    r.FormaEnvioPeso = row.integer("FORMA_ENVIO_PESO");
    r.PosicaoInicioIndicadorPesagem = row.integer("POSICAO_INICIO_SEQ_PESAGEM");
    r.TamanhoIndicadorPesagem = row.integer("TAMANHO_SEQ_PESAGEM");
}

// These item-only columns come from PBI without NVL, so a terminal with no item row gets them from
// null values.
void readScaleItem(const RowReader& row, TParametrizacaoPeriferico& r) {
    r.ComandoLeituraPrix = row.lowSixteenBits("COMANDO_LEITURA_BALANCA");
    r.protocoloBalancaPrix = row.lowSixteenBits("PROTOCOLO_CAPTURA_PESO");
    // Both protocol fields hold the same PROTOCOLO_CAPTURA_PESO value.
    r.protocoloCapturaPeso = r.protocoloBalancaPrix;
    r.balancaComunicacao = row.text("COMUNICACAO");
    r.id_parametro_balanca_item = row.key("ID_PARAMETRO_BALANCA_ITEM");
    r.detectar_porta_serial = row.lowSixteenBits("DETECTAR_PORTA_SERIAL");
    r.balancaIP = row.text("IP");
    r.balancaIpPorta = row.lowSixteenBits("IP_PORTA");
}

// Reader 2's settings are read in full whatever ATIVA_LEITOR_2 holds.
void readReaders(const RowReader& row, TParametrizacaoPeriferico& r) {
    r.PortaComunicacaoLeitor = row.upperText("PORTA_LEITOR");
    r.TipoLeitor = row.text("TIPO_LEITOR");
    r.StringInicioLeitor = row.text("STRING_INICIO_LEITOR");
    r.StringFimLeitor = row.text("STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = row.integer("BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = row.integer("BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = row.real("BITS_PARADA_LEITOR");
    r.ParidadeLeitor = row.parity("PARIDADE_LEITOR");
    r.ControleFluxoLeitor = row.flowControl("CONTROLE_FLUXO_LEITOR");
    r.EnviarFeedBackLeitorSerial = row.integer("ENVIAR_FEEDBACK_LEITOR_SERIAL");

    r.TipoLeitor2 = row.text("TIPO_LEITOR_2");
    r.PortaComunicacaoLeitor2 = row.upperText("PORTA_LEITOR_2");
    r.BitsSegundosLeitor2 = row.integer("BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = row.integer("BITS_DADOS_LEITOR_2");
    r.ParidadeLeitor2 = row.parity("PARIDADE_LEITOR_2");
    r.BitsParadaLeitor2 = row.real("BITS_PARADA_LEITOR_2");
    r.ControleFluxoLeitor2 = row.flowControl("CONTROLE_FLUXO_LEITOR_2");
    r.StringInicioLeitor2 = row.text("STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = row.text("STRING_FIM_LEITOR_2");
    r.EnviarFeedBackLeitorSerial2 = row.integer("ENV_FEEDBACK_LEITOR_SERIAL_2");
    r.AtivaLeitor2 = row.integer("ATIVA_LEITOR_2");
}

void readPhReader(const RowReader& row, TParametrizacaoPeriferico& r) {
    r.NumeroDecimaisMedicaoPH = row.integer("NUMERO_DECIMAIS_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = row.integer("POSICAO_INICIO_MEDICAO_PH");
    r.TamanhoMedicaoPH = row.integer("TAMANHO_MEDICAO_PH");
    r.StringFimLeitorPH = row.text("STRING_FIM_LEITOR_PH");
    r.StringInicioLeitorPH = row.text("STRING_INICIO_LEITOR_PH");
    r.ControleFluxoLeitorPH = row.flowControl("CONTROLE_FLUXO_LEITOR_PH");
    r.BitsParadaLeitorPH = row.real("BITS_PARADA_LEITOR_PH");
    r.ParidadeLeitorPH = row.parity("PARIDADE_LEITOR_PH");
    r.BitsDadosLeitorPH = row.integer("BITS_DADOS_LEITOR_PH");
    r.BitsSegundosLeitorPH = row.integer("BITS_SEGUNDOS_LEITOR_PH");
    r.PortaComunicacaoLeitorPH = row.upperText("PORTA_LEITOR_PH");
    r.TipoLeitorPH = row.text("TIPO_LEITOR_PH");
    // The pH reader flag comes from the UTILIZA_LEITOR_PH column.
    r.TerminalPossuiLeitorPH = row.integer("UTILIZA_LEITOR_PH");
}

// The cut positions and lengths keep only their low 16 bits.
void readClassificationEquipment(const RowReader& row, TParametrizacaoPeriferico& r) {
    r.EquipClasConfirmacaoAuto = row.isOne("EQUIP_CLAS_CONFIRMACAO_AUTO");
    r.EquipClasCarcIniStr = row.text("EQUIP_CLAS_CARC_INI_STR");
    r.EquipClasCarcFimStr = row.text("EQUIP_CLAS_CARC_FIM_STR");
    r.EquipClasPortaComunicacao = row.upperText("EQUIP_CLAS_PORTA");
    r.EquipClasBitsSegundos = row.integer("EQUIP_CLAS_BITS_SEGUNDOS");
    r.EquipClasBitsDados = row.integer("EQUIP_CLAS_BITS_DADOS");
    r.EquipClasParidade = row.parity("EQUIP_CLAS_PARIDADE");
    r.EquipClasBitsParada = row.integerAsReal("EQUIP_CLAS_BITS_PARADA");
    r.EquipClasControleFluxo = row.flowControl("EQUIP_CLAS_CONTROLE_FLUXO");
    r.PosicaoInicialToucinho = row.lowSixteenBits("EQUIP_CLAS_INICIO_TOUCINHO");
    r.TamanhoToucinho = row.lowSixteenBits("EQUIP_CLAS_TAMANHO_TOUCINHO");
    r.PosicaoInicialLombo = row.lowSixteenBits("EQUIP_CLAS_INICIO_LOMBO");
    r.TamanhoLombo = row.lowSixteenBits("EQUIP_CLAS_TAMANHO_LOMBO");
    r.PosicaoCarneMagra = row.lowSixteenBits("EQUIP_CLAS_INICIO_PCM");
    r.TamanhoCarneMagra = row.lowSixteenBits("EQUIP_CLAS_TAMANHO_PCM");
}

void readTerminal(const RowReader& row, TParametrizacaoPeriferico& r) {
    r.UsaSpoolImpressaoEtiqueta = row.isOne("USA_SPOOL_IMPRESSAO_ETIQUETA");
    r.TerminalSemPortaSerial = row.integer("TERMINAL_SEM_PORTA_SERIAL");
    r.utilizaRFID = row.integer("UTILIZA_RFID");
    r.portaImpressora1 = row.text("PORTA_IMPRESSORA_1");
    r.portaImpressora2 = row.text("PORTA_IMPRESSORA_2");
    r.terminalDIF = row.lowSixteenBits("TERMINAL_DIF");
    // Stored as a real, like the item key, in place of the integer 0 of the empty record.
    r.id_parametro_balanca = row.key("ID_PARAMETRO_BALANCA");
}

}  // namespace

std::string ComandoParametrizacaoPeriferico(int32_t itemBalanca) {
    std::string sql = "SELECT /*ROTINASBALANCA*/\n";
    for (std::size_t i = 0; i < kSelectList.size(); ++i) {
        const SelectItem& item = kSelectList[i];
        sql += "       ";
        sql += item.expression;
        if (!item.column.empty()) {
            sql += ' ';
            sql += item.column;
        }
        sql += i + 1 < kSelectList.size() ? ",\n" : "\n";
    }
    // (+) marks Oracle outer joins: the P row is kept even with no PBI row, and a PBI row even
    // with no B row, so NVL can fall back. With item 0, only the default item (PADRAO 1) or a
    // missing item passes, and the self-comparison keeps :ITEM_BALANCA in the text so it can be
    // bound either way. A nonzero item must exist on this terminal, or no row comes back.
    sql +=
        "  FROM KORVA_PCP.PARAMETRO_BALANCA P,\n"
        "       KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI,\n"
        "       KORVA_PCP.BALANCA B\n"
        " WHERE PBI.ID_BALANCA = B.ID_BALANCA(+)\n"
        "   AND P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA(+)\n"
        "   AND P.ESTACAO = :NOME_ESTACAO\n"
        "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n";
    // Both forms name the same three parameters.
    sql += itemBalanca == 0 ? "   AND NVL(PBI.PADRAO,1) = 1\n   AND :ITEM_BALANCA = :ITEM_BALANCA"
                            : "   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA";
    return sql;
}

TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(int32_t codigoEmpresa,
                                                          const std::string& nomeTerminal) {
    // Item 0 selects the terminal's default scale item.
    return CarregaParametrizacaoPeriferico(codigoEmpresa, nomeTerminal, 0);
}

TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(int32_t codigoEmpresa,
                                                          const std::string& nomeTerminal,
                                                          int32_t itemBalanca) {
    // Default member values make this the empty record; with no row it is returned unchanged, with
    // Parametrizado false.
    TParametrizacaoPeriferico result;
    // The query is released on every way out, failures included.
    data::TQuery query("Data_Base");
    query.Name = "ROTINASBALANCA";
    query.SQL().SetText(ComandoParametrizacaoPeriferico(itemBalanca));
    // Types are set before the values; the terminal name is bound as text, and company and item as
    // integers.
    query.ParamByName("NOME_ESTACAO").SetDataType(data::TFieldType::ftString);
    query.ParamByName("CODIGO_EMPRESA").SetDataType(data::TFieldType::ftInteger);
    query.ParamByName("ITEM_BALANCA").SetDataType(data::TFieldType::ftInteger);
    query.ParamByName("NOME_ESTACAO").SetAsString(nomeTerminal);
    query.ParamByName("CODIGO_EMPRESA").SetAsInteger(codigoEmpresa);
    query.ParamByName("ITEM_BALANCA").SetAsInteger(itemBalanca);
    query.Open();
    // Only the current row after Open is read; any further rows are ignored.
    if (query.IsEmpty()) {
        return result;
    }
    // Set before the reads; if one of them throws, the record is never returned.
    result.Parametrizado = true;
    const RowReader row(query);
    readScale(row, result);
    readScaleItem(row, result);
    readReaders(row, result);
    readPhReader(row, result);
    readClassificationEquipment(row, result);
    readTerminal(row, result);
    return result;
}

}  // namespace korva::peripherals
