// The label query screen fed by a serial barcode reader: a socat pseudo-terminal pair plays the
// reader, PORT.INI in the working directory names the port, the terminal's configuration in the
// plant database says whether it has a reader.
#include <gtest/gtest.h>
#include <termios.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <optional>
#include <thread>

#include "banco_teste.h"
#include "korva/forms/alert_form.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/platform/application.h"
#include "korva/platform/panel.h"
#include "korva/platform/sound.h"
#include "korva/platform/testing.h"
#include "korva/serial/com_data_packet.h"
#include "korva/serial/com_port.h"
#include "pty_pair.h"

namespace korva::labels {
namespace {

using namespace std::chrono_literals;
using platform::SoundCounters;
using serial::testing::PtyPair;
using serial::testing::spin;
using serial::testing::waitUntil;
using teste::BancoTeste;
namespace testkit = platform::testkit;

const QString kNaoParametrizado = QStringLiteral("Códio de Barras não parametrizado!");
const QString kNaoIniciado = QStringLiteral("Não foi possível iniciar o leitor na porta: ");

class LeitorSerial : public ::testing::Test {
protected:
    void SetUp() override {
        BancoTeste::instancia().definirEmpresa(1);
        SoundCounters::reset();
        ASSERT_TRUE(pty_.start()) << "socat could not make a pseudo-terminal pair";
        ASSERT_TRUE(pasta_.isValid());
        pastaAnterior_ = QDir::currentPath();
        QDir::setCurrent(pasta_.path());
        terminal("TERMINAL01");
        // COM1 is where the port goes without a settings file.
        qputenv("KORVA_SERIAL_COM1", QFile::encodeName(pty_.portEnd()));
        escreverPortIni("[ComPort2]\nPort=COM1\n");
    }

    void TearDown() override {
        delete tela.data();
        if (escritor_.joinable()) {
            escritor_.join();
        }
        QDir::setCurrent(pastaAnterior_);
        qunsetenv("KORVA_SERIAL_COM1");
        qunsetenv("ClientName");
    }

    static void terminal(const char* nome) { qputenv("ClientName", nome); }

    void escreverPortIni(const QByteArray& conteudo) {
        QFile arquivo(pasta_.filePath(QStringLiteral("PORT.INI")));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivo.write(conteudo);
    }

    // Creates and shows the screen in normal mode; returns the alerts its show raised.
    std::vector<QString> mostrar() {
        tela = platform::createForm<TF_ConsultaEtiqueta>();
        return teste::comAlertas([&] { EXPECT_TRUE(testkit::showAndActivate(tela)); });
    }

    // The reader sends one line; runs the event loop until `feito` holds. Returns the alerts.
    std::vector<QString> ler(const QByteArray& linha, const std::function<bool()>& feito) {
        return teste::comAlertas([&] {
            EXPECT_TRUE(pty_.send(linha + "\r\n"));
            EXPECT_TRUE(waitUntil(feito)) << "the read was not handled: " << linha.left(40).constData();
        });
    }

    // A read the screen finds: waits for the box to show.
    std::vector<QString> lerCaixa(const QByteArray& codigo, const QString& caixa) {
        return ler(codigo,
                   [&] { return tela->numeroCaixa() == caixa && !tela->txtProduto->text().isEmpty(); });
    }

    // A read without layout: waits for the information message.
    void lerSemLayout(const QByteArray& linha, testkit::MessageRecorder& mensagens) {
        const std::size_t antes = mensagens.messages().size();
        ler(linha, [&] { return mensagens.messages().size() > antes; });
        ASSERT_EQ(mensagens.messages().size(), antes + 1);
        EXPECT_EQ(mensagens.messages().back().text, kNaoParametrizado);
        EXPECT_EQ(mensagens.messages().back().kind, platform::MessageKind::Information);
    }

    // Runs `acao` once on the alert when it shows modally: while it is up, the read that raised it
    // is still being handled. alertaAtendido() tells when it has run.
    void quandoAlerta(std::function<void(forms::TF_ImpressaoEtiquetasMensagem&)> acao) {
        vigia_.setInterval(10);
        QObject::connect(&vigia_, &QTimer::timeout, [this, acao = std::move(acao)] {
            auto* alerta = forms::F_ImpressaoEtiquetasMensagem.data();
            if (alerta && alerta->isVisible() && alerta->isShowingModal()) {
                vigia_.stop();
                acao(*alerta);
            }
        });
        vigia_.start();
    }
    bool alertaAtendido() const { return !vigia_.isActive(); }

    // Writes from a thread of its own, as a device does, while the event loop runs.
    void enviarAoFundo(QByteArray bytes) {
        escritor_ = std::thread([this, bytes = std::move(bytes)] { enviado_ = pty_.send(bytes); });
    }

    PtyPair pty_;
    QTemporaryDir pasta_;
    QString pastaAnterior_;
    QPointer<TF_ConsultaEtiqueta> tela;
    std::thread escritor_;
    std::atomic<bool> enviado_{false};
    QTimer vigia_;
};

TEST_F(LeitorSerial, AReadShowsTheBoxWithTheOkSound) {
    EXPECT_TRUE(mostrar().empty());
    ASSERT_TRUE(tela->ComPort2->Connected());
    EXPECT_EQ(tela->ComPort2->Device(), pty_.portEnd());
    EXPECT_EQ(tela->ComDataPacket2->StopString(), QByteArrayLiteral("\r\n"));
    EXPECT_EQ(tela->parametrizacaoPeriferico().TipoLeitor, "S");
    // The reader serves: manual entry is offered, not forced.
    EXPECT_FALSE(tela->cbCodBarManual->isChecked());
    EXPECT_TRUE(tela->cbCodBarManual->isEnabled());
    EXPECT_FALSE(tela->edtCodBar->isEnabled());

    // Blanks and control characters around the code are no part of the read.
    EXPECT_TRUE(lerCaixa(" \t20020115032401845203371000000001000114052437 ", "1000000001").empty());
    EXPECT_EQ(tela->edtCodBar->text(), QStringLiteral("1000000001"));
    EXPECT_TRUE(tela->dadosEntrada().isEmpty());
    EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 1);

    // A box that does not exist: the alert, and the next read works.
    EXPECT_EQ(ler("1999999999", [&] { return tela->numeroCaixa() == QLatin1String("1999999999"); }),
              std::vector<QString>{QStringLiteral("Caixa não localizada !")});
    EXPECT_TRUE(lerCaixa("1000000002", "1000000002").empty());
    EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 2);
}

TEST_F(LeitorSerial, WhatArrivesWhileAReadIsHandledIsDropped) {
    mostrar();
    ASSERT_TRUE(tela->ComPort2->Connected());
    // The alert of a box not found holds the read open; the reader sends again meanwhile.
    bool descartandoNulos = false;
    quandoAlerta([&](forms::TF_ImpressaoEtiquetasMensagem& alerta) {
        descartandoNulos = tela->ComPort2->DiscardNull();
        EXPECT_TRUE(pty_.send("1000000002\r\n"));
        EXPECT_TRUE(waitUntil([&] { return tela->ComPort2->BytesAvailable() >= 12; }));
        alerta.SpeedButton1->click();
    });
    ASSERT_TRUE(pty_.send("1999999999\r\n"));
    ASSERT_TRUE(
        waitUntil([&] { return tela->numeroCaixa() == QLatin1String("1999999999") && alertaAtendido(); }));
    spin(300ms);
    EXPECT_TRUE(descartandoNulos);
    EXPECT_FALSE(tela->ComPort2->DiscardNull());
    EXPECT_EQ(tela->numeroCaixa(), QStringLiteral("1999999999"));
    // The next read is taken.
    EXPECT_TRUE(lerCaixa("1000000003", "1000000003").empty());
}

TEST_F(LeitorSerial, ReadsWithoutALayoutAreRefusedAndKept) {
    mostrar();
    ASSERT_TRUE(tela->ComPort2->Connected());
    lerCaixa("1000000001", "1000000001");
    const QString produto = tela->txtProduto->text();
    testkit::MessageRecorder mensagens;

    lerSemLayout("     ", mensagens);  // a line of blanks is an empty read
    EXPECT_TRUE(tela->dadosEntrada().isEmpty());
    lerSemLayout("12345678901", mensagens);
    EXPECT_EQ(tela->dadosEntrada(), QStringLiteral("12345678901"));
    // The screen keeps the box it showed.
    EXPECT_EQ(tela->numeroCaixa(), QStringLiteral("1000000001"));
    EXPECT_EQ(tela->txtProduto->text(), produto);
    EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 1);

    lerCaixa("1000000002", "1000000002");
    EXPECT_TRUE(tela->dadosEntrada().isEmpty());
}

TEST_F(LeitorSerial, ReadsGoOnWhileManualEntryIsTicked) {
    mostrar();
    tela->cbCodBarManual->setChecked(true);
    ASSERT_TRUE(tela->edtCodBar->isEnabled());
    EXPECT_TRUE(lerCaixa("1000000003", "1000000003").empty());
    // Typing feeds the same handling.
    teste::comAlertas([&] {
        tela->edtCodBar->setFocus();
        tela->edtCodBar->selectAll();
        testkit::typeText(tela, QStringLiteral("1000000001"));
        testkit::pressKey(tela, Qt::Key_Return);
    });
    EXPECT_EQ(tela->numeroCaixa(), QStringLiteral("1000000001"));
    EXPECT_TRUE(lerCaixa("1000000002", "1000000002").empty());
}

TEST_F(LeitorSerial, TerminalsWithoutASerialReaderForceManualEntry) {
    // "s" is not "S"; a terminal without configuration has no reader either.
    for (const char* nome : {"TERMINAL_S_MINUSCULO", "TERMINAL02", "SEM_CONFIGURACAO"}) {
        SCOPED_TRACE(nome);
        terminal(nome);
        EXPECT_TRUE(mostrar().empty());
        EXPECT_FALSE(tela->ComPort2->Connected());
        EXPECT_TRUE(tela->cbCodBarManual->isChecked());
        EXPECT_FALSE(tela->cbCodBarManual->isEnabled());
        EXPECT_TRUE(tela->edtCodBar->isEnabled());
        delete tela.data();
    }
}

TEST_F(LeitorSerial, APortThatCannotOpenIsNamedAndManualEntryStaysOptional) {
    escreverPortIni("[ComPort2]\nPort=COM9\n");
    qputenv("KORVA_SERIAL_COM9", QFile::encodeName(pty_.portEnd() + QStringLiteral(".ausente")));
    EXPECT_EQ(mostrar(), std::vector<QString>{kNaoIniciado + QStringLiteral("COM9")});
    qunsetenv("KORVA_SERIAL_COM9");
    EXPECT_FALSE(tela->ComPort2->Connected());
    EXPECT_FALSE(tela->cbCodBarManual->isChecked());
    EXPECT_TRUE(tela->cbCodBarManual->isEnabled());
    // The operator goes on by typing.
    tela->cbCodBarManual->setChecked(true);
    EXPECT_TRUE(tela->edtCodBar->isEnabled());
}

TEST_F(LeitorSerial, AnUnreadableSettingsFileIsReportedAndTheNextShowRecovers) {
    QFile::remove(pasta_.filePath(QStringLiteral("PORT.INI")));
    ASSERT_TRUE(QDir(pasta_.path()).mkdir(QStringLiteral("PORT.INI")));
    testkit::MessageRecorder mensagens;
    mostrar();
    ASSERT_EQ(mensagens.messages().size(), 1u);
    EXPECT_EQ(mensagens.messages()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(mensagens.messages()[0].text.contains(QStringLiteral("PORT.INI")))
        << mensagens.messages()[0].text.toStdString();
    EXPECT_FALSE(tela->ComPort2->Connected());

    ASSERT_TRUE(QDir(pasta_.path()).rmdir(QStringLiteral("PORT.INI")));
    escreverPortIni("[ComPort2]\nPort=COM1\n");
    tela->hide();
    ASSERT_TRUE(testkit::showAndActivate(tela));
    EXPECT_EQ(mensagens.messages().size(), 1u);
    EXPECT_TRUE(tela->ComPort2->Connected());
    EXPECT_TRUE(lerCaixa("1000000001", "1000000001").empty());
}

TEST_F(LeitorSerial, EachShowReadsTheFileOntoTheDefaults) {
    escreverPortIni("[ComPort2]\nPort=COM1\nBaudRate=19200\nFlowControl=Software\nParity=Even\n");
    EXPECT_TRUE(mostrar().empty());
    ASSERT_TRUE(tela->ComPort2->Connected());
    EXPECT_EQ(tela->ComPort2->Settings().baudRate, 19200);
    EXPECT_EQ(tela->ComPort2->Settings().parity, serial::Parity::Even);
    EXPECT_FALSE(tela->ComPort2->Settings().flow.outCtsFlow);

    // The keys removed from the file give their defaults back at the next show of the same screen.
    emit tela->B_Sair->clicked(false);
    escreverPortIni("[ComPort2]\nPort=COM1\n");
    ASSERT_TRUE(testkit::showAndActivate(tela));
    ASSERT_TRUE(tela->ComPort2->Connected());
    EXPECT_EQ(tela->ComPort2->Settings(), serial::PortSettings{});
    termios linha{};
    ASSERT_TRUE(pty_.portTermios(linha));
    EXPECT_EQ(cfgetispeed(&linha), B9600);
    EXPECT_NE(linha.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(linha.c_iflag & IXON, 0u);
}

TEST_F(LeitorSerial, TheSettingsFileChoosesTheLine) {
    struct Caso {
        const char* oque;
        std::optional<QByteArray> portIni;
        speed_t velocidade;
        bool rtsCts;
        bool xonXoff;
    };
    const Caso casos[] = {
        {"no file: COM1, 9600, 8N1, hardware flow", std::nullopt, B9600, true, false},
        {"19200 in any case", "[comport2]\nbaudrate=19200\n", B19200, true, false},
        {"19201 gives 9600", "[ComPort2]\nBaudRate=19201\n", B9600, true, false},
        {"custom flow keeps the hardware flow", "[ComPort2]\nBaudRate=4800\nFlowControl=Custom\n", B4800,
         true, false},
        {"software flow", "[ComPort2]\nFlowControl=Software\n", B9600, false, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.oque);
        QFile::remove(pasta_.filePath(QStringLiteral("PORT.INI")));
        if (caso.portIni) {
            escreverPortIni(*caso.portIni);
        }
        EXPECT_TRUE(mostrar().empty());
        ASSERT_TRUE(tela->ComPort2->Connected());
        EXPECT_EQ(tela->ComPort2->Port(), QStringLiteral("COM1"));
        EXPECT_EQ(tela->ComPort2->Settings().dataBits, 8);
        EXPECT_EQ(tela->ComPort2->Settings().parity, serial::Parity::None);
        EXPECT_EQ(tela->ComPort2->Settings().stopBits, serial::StopBits::One);
        termios linha{};
        ASSERT_TRUE(pty_.portTermios(linha));
        EXPECT_EQ(cfgetispeed(&linha), caso.velocidade);
        EXPECT_EQ((linha.c_cflag & CRTSCTS) != 0, caso.rtsCts);
        EXPECT_EQ((linha.c_iflag & IXON) != 0, caso.xonXoff);
        delete tela.data();
    }
}

TEST_F(LeitorSerial, ANewShowReopensThePortAndExitClosesIt) {
    mostrar();
    QSignalSpy abriu(tela->ComPort2, &serial::ComPort::AfterOpen);
    QSignalSpy fechou(tela->ComPort2, &serial::ComPort::AfterClose);
    // A settings change between shows reaches the line: the port was closed and opened again.
    escreverPortIni("[ComPort2]\nPort=COM1\nBaudRate=38400\n");
    tela->hide();
    ASSERT_TRUE(testkit::showAndActivate(tela));
    EXPECT_EQ(fechou.count(), 1);
    EXPECT_EQ(abriu.count(), 1);
    ASSERT_TRUE(tela->ComPort2->Connected());
    termios linha{};
    ASSERT_TRUE(pty_.portTermios(linha));
    EXPECT_EQ(cfgetispeed(&linha), B38400);
    EXPECT_TRUE(lerCaixa("1000000001", "1000000001").empty());

    emit tela->B_Sair->clicked(false);
    EXPECT_FALSE(tela->ComPort2->Connected());
    EXPECT_EQ(fechou.count(), 2);

    // Closed from the window's frame, the screen stops listening as well.
    ASSERT_TRUE(testkit::showAndActivate(tela));
    ASSERT_TRUE(tela->ComPort2->Connected());
    tela->close();
    EXPECT_FALSE(tela->ComPort2->Connected());
}

TEST_F(LeitorSerial, ConsultationModeLeavesThePortClosed) {
    tela = platform::createForm<TF_ConsultaEtiqueta>();
    bool verificou = false;
    testkit::ModalAnswerer responder([&](QWidget*) {
        verificou = true;
        EXPECT_FALSE(tela->ComPort2->Connected());
        emit tela->B_Sair->clicked(false);
    });
    tela->AbrirFormModoConsulta(QStringLiteral("1000000001"));
    EXPECT_TRUE(verificou);
    EXPECT_EQ(tela->numeroCaixa(), QStringLiteral("1000000001"));
    EXPECT_FALSE(tela->ComPort2->Connected());
}

TEST_F(LeitorSerial, GarbageOnTheLineNeverStopsTheReader) {
    mostrar();
    ASSERT_TRUE(tela->ComPort2->Connected());
    testkit::MessageRecorder mensagens;

    // A megabyte without a line end is dropped; what follows its line end is read.
    enviarAoFundo(QByteArray(1 << 20, '7') + "\r\n1000000001\r\n");
    ASSERT_TRUE(waitUntil([&] { return tela->numeroCaixa() == QLatin1String("1000000001"); }, 60s));
    escritor_.join();
    EXPECT_TRUE(enviado_);

    // NUL bytes, invalid UTF-8 and a read of 10,000 characters fit no layout.
    lerSemLayout(QByteArray("10000\0"
                            "00002",
                            11),
                 mensagens);
    lerSemLayout(
        "\xFF\xFE\xFD"
        "1000000002"
        "\xFC\xFB\xFA\xF9\xF8",
        mensagens);
    lerSemLayout(QByteArray(10000, '4'), mensagens);
    EXPECT_EQ(tela->dadosEntrada().size(), 10000);
    EXPECT_EQ(tela->numeroCaixa(), QStringLiteral("1000000001"));

    EXPECT_TRUE(lerCaixa("1000000002", "1000000002").empty());
    EXPECT_TRUE(tela->ComPort2->Connected());
}

TEST_F(LeitorSerial, AVanishedReaderIsReportedAndReadsResumeWhenItIsBack) {
    mostrar();
    ASSERT_TRUE(tela->ComPort2->Connected());
    lerCaixa("1000000001", "1000000001");

    const std::vector<QString> alertas = teste::comAlertas([&] {
        pty_.stop();
        EXPECT_TRUE(waitUntil([&] { return !tela->ComPort2->Connected(); }));
        spin(100ms);
    });
    EXPECT_EQ(alertas, std::vector<QString>{QStringLiteral("Leitor desconectado da porta: COM1")});
    // The screen still takes typed codes.
    EXPECT_TRUE(tela->cbCodBarManual->isEnabled());

    // The device comes back under the same name: the screen reopens it by itself.
    ASSERT_TRUE(pty_.start());
    ASSERT_TRUE(waitUntil([&] { return tela->ComPort2->Connected(); }));
    EXPECT_TRUE(lerCaixa("1000000002", "1000000002").empty());
}

TEST_F(LeitorSerial, AReaderLostWhileAReadIsHandledLeavesThePortClean) {
    mostrar();
    ASSERT_TRUE(tela->ComPort2->Connected());
    // The alert of a box not found holds the read; the device goes away meanwhile.
    QStringList mensagens;
    quandoAlerta([&](forms::TF_ImpressaoEtiquetasMensagem& alerta) {
        pty_.stop();
        EXPECT_TRUE(waitUntil([&] { return !tela->ComPort2->Connected(); }));
        spin(100ms);
        mensagens << alerta.Panel1->caption();
        alerta.SpeedButton1->click();
    });
    ASSERT_TRUE(pty_.send("1999999999\r\n"));
    ASSERT_TRUE(
        waitUntil([&] { return tela->numeroCaixa() == QLatin1String("1999999999") && alertaAtendido(); }));
    spin(100ms);
    // The alert on screen took the news of the lost reader.
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("Leitor desconectado da porta: COM1")});
    EXPECT_FALSE(tela->ComPort2->DiscardNull());

    // Back again: a NUL byte inside a read is part of it (11 characters, no layout).
    ASSERT_TRUE(pty_.start());
    ASSERT_TRUE(waitUntil([&] { return tela->ComPort2->Connected(); }));
    testkit::MessageRecorder recados;
    lerSemLayout(QByteArray("10000\0"
                            "00001",
                            11),
                 recados);
}

}  // namespace
}  // namespace korva::labels
