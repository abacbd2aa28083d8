// The label query screen driven as an operator drives it: typed codes, Enter, F9, F10, the
// alerts, the sound, and consultation mode.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <QScreen>

#include "banco_teste.h"
#include "korva/forms/alert_form.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/historico_operacoes.h"
#include "korva/platform/colors.h"
#include "korva/platform/formats.h"
#include "korva/platform/gtest_printers.h"
#include "korva/platform/panel.h"
#include "korva/platform/sound.h"
#include "korva/platform/testing.h"

namespace korva::labels {
namespace {

using platform::SoundCounters;
using teste::BancoTeste;
using teste::comAlertas;
namespace testkit = platform::testkit;

// The alert captions, compared with what comAlertas returns.
const QString kInvalido = QStringLiteral("Código de barra inválido !");
// Shown when no box matches the read.
const QString kNaoLocalizada = QStringLiteral("Caixa não localizada !");

// Turns a model written with ',' for grouping and '.' for decimals into the workstation's
// separators. Commas pass through 0x1F first so the two swaps cannot collide: with ',' decimal and
// '.' group, "1,247.000" becomes "1.247,000".
QString numero(const QString& modelo) {
    const platform::NumberSeparators sep = platform::workstationSeparators();
    QString texto = modelo;
    texto.replace(',', QChar(0x1F)).replace('.', sep.decimal).replace(QChar(0x1F), sep.group);
    return texto;
}

// Every test starts on company 1 with zeroed sound counters and a shown, active screen; the ASSERT
// stops the test if the screen could not be activated.
class TelaConsulta : public ::testing::Test {
protected:
    void SetUp() override {
        BancoTeste::instancia().definirEmpresa(1);
        SoundCounters::reset();
        tela = platform::createForm<TF_ConsultaEtiqueta>();
        ASSERT_TRUE(testkit::showAndActivate(tela));
    }
    // Deleting through the QPointer is harmless when the screen is already gone, because the
    // pointer is then null.
    void TearDown() override { delete tela.data(); }

    // Types a code into the field and presses Enter; returns the alerts shown.
    std::vector<QString> digitar(const QString& codigo) {
        // selectAll makes the typed code replace whatever the field held, as a scanner's read
        // would.
        return comAlertas([&] {
            tela->edtCodBar->setFocus();
            tela->edtCodBar->selectAll();
            QTest::keyClicks(tela->edtCodBar, codigo);
            testkit::pressKey(tela, Qt::Key_Return);
        });
    }

    // The order is fixed, so two of these vectors compare label by label; txtStatus is left out
    // and checked on its own.
    std::vector<QString> textosCaixa() const {
        std::vector<QString> textos;
        for (QLabel* rotulo :
             {tela->txtProduto, tela->txtLote, tela->txtQuantidade, tela->txtPesoBruto, tela->txtTara,
              tela->txtPesoLiquido, tela->txtAlmoxarifado, tela->txtCamara, tela->lblEndereco,
              tela->txtOrdemProducao, tela->txtSif, tela->txtDataProducao, tela->txtDataEmissao,
              tela->txtDataValidade, tela->txtPallet, tela->txtSituacaoPallet, tela->txtHabilitacao}) {
            textos.push_back(rotulo->text());
        }
        return textos;
    }

    // Becomes null if the form is destroyed during a test.
    QPointer<TF_ConsultaEtiqueta> tela;
};

// Captions, colours, fonts and the empty box labels as the screen first appears, before any read.
TEST_F(TelaConsulta, WaitsForATypedCodeWhenShown) {
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Consulta Etiqueta"));
    EXPECT_EQ(tela->B_Sair->text(), QStringLiteral("<F10> &Sair"));
    EXPECT_EQ(tela->btnLocalizar->text(), QStringLiteral("<F9> &Localizar"));
    EXPECT_EQ(tela->btnLocalizar->toolTip(), QStringLiteral("Localiza Etiqueta"));
    EXPECT_EQ(tela->B_DetalhesEtiqueta->text(), QStringLiteral("Detalhes"));
    EXPECT_EQ(tela->B_DetalhesEtiqueta->toolTip(), QStringLiteral("Detalhes Etiqueta"));
    EXPECT_FALSE(tela->B_DetalhesEtiqueta->isEnabled());
    // A terminal without a serial reader: manual entry ticked and locked, the field ready.
    EXPECT_TRUE(tela->cbCodBarManual->isChecked());
    EXPECT_FALSE(tela->cbCodBarManual->isEnabled());
    EXPECT_TRUE(tela->edtCodBar->isEnabled());
    EXPECT_FALSE(tela->edtCodBar->isReadOnly());
    EXPECT_EQ(tela->edtCodBar->palette().color(QPalette::Base),
              platform::systemColor(platform::SystemColor::Window));
    EXPECT_EQ(tela->edtCodBar->font().family(), QStringLiteral("Arial Narrow"));
    EXPECT_EQ(tela->edtCodBar->font().pixelSize(), 40);
    EXPECT_FALSE(tela->pnlStatus->isVisible());
    EXPECT_EQ(tela->pnlStatus->size(), QSize(250, 41));
    EXPECT_TRUE(tela->lblEndereco->text().isEmpty());
    EXPECT_TRUE(tela->lblEndereco->font().bold());
    EXPECT_TRUE(tela->lblEndereco->font().underline());
    for (const QString& texto : textosCaixa()) {
        EXPECT_TRUE(texto.isEmpty()) << texto.toStdString();
    }
    EXPECT_EQ(tela->txtProduto->palette().color(QPalette::WindowText), platform::kNavy);
    EXPECT_TRUE(tela->txtProduto->font().bold());
    const auto* cabecalho = tela->findChild<QLabel*>(QStringLiteral("lblHistorico"));
    ASSERT_NE(cabecalho, nullptr);
    EXPECT_EQ(cabecalho->palette().color(QPalette::Window), QColor(0, 102, 151));
    EXPECT_EQ(cabecalho->palette().color(QPalette::WindowText), platform::kWhite);
}

// The weights go through numero so the expected text matches the workstation's number format.
TEST_F(TelaConsulta, TypedCodeFillsEveryLabelAndSoundsOnce) {
    EXPECT_TRUE(digitar(QStringLiteral("5000000001")).empty());

    const std::pair<QLabel*, QString> esperados[] = {
        {tela->txtProduto, QStringLiteral("200205 - ACÉM BOVINO CONGELADO")},
        {tela->txtLote, QStringLiteral("101 - PRODUÇÃO MERCADO INTERNO")},
        {tela->txtQuantidade, QStringLiteral("4")},
        {tela->txtPesoBruto, numero(QStringLiteral("1,247.000"))},
        {tela->txtTara, numero(QStringLiteral("1,234.500"))},
        {tela->txtPesoLiquido, numero(QStringLiteral("12.500"))},
        {tela->txtAlmoxarifado, QStringLiteral("10 - ESTOQUE DE CONGELADOS")},
        {tela->txtCamara, QStringLiteral("CÂMARA 02 - CONGELADOS")},
        {tela->lblEndereco, QStringLiteral("C02-RB-P01-N2")},
        {tela->txtOrdemProducao, QString()},
        {tela->txtSif, QStringLiteral("337")},
        {tela->txtDataProducao, QStringLiteral("02/03/2024 09:15:00")},
        {tela->txtDataEmissao, QStringLiteral("02/03/2024 09:15:00")},
        {tela->txtDataValidade, QStringLiteral("02/03/2025")},
        {tela->txtPallet, QStringLiteral("7003")},
        {tela->txtSituacaoPallet, QStringLiteral("ENCERRADO")},
        {tela->txtHabilitacao, QStringLiteral("CHN")},
        {tela->txtStatus, QStringLiteral("Desbloqueada")},
    };
    for (const auto& [rotulo, texto] : esperados) {
        EXPECT_EQ(rotulo->text(), texto) << rotulo->objectName().toStdString();
    }
    EXPECT_EQ(tela->edtCodBar->text(), QStringLiteral("5000000001"));
    EXPECT_EQ(tela->edtCodBar->selectedText(), QStringLiteral("5000000001"));
    EXPECT_TRUE(tela->B_DetalhesEtiqueta->isEnabled());
    EXPECT_TRUE(tela->pnlStatus->isVisible());
    EXPECT_EQ(tela->pnlStatus->color(), kStatusVerde);
    // The two operations in the history grid of this box.
    EXPECT_EQ(tela->ctrlgrdOperacao->model()->rowCount(), 2);
    // Exactly one OK sound and nothing else, no beep included.
    EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 1);
    EXPECT_EQ(SoundCounters::totalPlays(), 1);
    EXPECT_EQ(SoundCounters::beeps(), 0);
}

// The same box found from its number alone, from long labels of each company's layout, and from a
// padded, prefixed read. The field ends up showing the bare box number.
TEST_F(TelaConsulta, LabelsOfEachLayoutDecodeToTheirBox) {
    struct Caso {
        int empresa;
        QString leitura;
        QString numeroCaixa;
        QString habilitacao;
    };
    const Caso casos[] = {
        {1, QStringLiteral("1000000001"), QStringLiteral("1000000001"), QStringLiteral("UE")},
        {1, QStringLiteral("20020115032401845203371000000001000114052437"), QStringLiteral("1000000001"),
         QStringLiteral("UE")},
        {1, QStringLiteral("  RE1000000020 "), QStringLiteral("1000000020"), QString()},
        {2, QStringLiteral("20020210032402540042102000000101004210032558"), QStringLiteral("20000001010042"),
         QString()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.leitura.toStdString());
        // The company decides the layout, so it is set before each read, and the counters are
        // reset so each read's one sound is counted alone.
        BancoTeste::instancia().definirEmpresa(caso.empresa);
        SoundCounters::reset();
        EXPECT_TRUE(digitar(caso.leitura).empty());
        EXPECT_EQ(tela->edtCodBar->text(), caso.numeroCaixa);
        EXPECT_FALSE(tela->txtProduto->text().isEmpty());
        EXPECT_EQ(tela->txtHabilitacao->text(), caso.habilitacao);
        EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 1);
    }
}

// A good read first fills the screen; the bad read must then leave every box label, the status and
// the history exactly as they were.
TEST_F(TelaConsulta, InvalidCodeAlertsAndChangesNothingElse) {
    ASSERT_TRUE(digitar(QStringLiteral("1000000006")).empty());
    const std::vector<QString> antes = textosCaixa();
    const QString statusAntes = tela->txtStatus->text();
    SoundCounters::reset();

    // Company 2 widens the box number by the factory code, which lies past this label's end.
    BancoTeste::instancia().definirEmpresa(2);
    const std::vector<QString> alertas = digitar(QStringLiteral("RE1000000020"));

    EXPECT_EQ(alertas, std::vector<QString>{kInvalido});
    EXPECT_EQ(textosCaixa(), antes);
    EXPECT_EQ(tela->txtStatus->text(), statusAntes);
    // The field keeps the raw text of the bad read, not a decoded number.
    EXPECT_EQ(tela->edtCodBar->text(), QStringLiteral("RE1000000020"));
    EXPECT_TRUE(tela->B_DetalhesEtiqueta->isEnabled());
    // Still the history of the box read first.
    EXPECT_EQ(tela->ctrlgrdOperacao->model()->rowCount(), 3);
    EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 0);
    EXPECT_EQ(SoundCounters::plays(teste::kSomErro), 1);
}

// Each of the three reads empties the screen completely, whatever it held before; none of them
// plays the OK sound.
TEST_F(TelaConsulta, UnknownBoxClearsTheScreenAndAlerts) {
    ASSERT_TRUE(digitar(QStringLiteral("1000000006")).empty());
    SoundCounters::reset();

    // No box with that number; an EAN-13 decodes to an empty number; 11 characters have no layout.
    for (const QString& codigo :
         {QStringLiteral("1000000099"), QStringLiteral("7891234567895"), QStringLiteral("12345678901")}) {
        SCOPED_TRACE(codigo.toStdString());
        EXPECT_EQ(digitar(codigo), std::vector<QString>{kNaoLocalizada});
        EXPECT_TRUE(tela->edtCodBar->text().isEmpty());
        for (const QString& texto : textosCaixa()) {
            EXPECT_TRUE(texto.isEmpty()) << texto.toStdString();
        }
        EXPECT_FALSE(tela->B_DetalhesEtiqueta->isEnabled());
        EXPECT_EQ(tela->ctrlgrdOperacao->model()->rowCount(), 0);
        EXPECT_TRUE(tela->txtStatus->text().isEmpty());
        EXPECT_FALSE(tela->pnlStatus->isVisible());
    }
    EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 0);
}

// The alert is already visible, but not modal, so comAlertas answers nothing. The screen reuses
// that showing by changing its caption, and no error sound plays.
TEST_F(TelaConsulta, UnknownBoxDoesNotStackASecondAlert) {
    auto* alerta = forms::F_ImpressaoEtiquetasMensagem.data();
    ASSERT_NE(alerta, nullptr);
    alerta->Panel1->setCaption(QStringLiteral("Outro aviso"));
    alerta->show();
    SoundCounters::reset();

    tela->edtCodBar->setText(QStringLiteral("1000000099"));
    // Calls the field's exit handler directly, as leaving the field would.
    const std::vector<QString> alertas = comAlertas([&] { tela->edtCodBarExit(); });

    EXPECT_TRUE(alertas.empty());
    EXPECT_TRUE(tela->edtCodBar->text().isEmpty());
    EXPECT_EQ(alerta->Panel1->caption(), kNaoLocalizada);
    EXPECT_EQ(SoundCounters::plays(teste::kSomErro), 0);
    // Hidden again so the next tests find the alert closed.
    alerta->hide();
}

// A code of only spaces is ignored: the previous box stays, the field keeps its text and nothing
// sounds or beeps.
TEST_F(TelaConsulta, BlankCodeDoesNothing) {
    ASSERT_TRUE(digitar(QStringLiteral("1000000006")).empty());
    SoundCounters::reset();
    tela->edtCodBar->setText(QStringLiteral("   "));
    EXPECT_TRUE(comAlertas([&] { tela->edtCodBarExit(); }).empty());
    EXPECT_EQ(tela->txtProduto->text().isEmpty(), false);
    EXPECT_EQ(tela->edtCodBar->text(), QStringLiteral("   "));
    EXPECT_EQ(SoundCounters::totalPlays() + SoundCounters::beeps(), 0);
}

// F9 looks up the field's text, surrounding spaces included, without rewriting the field, without
// alerting and without any sound.
TEST_F(TelaConsulta, F9FindsATypedBoxNumberQuietly) {
    tela->edtCodBar->setText(QStringLiteral(" 1000000006 "));
    std::vector<QString> alertas = comAlertas([&] { testkit::pressKey(tela, Qt::Key_F9); });
    EXPECT_TRUE(alertas.empty());
    EXPECT_FALSE(tela->txtProduto->text().isEmpty());
    EXPECT_EQ(tela->txtStatus->text(), QStringLiteral("Vendida"));
    EXPECT_TRUE(tela->B_DetalhesEtiqueta->isEnabled());
    EXPECT_EQ(tela->edtCodBar->text(), QStringLiteral(" 1000000006 "));

    // A number that matches nothing only empties the box.
    tela->edtCodBar->setText(QStringLiteral("1000000099"));
    alertas = comAlertas([&] { testkit::pressKey(tela, Qt::Key_F9); });
    EXPECT_TRUE(alertas.empty());
    EXPECT_TRUE(tela->txtProduto->text().isEmpty());
    EXPECT_TRUE(tela->lblEndereco->text().isEmpty());
    EXPECT_FALSE(tela->B_DetalhesEtiqueta->isEnabled());
    EXPECT_EQ(tela->edtCodBar->text(), QStringLiteral("1000000099"));
    EXPECT_EQ(SoundCounters::totalPlays() + SoundCounters::beeps(), 0);
}

// F10 hides the screen.
TEST_F(TelaConsulta, F10ClosesTheScreen) {
    testkit::pressKey(tela, Qt::Key_F10);
    EXPECT_FALSE(tela->isVisible());
}

// Two boxes share this label; the one whose emission date sorts last as text is shown, and the
// query still holds both rows.
TEST_F(TelaConsulta, NewestLabelTextComesFirstAmongCurrentAndReversedBoxes) {
    ASSERT_TRUE(digitar(QStringLiteral("5000000002")).empty());
    // "15/01/2024" sorts after "02/03/2024" as text: the reversed box is shown, though older.
    EXPECT_EQ(tela->txtDataEmissao->text(), QStringLiteral("15/01/2024 07:00:00"));
    EXPECT_EQ(tela->txtQuantidade->text(), QStringLiteral("3"));
    EXPECT_EQ(tela->txtPesoLiquido->text(), numero(QStringLiteral("7.250")));
    EXPECT_EQ(tela->Q_LoteEntrada.RecordCount(), 2);
    EXPECT_EQ(tela->txtStatus->text(), QStringLiteral("Estornada"));
    EXPECT_EQ(tela->pnlStatus->color(), kStatusVermelho);
}

// Consultation mode runs its lookup while the screen is shown modally: the checks run from a
// timer inside that modal loop, then close the screen.
TEST_F(TelaConsulta, TheBoxNumberOnDisplayIsNoSecondRead) {
    const struct Caso {
        int empresa;
        QString codigo;
        QString caixa;
    } casos[] = {
        {1, QStringLiteral("1000000001"), QStringLiteral("1000000001")},
        // Company 2's number takes in the factory code: 14 characters that no layout decodes.
        {2, QStringLiteral("20020210032402540042102000000101004210032558"), QStringLiteral("20000001010042")},
    };
    // Company 2's number differs from its label, which is what makes a second decoding of it fail.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.empresa);
        BancoTeste::instancia().definirEmpresa(caso.empresa);
        SoundCounters::reset();
        EXPECT_TRUE(digitar(caso.codigo).empty());
        ASSERT_EQ(tela->edtCodBar->text(), caso.caixa);
        const std::vector<QString> caixa = textosCaixa();
        EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 1);

        // Enter again on the number the screen put there, then leaving the field: no decoding,
        // no lookup, no sound, no alert.
        const std::vector<QString> alertas = comAlertas([&] {
            tela->edtCodBar->setFocus();
            testkit::pressKey(tela, Qt::Key_Return);
            tela->edtCodBar->setFocus();
            // The tab focus reason mimics the operator tabbing out of the field.
            tela->ctrlgrdOperacao->setFocus(Qt::TabFocusReason);
        });
        EXPECT_TRUE(alertas.empty());
        EXPECT_EQ(tela->edtCodBar->text(), caso.caixa);
        EXPECT_EQ(textosCaixa(), caixa);
        EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 1);

        // The operator typing the code again is a new read: one lookup, one sound.
        EXPECT_TRUE(digitar(caso.codigo).empty());
        EXPECT_EQ(tela->edtCodBar->text(), caso.caixa);
        EXPECT_EQ(SoundCounters::plays(teste::kSomOK), 2);
    }
}

// The table is renamed back right after the failed read and before any assertion, since an ASSERT
// would return early and leave the shared plant broken for later tests.
TEST_F(TelaConsulta, AReadThatFailsOnTheDatabaseLeavesNothingOfThePreviousBox) {
    // Each query of a read in turn goes missing: the barcode layout and the company's setting,
    // read before the box query, the box query itself (its slaughter destinations) and the
    // history read after the new box was found (its blocks): the new box is not left half shown.
    struct Falha {
        const char* tabela;
        const char* fora;
    };
    const Falha falhas[] = {
        {"KORVA_PCP.PARAMETRO_CODIGO_BARRAS", "KORVA_PCP.PARAMETRO_CODIGO_BARRAS_FORA"},
        {"KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA", "KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA_FORA"},
        {"KORVA_PEC.DESTINO_ABATE", "KORVA_PEC.DESTINO_ABATE_FORA"},
        {"KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA", "KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA_FORA"},
    };
    auto renomear = [](const char* de, const char* para) { BancoTeste::instancia().renomearTabela(de, para); };
    // Running count of OK sounds since SetUp. Each round adds one for its first read and one for
    // its last, for example 1 then 2 in the first round, so the second round expects 3.
    int sons = 0;
    for (const Falha& falha : falhas) {
        SCOPED_TRACE(falha.tabela);
        EXPECT_TRUE(digitar(QStringLiteral("1000000001")).empty());
        ASSERT_EQ(SoundCounters::plays(teste::kSomOK), ++sons);
        ASSERT_FALSE(tela->lblEndereco->text().isEmpty());
        ASSERT_TRUE(tela->pnlStatus->isVisible());
        ASSERT_GT(tela->ctrlgrdOperacao->model()->rowCount(), 0);
        ASSERT_TRUE(tela->B_DetalhesEtiqueta->isEnabled());

        renomear(falha.tabela, falha.fora);
        // Records the database error the screen reports instead of the alert.
        testkit::MessageRecorder mensagens;
        const std::vector<QString> alertas = digitar(QStringLiteral("1000000006"));
        renomear(falha.fora, falha.tabela);

        EXPECT_TRUE(alertas.empty());
        ASSERT_FALSE(mensagens.messages().empty());
        // The table name without its schema, as in "DESTINO_ABATE" from "KORVA_PEC.DESTINO_ABATE".
        const QString nome = QString::fromLatin1(falha.tabela).section(QLatin1Char('.'), 1);
        EXPECT_TRUE(mensagens.messages()[0].text.contains(nome))
            << mensagens.messages()[0].text.toStdString();
        for (const QString& texto : textosCaixa()) {
            EXPECT_TRUE(texto.isEmpty()) << texto.toStdString();
        }
        EXPECT_FALSE(tela->pnlStatus->isVisible());
        EXPECT_EQ(tela->ctrlgrdOperacao->model()->rowCount(), 0);
        EXPECT_FALSE(tela->B_DetalhesEtiqueta->isEnabled());
        // The address is gone, so it opens nothing.
        ASSERT_TRUE(tela->lblEndereco->text().isEmpty());
        // Clicking the emptied address shows no alert.
        EXPECT_TRUE(comAlertas([&] { QTest::mouseClick(tela->lblEndereco, Qt::LeftButton); }).empty());
        EXPECT_EQ(SoundCounters::plays(teste::kSomOK), sons);

        // The next read works again.
        EXPECT_TRUE(digitar(QStringLiteral("1000000006")).empty());
        EXPECT_EQ(tela->txtStatus->text(), QStringLiteral("Vendida"));
        ++sons;
    }
}

// The form is 990 by 614, and its client area plus the toolbar fill that whole height.
TEST_F(TelaConsulta, TheClientAreaCountsTheToolbar) {
    EXPECT_EQ(tela->size(), QSize(990, 614));
    EXPECT_EQ(tela->clientArea()->height() + tela->Panel_ToolBar->height(), 614);
}

// The screen is moved to the corner, yet the alert, 896 by 130, opens within two pixels of the
// monitor's centre.
TEST_F(TelaConsulta, TheAlertOpensCentredOnTheScreen) {
    tela->move(0, 0);
    QRect alerta;
    QRect monitor;
    testkit::ModalAnswerer responder([&](QWidget* janela) {
        alerta = janela->geometry();
        monitor = janela->screen()->geometry();
        static_cast<forms::TF_ImpressaoEtiquetasMensagem*>(janela)->SpeedButton1->click();
    });
    tela->edtCodBar->setFocus();
    QTest::keyClicks(tela->edtCodBar, QStringLiteral("1000000099"));
    testkit::pressKey(tela, Qt::Key_Return);
    ASSERT_TRUE(responder.answered());
    EXPECT_EQ(alerta.size(), QSize(896, 130));
    EXPECT_LE((alerta.center() - monitor.center()).manhattanLength(), 2);
}

// The screen is not shown here, because AbrirFormModoConsulta shows it modally itself.
class TelaModoConsulta : public ::testing::Test {
protected:
    void SetUp() override {
        BancoTeste::instancia().definirEmpresa(1);
        SoundCounters::reset();
        tela = platform::createForm<TF_ConsultaEtiqueta>();
    }
    void TearDown() override { delete tela.data(); }

    QPointer<TF_ConsultaEtiqueta> tela;
};

// The checks run inside the modal loop; the ASSERT there ends only the lambda, and verificou shows
// that it ran. Emitting the exit button's clicked signal closes the screen, letting
// AbrirFormModoConsulta return.
TEST_F(TelaModoConsulta, LooksUpOnceWithTheInputLocked) {
    bool verificou = false;
    testkit::ModalAnswerer responder([&](QWidget* janela) {
        ASSERT_EQ(janela, tela.data());
        verificou = true;
        EXPECT_TRUE(tela->emModoConsulta());
        EXPECT_TRUE(tela->edtCodBar->isReadOnly());
        EXPECT_EQ(tela->edtCodBar->palette().color(QPalette::Base),
                  platform::systemColor(platform::SystemColor::ButtonFace));
        EXPECT_FALSE(tela->cbCodBarManual->isEnabled());
        EXPECT_FALSE(tela->cbCodBarManual->isChecked());
        EXPECT_FALSE(tela->btnLocalizar->isVisible());
        EXPECT_EQ(tela->edtCodBar->text(), QStringLiteral("1000000017"));
        EXPECT_EQ(tela->txtStatus->text(), QStringLiteral("Bloqueada"));
        // The address found by the lookup stays.
        EXPECT_FALSE(tela->lblEndereco->text().isEmpty());
        // The sound player is not prepared in this mode: a found box beeps.
        EXPECT_EQ(SoundCounters::beeps(), 1);
        EXPECT_EQ(SoundCounters::totalPlays(), 0);
        // F9 still runs the search, on what the field holds.
        tela->edtCodBar->setText(QStringLiteral("1000000006"));
        testkit::pressKey(tela, Qt::Key_F9);
        EXPECT_EQ(tela->txtStatus->text(), QStringLiteral("Vendida"));
        emit tela->B_Sair->clicked(false);
    });
    tela->AbrirFormModoConsulta(QStringLiteral("1000000017"));
    EXPECT_TRUE(verificou);
    EXPECT_FALSE(responder.timedOut());
    EXPECT_FALSE(tela->isVisible());
}

// An empty or whitespace-only code neither shows the screen nor enters consultation mode, each
// time.
TEST_F(TelaModoConsulta, BlankCodeDoesNotOpenTheScreen) {
    for (const QString& codigo : {QString(), QStringLiteral("  \t ")}) {
        tela->AbrirFormModoConsulta(codigo);
        EXPECT_FALSE(tela->isVisible());
        EXPECT_FALSE(tela->emModoConsulta());
    }
}

// The first screen creates the shared alert and owns it. A second screen reuses that alert, and
// deleting the second leaves it alive. Deleting the first frees it and nulls the global pointer.
TEST(AlertaCompartilhado, FreedOnlyByTheScreenThatMadeIt) {
    // Makes sure "Data_Base" holds a session before any screen is created.
    BancoTeste::instancia();
    {
        QPointer<TF_ConsultaEtiqueta> primeira = platform::createForm<TF_ConsultaEtiqueta>();
        QPointer<forms::TF_ImpressaoEtiquetasMensagem> alerta = forms::F_ImpressaoEtiquetasMensagem;
        ASSERT_NE(alerta, nullptr);
        EXPECT_EQ(alerta->owner(), primeira.data());
        QPointer<TF_ConsultaEtiqueta> segunda = platform::createForm<TF_ConsultaEtiqueta>();
        EXPECT_EQ(forms::F_ImpressaoEtiquetasMensagem, alerta);
        delete segunda.data();
        EXPECT_FALSE(alerta.isNull());
        delete primeira.data();
        EXPECT_TRUE(alerta.isNull());
        EXPECT_TRUE(forms::F_ImpressaoEtiquetasMensagem.isNull());
    }
}

}  // namespace
}  // namespace korva::labels
