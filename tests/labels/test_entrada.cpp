// The host's way into the screen: the clock check of a modal call, modeless calls, and the main
// window rule.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QToolButton>

#include "banco_teste.h"
#include "korva/labels/entrada_consulta_etiqueta.h"
#include "korva/platform/application.h"
#include "korva/platform/gtest_printers.h"
#include "korva/platform/testing.h"

namespace korva::labels {
namespace {

using teste::BancoTeste;
namespace testkit = platform::testkit;

const QString kAviso = QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
constexpr double kSegundo = 1.0 / 86400.0;

TEST(RelogiosConferem, ThreeHoursEitherWayIncluded) {
    const double local = 46000.5;
    const std::pair<double, bool> casos[] = {
        {0.0, true},  {0.125, true}, {-0.125, true}, {0.125 + kSegundo, false}, {-0.125 - kSegundo, false},
        {3.0, false}, {-3.0, false},
    };
    for (const auto& [diferenca, confere] : casos) {
        EXPECT_EQ(relogiosConferem(local + diferenca, local), confere) << diferenca;
    }
}

class Entrada : public ::testing::Test {
protected:
    void SetUp() override { BancoTeste::instancia().definirEmpresa(1); }
    void TearDown() override {
        BancoTeste::instancia().definirDesvioRelogio(0);
        delete F_ConsultaEtiqueta.data();
    }

    // Starts the call early in a second, so that the server's clock and the workstation's are
    // read within the same second.
    static void aguardarInicioDeSegundo() {
        while (QTime::currentTime().msec() > 300) {
            QThread::msleep(20);
        }
    }

    // A modal call; while the screen is up it is checked and closed with F10.
    bool chamarModal(int32_t ignorado = 0) {
        bool abriu = false;
        testkit::ModalAnswerer responder(
            [&](QWidget* janela) {
                abriu = janela == F_ConsultaEtiqueta.data() && janela->isVisible();
                EXPECT_EQ(platform::Application::instance().mainForm(), janela);
                testkit::pressKey(janela, Qt::Key_F10);
            },
            3000);
        aguardarInicioDeSegundo();
        ExecutarConsultaEtiqueta(ignorado, true);
        return abriu;
    }
};

TEST_F(Entrada, ModalOpensWithinThreeHoursEitherWay) {
    for (double desvio : {0.0, 10800.0, -10800.0}) {
        SCOPED_TRACE(desvio);
        BancoTeste::instancia().definirDesvioRelogio(desvio);
        testkit::MessageRecorder mensagens;
        EXPECT_TRUE(chamarModal(static_cast<int32_t>(desvio)));
        EXPECT_TRUE(mensagens.messages().empty());
        // The screen of the call is freed when it returns.
        EXPECT_TRUE(F_ConsultaEtiqueta.isNull());
        EXPECT_EQ(platform::Application::instance().mainForm(), nullptr);
    }
}

TEST_F(Entrada, ModalWarnsAndFreesTheScreenBeyondThreeHours) {
    for (double desvio : {10801.0, -10801.0, -86400.0 * 2}) {
        SCOPED_TRACE(desvio);
        BancoTeste::instancia().definirDesvioRelogio(desvio);
        testkit::MessageRecorder mensagens;
        EXPECT_FALSE(chamarModal());
        ASSERT_EQ(mensagens.messages().size(), 1u);
        EXPECT_EQ(mensagens.messages()[0].text, kAviso);
        EXPECT_EQ(mensagens.messages()[0].kind, platform::MessageKind::Warning);
        EXPECT_EQ(mensagens.messages()[0].buttons, platform::MessageButtons(platform::mbOk));
        EXPECT_TRUE(F_ConsultaEtiqueta.isNull());
    }
}

TEST_F(Entrada, ModelessOpensWhateverTheClocksAndHidesWhenClosed) {
    BancoTeste::instancia().definirDesvioRelogio(-86400.0 * 3);
    testkit::MessageRecorder mensagens;
    testkit::QuitRequestSpy pedidosDeSaida;
    ExecutarConsultaEtiqueta(-1, false);
    ASSERT_FALSE(F_ConsultaEtiqueta.isNull());
    EXPECT_TRUE(F_ConsultaEtiqueta->isVisible());
    EXPECT_FALSE(F_ConsultaEtiqueta->isShowingModal());
    EXPECT_TRUE(mensagens.messages().empty());
    EXPECT_EQ(platform::Application::instance().mainForm(), F_ConsultaEtiqueta.data());

    // The main window closes like any other screen: hidden, still there, the host's loop untouched.
    emit F_ConsultaEtiqueta->B_Sair->clicked(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(F_ConsultaEtiqueta.isNull());
    EXPECT_FALSE(F_ConsultaEtiqueta->isVisible());
    EXPECT_EQ(pedidosDeSaida.count(), 0);
}

}  // namespace
}  // namespace korva::labels
