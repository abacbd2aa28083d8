/*
 * Each test gets its own database file under a folder in the system temporary directory, named
 * with a random number. SetUp opens the file and runs the perifericos.sql fixture script, and only
 * then lets a TDatabase adopt the connection's native handle, so queries from the code under test
 * see the rows the fixture wrote. TearDown drops that TDatabase before closing the connection.
 * insert and setColumn write through the connection directly, and expectSameRecord walks the
 * KORVA_PERIPHERAL_FIELDS list to compare two loaded records.
 */
#pragma once
// A plant database file in a fresh temporary folder holding the three peripheral tables, with
// the database "Data_Base" adopting a connection to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "korva/data/database.h"
#include "korva/engine/connection.h"
#include "korva/peripherals/rotinas.h"

namespace korva::peripherals::testing {

using Row = std::vector<std::pair<std::string, engine::Value>>;

// Builds the path from the fixtures folder given at compile time by KORVA_PERIPHERALS_FIXTURES,
// then copies the stream's whole buffer into a string.
inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(KORVA_PERIPHERALS_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PeripheralDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // random_device gives each SetUp a fresh number for the folder name, and
        // create_directories then makes the folder, parents included.
        folder_ = std::filesystem::temp_directory_path() / ("korva-peripherals-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        connection_ = engine::Connection::open((folder_ / "plant.db").string());
        connection_->executeScript(readFixture("perifericos.sql"));
        database_ = std::make_unique<data::TDatabase>("Data_Base");
        // SetHandle makes Data_Base use the same native handle as connection_, so the loader's
        // queries and this fixture's writes reach one database file.
        database_->SetHandle(connection_->handle());
    }

    // The database object is reset first, so it is gone before the handle it adopted is closed.
    // remove_all takes an error_code, so a folder that cannot be removed does not throw out of
    // TearDown.
    void TearDown() override {
        database_.reset();
        connection_->close();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // INSERT INTO KORVA_PCP.<table> with the row's columns, values bound.
    void insert(const std::string& table, const Row& row) {
        // Builds the column list and the named placeholders side by side, with a comma before
        // every entry but the first. For example, the row {A: 1, B: 2} gives INSERT INTO
        // KORVA_PCP.T (A, B) VALUES (:A, :B) with A and B bound. Table and column names go into
        // the text as given, so a column listed twice in a row is listed twice in the statement.
        std::string columns;
        std::string values;
        engine::Params params;
        for (const auto& [column, value] : row) {
            columns += (columns.empty() ? "" : ", ") + column;
            values += (values.empty() ? ":" : ", :") + column;
            params.set(column, value);
        }
        connection_->execute("INSERT INTO KORVA_PCP." + table + " (" + columns + ") VALUES (" + values + ")",
                             params);
    }

    void setColumn(const std::string& table, const std::string& column, const engine::Value& value) {
        // The statement has no WHERE, so every row of the table takes the value, whichever of them
        // the test then loads.
        connection_->execute("UPDATE KORVA_PCP." + table + " SET " + column + " = :V", {{"V", value}});
    }

    std::filesystem::path folder_;
    std::shared_ptr<engine::Connection> connection_;
    // Held by unique_ptr so a test can reset it and run with no Data_Base at all.
    std::unique_ptr<data::TDatabase> database_;
};

// Every field of the record, in declaration order.
#define KORVA_PERIPHERAL_FIELDS(X)                                                                           \
    X(Parametrizado)                                                                                         \
    X(ArmazenaBuffer) X(Balanca) X(TipoRotinaBalanca) X(PortaComunicacao) X(TempoEspera) X(CaracterEstab) X( \
        CaracterOsc) X(MascaraStringPeso) X(UtilizaEstabilizacaoBalanca) X(UtilizaEstabilizacaoBalancao)     \
        X(TamanhoBuffer) X(TamanhoString) X(NumeroDecimais) X(CaracterInicio) X(CaracterFim) X(              \
            PosicoesInicioPeso) X(PosicoesInicioEstab) X(QuantidadeVerificacaoPeso)                          \
            X(VariacaoVerificacaoPeso) X(BitsSegundos) X(BitsDados) X(BitsParada) X(Paridade) X(             \
                ControleFluxo) X(IntervaloPeso) X(PortaComunicacaoLeitor) X(TipoLeitor)                      \
                X(StringInicioLeitor) X(StringFimLeitor) X(BitsSegundosLeitor) X(BitsDadosLeitor) X(         \
                    BitsParadaLeitor) X(ParidadeLeitor) X(ControleFluxoLeitor) X(EnviarFeedBackLeitorSerial) \
                    X(FormaEnvioPeso) X(PosicaoInicioIndicadorPesagem) X(TamanhoIndicadorPesagem) X(         \
                        AtivaLeitor2) X(PortaComunicacaoLeitor2) X(TipoLeitor2) X(StringInicioLeitor2)       \
                        X(StringFimLeitor2) X(BitsSegundosLeitor2) X(BitsDadosLeitor2) X(BitsParadaLeitor2)  \
                            X(ParidadeLeitor2) X(ControleFluxoLeitor2) X(EnviarFeedBackLeitorSerial2) X(     \
                                PortaComunicacaoLeitorPH) X(TipoLeitorPH) X(BitsSegundosLeitorPH)            \
                                X(BitsDadosLeitorPH) X(BitsParadaLeitorPH) X(ParidadeLeitorPH) X(            \
                                    ControleFluxoLeitorPH) X(TerminalPossuiLeitorPH) X(StringInicioLeitorPH) \
                                    X(StringFimLeitorPH) X(TamanhoMedicaoPH) X(PosicaoInicioMedicaoPH) X(    \
                                        NumeroDecimaisMedicaoPH) X(UsaSpoolImpressaoEtiqueta)                \
                                        X(TerminalSemPortaSerial) X(utilizaRFID) X(EquipClasConfirmacaoAuto) \
                                            X(EquipClasCarcIniStr) X(EquipClasCarcFimStr)                    \
                                                X(EquipClasPortaComunicacao) X(EquipClasBitsSegundos) X(     \
                                                    EquipClasBitsDados) X(EquipClasBitsParada)               \
                                                    X(EquipClasParidade) X(EquipClasControleFluxo) X(        \
                                                        PosicaoInicialToucinho) X(TamanhoToucinho)           \
                                                        X(PosicaoInicialLombo) X(TamanhoLombo) X(            \
                                                            PosicaoCarneMagra) X(TamanhoCarneMagra)          \
                                                            X(ComandoLeituraPrix) X(protocoloBalancaPrix) X( \
                                                                trocarProdBalancaZerada)                     \
                                                                X(protocoloCapturaPeso) X(portaImpressora1)  \
                                                                    X(portaImpressora2)                      \
                                                                        X(balancaComunicacao) X(balancaIP)   \
                                                                            X(balancaIpPorta) X(terminalDIF) \
                                                                                X(detectar_porta_serial)

// Enumerations print as their ordinals.
template <typename T>
auto printable(const T& value) {
    // Enumerations become their int value, so EXPECT_EQ compares and prints a number. Other types
    // pass through unchanged, and each if constexpr branch gives auto its own return type.
    if constexpr (std::is_enum_v<T>) {
        return static_cast<int>(value);
    } else {
        return value;
    }
}

// Prefixes the value with its alternative: int32_t 0 gives "integer 0" and double 21 gives "real
// 21.000000", so an integer key and a real key of equal value still compare unequal. Anything not
// int32_t is read with std::get<double>, which throws std::bad_variant_access if the variant holds
// another type.
inline std::string describeKey(const Variant& key) {
    return std::holds_alternative<int32_t>(key) ? "integer " + std::to_string(std::get<int32_t>(key))
                                                : "real " + std::to_string(std::get<double>(key));
}

// Compares field by field, naming each field that differs; keys by their form and value.
inline void expectSameRecord(const TParametrizacaoPeriferico& actual,
                             const TParametrizacaoPeriferico& expected) {
// Each expansion compares one field and streams its name into the failure message. EXPECT_EQ does
// not stop the test, so one run reports every differing field.
#define KORVA_EXPECT_FIELD(name) EXPECT_EQ(printable(actual.name), printable(expected.name)) << #name;
    KORVA_PERIPHERAL_FIELDS(KORVA_EXPECT_FIELD)
#undef KORVA_EXPECT_FIELD
    EXPECT_EQ(describeKey(actual.id_parametro_balanca_item), describeKey(expected.id_parametro_balanca_item))
        << "id_parametro_balanca_item";
    // Both keys go through describeKey, so a key must match in form as well as in number.
    EXPECT_EQ(describeKey(actual.id_parametro_balanca), describeKey(expected.id_parametro_balanca))
        << "id_parametro_balanca";
}

}  // namespace korva::peripherals::testing
