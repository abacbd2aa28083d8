#pragma once
// Module Rotinas: the peripheral configuration of one plant-floor terminal (scale, barcode
// readers, pH reader, carcass classification equipment, label printer ports, terminal flags)
// and its loader.
//
// The record is a plain value: copying it copies every field. Texts are UTF-8.
#include <cstdint>
#include <string>
#include <variant>

namespace korva::peripherals {

// Parity of a serial line.
enum TParidadePeriferico : uint8_t { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };

// Flow control of a serial line.
enum TControleFluxo : uint8_t { cfNenhum, cfHardware, cfSoftware };

// A key held as either a whole number or a real: the integer 0 while the record is empty, the
// real read from the key column once a configuration was loaded.
using Variant = std::variant<int32_t, double>;

// The key as a number, whichever form it is held in.
inline double VariantAsReal(const Variant& value) {
    return std::visit([](auto number) { return static_cast<double>(number); }, value);
}

// Default member values are the empty values the loader starts from.
struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    std::string Balanca;
    std::string TipoRotinaBalanca;
    std::string PortaComunicacao;
    int32_t TempoEspera = 0;
    std::string CaracterEstab;
    std::string CaracterOsc;
    std::string MascaraStringPeso;
    int32_t UtilizaEstabilizacaoBalanca = 1;
    int32_t UtilizaEstabilizacaoBalancao = 1;
    int32_t TamanhoBuffer = 0;
    int32_t TamanhoString = 0;
    int32_t NumeroDecimais = 0;
    int32_t CaracterInicio = 0;
    int32_t CaracterFim = 0;
    int32_t PosicoesInicioPeso = 0;
    int32_t PosicoesInicioEstab = 0;
    int32_t QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0.0;
    int32_t BitsSegundos = 0;
    int32_t BitsDados = 0;
    double BitsParada = 0.0;
    TParidadePeriferico Paridade = ppNenhum;
    TControleFluxo ControleFluxo = cfNenhum;
    int32_t IntervaloPeso = 0;
    std::string PortaComunicacaoLeitor;
    std::string TipoLeitor;  // "S" (exactly) when a serial barcode reader is attached
    std::string StringInicioLeitor;
    std::string StringFimLeitor;
    int32_t BitsSegundosLeitor = 0;
    int32_t BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0.0;
    TParidadePeriferico ParidadeLeitor = ppNenhum;
    TControleFluxo ControleFluxoLeitor = cfNenhum;
    int32_t EnviarFeedBackLeitorSerial = 0;
    int32_t FormaEnvioPeso = 0;
    int32_t PosicaoInicioIndicadorPesagem = 0;
    int32_t TamanhoIndicadorPesagem = 0;
    int32_t AtivaLeitor2 = 0;
    std::string PortaComunicacaoLeitor2;
    std::string TipoLeitor2;
    std::string StringInicioLeitor2;
    std::string StringFimLeitor2;
    int32_t BitsSegundosLeitor2 = 0;
    int32_t BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0.0;
    TParidadePeriferico ParidadeLeitor2 = ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = cfNenhum;
    int32_t EnviarFeedBackLeitorSerial2 = 0;
    std::string PortaComunicacaoLeitorPH;
    std::string TipoLeitorPH;
    int32_t BitsSegundosLeitorPH = 0;
    int32_t BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0.0;
    TParidadePeriferico ParidadeLeitorPH = ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = cfNenhum;
    int32_t TerminalPossuiLeitorPH = 0;
    std::string StringInicioLeitorPH;
    std::string StringFimLeitorPH;
    int32_t TamanhoMedicaoPH = 0;
    int32_t PosicaoInicioMedicaoPH = 0;
    int32_t NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    int32_t TerminalSemPortaSerial = 0;
    int32_t utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    std::string EquipClasCarcIniStr;
    std::string EquipClasCarcFimStr;
    std::string EquipClasPortaComunicacao;
    int32_t EquipClasBitsSegundos = 0;
    int32_t EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0.0;
    TParidadePeriferico EquipClasParidade = ppNenhum;
    TControleFluxo EquipClasControleFluxo = cfNenhum;
    int16_t PosicaoInicialToucinho = 0;
    int16_t TamanhoToucinho = 0;
    int16_t PosicaoInicialLombo = 0;
    int16_t TamanhoLombo = 0;
    int16_t PosicaoCarneMagra = 0;
    int16_t TamanhoCarneMagra = 0;
    int16_t ComandoLeituraPrix = 0;
    int16_t protocoloBalancaPrix = 0;
    int16_t trocarProdBalancaZerada = 0;
    int16_t protocoloCapturaPeso = 0;
    std::string portaImpressora1;
    std::string portaImpressora2;
    std::string balancaComunicacao;
    std::string balancaIP;
    int16_t balancaIpPorta = 0;
    int16_t terminalDIF = 0;
    int16_t detectar_porta_serial = 0;
    Variant id_parametro_balanca_item = int32_t{0};
    Variant id_parametro_balanca = int32_t{0};

    friend bool operator==(const TParametrizacaoPeriferico&, const TParametrizacaoPeriferico&) = default;
};

// The configuration of `nomeTerminal` in company `codigoEmpresa`, with the per-scale values of
// the terminal's default scale. Reads through the database "Data_Base". A terminal without
// configuration gives the empty record (Parametrizado false); database failures are raised.
TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(int32_t codigoEmpresa,
                                                          const std::string& nomeTerminal);

// The same with the per-scale values of scale item `itemBalanca` (its ID_PARAMETRO_BALANCA_ITEM);
// 0 means the default scale. An item the terminal does not have gives the empty record.
TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(int32_t codigoEmpresa,
                                                          const std::string& nomeTerminal,
                                                          int32_t itemBalanca);

// The statement the loader runs, with its parameters :NOME_ESTACAO, :CODIGO_EMPRESA and
// :ITEM_BALANCA (exposed for the database-side checks and tests).
std::string ComandoParametrizacaoPeriferico(int32_t itemBalanca);

}  // namespace korva::peripherals
