// The loader on the plant database itself: its schema and its demo terminals.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "korva/data/database.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/peripherals/rotinas.h"

namespace korva::peripherals {
namespace {

// Builds a value from "t" and two std::random_device draws, so each suite run passes different
// strings as the second and third fields of the settings given to korvadb::create.
std::string randomSecret() {
    std::random_device random;
    return "t" + std::to_string(random()) + std::to_string(random());
}

// The demo plant is built once for the whole suite in SetUpTestSuite, and every test reads the
// same database without changing it.
class DemoPlant : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::random_device random;
        // A random suffix keeps two runs, or the folder left by an earlier run, from sharing one
        // database file.
        folder_ =
            std::filesystem::temp_directory_path() / ("korva-peripherals-demo-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        owner_ =
            korvadb::create((folder_ / "plant.db").string(), {"OPERADOR", randomSecret(), randomSecret(), 1});
        // The demo rows must be loaded before any test runs, because every expectation below reads
        // them.
        korvadb::loadDemoData(*owner_);
        // The loader calls below take no database argument; this TDatabase shares the demo
        // connection's handle so that the loader has an open connection to read.
        database_ = new data::TDatabase("Data_Base");
        database_->SetHandle(owner_->handle());
    }

    static void TearDownTestSuite() {
        // The TDatabase is deleted before the connection is closed, because it holds the
        // connection's handle.
        delete database_;
        owner_->close();
        owner_.reset();
        // The error_code overload of remove_all reports a folder that can't be removed without
        // throwing out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    static inline std::filesystem::path folder_;
    static inline std::shared_ptr<engine::Connection> owner_;
    // A raw pointer owned by the fixture; it is created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static inline data::TDatabase* database_ = nullptr;
};

// The same terminal name is checked under companies 1 and 2, and SCOPED_TRACE labels any failure
// with the company being checked.
TEST_F(DemoPlant, ReaderTerminalsOfBothCompanies) {
    for (int32_t company : {1, 2}) {
        SCOPED_TRACE(company);
        const TParametrizacaoPeriferico r = CarregaParametrizacaoPeriferico(company, "TERMINAL01");
        EXPECT_TRUE(r.Parametrizado);
        EXPECT_EQ(r.TipoLeitor, "S");
        EXPECT_EQ(r.PortaComunicacaoLeitor, "COM2");
        EXPECT_EQ(r.ParidadeLeitor, ppNenhum);
        EXPECT_EQ(r.ControleFluxoLeitor, cfNenhum);
        EXPECT_EQ(r.TipoRotinaBalanca, "G");
        // A reader terminal has no scale item, and its empty value is expected to read as 0.0
        // through VariantAsReal.
        EXPECT_EQ(VariantAsReal(r.id_parametro_balanca_item), 0.0);
    }
    const TParametrizacaoPeriferico typed = CarregaParametrizacaoPeriferico(1, "TERMINAL02");
    EXPECT_TRUE(typed.Parametrizado);
    EXPECT_EQ(typed.TipoLeitor, "");
    EXPECT_EQ(typed.portaImpressora1, "\\\\SERVIDOR\\ZEBRA01");
    // Company 3 has no row for this terminal, so the result comes back with Parametrizado false.
    EXPECT_FALSE(CarregaParametrizacaoPeriferico(3, "TERMINAL01").Parametrizado);
}

TEST_F(DemoPlant, WeighingTerminalWithTwoScales) {
    // Without a third argument, the loader is expected to pick scale item 31 of this terminal.
    const TParametrizacaoPeriferico serial = CarregaParametrizacaoPeriferico(1, "BALANCA01");
    EXPECT_EQ(VariantAsReal(serial.id_parametro_balanca_item), 31.0);
    EXPECT_EQ(serial.Balanca, "INDICADOR BR-3000");
    EXPECT_EQ(serial.TipoRotinaBalanca, "T");
    EXPECT_EQ(serial.PortaComunicacao, "COM4");
    EXPECT_EQ(serial.BitsSegundos, 4800);
    EXPECT_EQ(serial.BitsDados, 8);
    EXPECT_EQ(serial.Paridade, ppImpar);
    EXPECT_EQ(serial.VariacaoVerificacaoPeso, 2.0);
    EXPECT_EQ(serial.FormaEnvioPeso, 1);
    EXPECT_EQ(serial.PosicaoInicioIndicadorPesagem, 12);
    EXPECT_EQ(serial.TamanhoBuffer, 64);
    EXPECT_EQ(serial.ComandoLeituraPrix, 5);
    EXPECT_EQ(serial.protocoloCapturaPeso, 2);
    EXPECT_EQ(serial.ParidadeLeitor2, ppImpar);
    // Stop bits are read as a fractional value; 1.5 must survive the load without being rounded.
    EXPECT_EQ(serial.BitsParadaLeitor2, 1.5);
    EXPECT_EQ(serial.EquipClasBitsParada, 2.0);
    EXPECT_EQ(serial.ParidadeLeitorPH, ppMarca);

    // The third argument selects the terminal's second scale, item 32. Its serial fields hold
    // different values, and its network fields are filled in.
    const TParametrizacaoPeriferico network = CarregaParametrizacaoPeriferico(1, "BALANCA01", 32);
    EXPECT_EQ(network.Balanca, "PLATAFORMA WS-200");
    EXPECT_EQ(network.TipoRotinaBalanca, "G");
    EXPECT_EQ(network.PortaComunicacao, "COM1");
    EXPECT_EQ(network.Paridade, ppNenhum);
    EXPECT_EQ(network.balancaComunicacao, "TCP");
    EXPECT_EQ(network.balancaIP, "192.168.10.41");
    EXPECT_EQ(network.balancaIpPorta, 4001);
    EXPECT_EQ(network.FormaEnvioPeso, 3);
    EXPECT_EQ(network.TamanhoBuffer, 128);
}

}  // namespace
}  // namespace korva::peripherals
