// Hostile reads through the label query screen: quotes, SQL text, the LIKE wildcards, control
// characters, invalid UTF-8, emoji and a very long read. Each is decoded or refused by the
// layout rules; none finds a box it should not, writes, or leaves anything of a box on screen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "banco_teste.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/historico_operacoes.h"
#include "korva/platform/panel.h"
#include "korva/platform/testing.h"

namespace korva::labels {
namespace {

using teste::BancoTeste;
using teste::comAlertas;
namespace testkit = platform::testkit;

const QString kInvalido = QStringLiteral("Código de barra inválido !");
const QString kNaoLocalizada = QStringLiteral("Caixa não localizada !");

struct LeituraHostil {
    const char* titulo;
    QString leitura;
};

std::vector<LeituraHostil> leiturasHostis() {
    return {
        // Ten characters: the internal label's layout takes the whole read as the box number.
        {"quote and SQL", QStringLiteral("' OR 1=1--")},
        {"closing quote and comment", QStringLiteral("1000000'--")},
        {"percent signs", QStringLiteral("%%%%%%%%%%")},
        {"percent after a real prefix", QStringLiteral("100000000%")},
        {"underscores", QStringLiteral("__________")},
        {"underscore inside a real number", QStringLiteral("10000000_1")},
        {"backslash escape", QStringLiteral("100000000\\")},
        {"statement", QStringLiteral("1;DROP TAB")},
        {"NUL inside", QStringLiteral("10000") + QChar(0) + QStringLiteral("0001")},
        {"tab and carriage return", QStringLiteral("10000\t\r0001")},
        {"invalid UTF-8", QString::fromUtf8("1000\xff\xfe\xc3(01")},
        {"emoji", QString::fromUtf8(
                      "\xF0\x9F\x90\x84\xF0\x9F\x90\x84\xF0\x9F\x90\x84\xF0\x9F\x90\x84\xF0\x9F\x90\x84")},
        {"right-to-left mark", QStringLiteral("100000000") + QChar(0x202E)},
        // Other lengths: layouts of their own, or none.
        {"44 characters of SQL", QStringLiteral("20020115032401845203' OR ''='0001000114052437")},
        {"one hundred thousand characters", QString(100000, QLatin1Char('9'))},
        {"one hundred thousand quotes", QString(100000, QLatin1Char('\''))},
    };
}

class EntradaHostil : public ::testing::Test {
protected:
    void SetUp() override {
        BancoTeste::instancia().definirEmpresa(1);
        tela = platform::createForm<TF_ConsultaEtiqueta>();
        ASSERT_TRUE(testkit::showAndActivate(tela));
    }
    void TearDown() override { delete tela.data(); }

    // Reads `codigo` as the field hands it over (what a reader or a paste leaves in it).
    std::vector<QString> ler(const QString& codigo) {
        return comAlertas([&] {
            tela->edtCodBar->setFocus();
            tela->edtCodBar->setText(codigo);
            testkit::pressKey(tela, Qt::Key_Return);
        });
    }

    std::string alteracoes() { return BancoTeste::instancia().marcaDeEscritas(); }

    void esperarTelaVazia() {
        for (QLabel* rotulo : {tela->txtProduto, tela->txtLote, tela->txtPesoLiquido, tela->lblEndereco,
                               tela->txtPallet, tela->txtStatus}) {
            EXPECT_TRUE(rotulo->text().isEmpty())
                << rotulo->objectName().toStdString() << ": " << rotulo->text().toStdString();
        }
        EXPECT_FALSE(tela->B_DetalhesEtiqueta->isEnabled());
        EXPECT_EQ(tela->ctrlgrdOperacao->model()->rowCount(), 0);
        EXPECT_FALSE(tela->pnlStatus->isVisible());
    }

    QPointer<TF_ConsultaEtiqueta> tela;
};

TEST_F(EntradaHostil, EachHostileReadIsRefusedOrFindsNothingAndWritesNothing) {
    for (const LeituraHostil& caso : leiturasHostis()) {
        SCOPED_TRACE(caso.titulo);
        // A real box first: a hostile read must leave nothing of it on screen either.
        ASSERT_TRUE(ler(QStringLiteral("1000000001")).empty());
        ASSERT_FALSE(tela->txtProduto->text().isEmpty());
        const std::string antes = alteracoes();

        const std::vector<QString> alertas = ler(caso.leitura);

        ASSERT_EQ(alertas.size(), 1u);
        EXPECT_TRUE(alertas[0] == kNaoLocalizada || alertas[0] == kInvalido) << alertas[0].toStdString();
        if (alertas[0] == kNaoLocalizada) {
            esperarTelaVazia();
        }
        EXPECT_EQ(alteracoes(), antes) << "a read wrote to the database";
        EXPECT_TRUE(tela->isVisible());
    }
}

TEST_F(EntradaHostil, TheScreenStillReadsARealBoxAfterHostileReads) {
    for (const LeituraHostil& caso : leiturasHostis()) {
        ler(caso.leitura);
    }
    EXPECT_TRUE(ler(QStringLiteral("1000000006")).empty());
    EXPECT_FALSE(tela->txtProduto->text().isEmpty());
    EXPECT_TRUE(tela->B_DetalhesEtiqueta->isEnabled());
    EXPECT_GT(tela->ctrlgrdOperacao->model()->rowCount(), 0);
}

// What a typist can enter: the printable hostile reads, key by key.
TEST_F(EntradaHostil, TypedQuotesAndWildcardsFindNoBox) {
    for (const QString& codigo : {QStringLiteral("' OR 1=1--"), QStringLiteral("100000000%"),
                                  QStringLiteral("10000000_1"), QStringLiteral("'||'1'||'0")}) {
        SCOPED_TRACE(codigo.toStdString());
        const std::vector<QString> alertas = comAlertas([&] {
            tela->edtCodBar->setFocus();
            tela->edtCodBar->selectAll();
            QTest::keyClicks(tela->edtCodBar, codigo);
            testkit::pressKey(tela, Qt::Key_Return);
        });
        EXPECT_EQ(alertas, std::vector<QString>{kNaoLocalizada});
        esperarTelaVazia();
    }
}

}  // namespace
}  // namespace korva::labels
