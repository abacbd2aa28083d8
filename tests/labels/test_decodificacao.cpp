// Decoding a read into the box number: the layout arithmetic alone, then through the screen on
// the layouts of the database.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "banco_teste.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/decodificacao.h"
#include "korva/platform/gtest_printers.h"
#include "korva/platform/testing.h"

namespace korva::labels {
namespace {

using teste::BancoTeste;
using teste::comAlertas;

// Each case pairs a raw read with its trimmed form. Spaces, tabs, CR/LF and control bytes such as
// \x01 and \x02 go from both ends, but the inner space of "RE 1000" stays. A read made only of
// blanks trims to an empty QString, and an accented first letter is kept.
TEST(Aparar, RemovesBlanksAndControlCharactersAtBothEnds) {
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("1000000001"), QStringLiteral("1000000001")},
        {QStringLiteral("  1000000001\r\n"), QStringLiteral("1000000001")},
        {QStringLiteral("\t\x01"
                        "RE 1000\x02 "),
         QStringLiteral("RE 1000")},
        {QStringLiteral(" \r\n\t "), QString()},
        {QStringLiteral("Ção "), QStringLiteral("Ção")},
    };
    for (const auto& [entrada, esperado] : casos) {
        // The raw read goes into the failure message, so a failing case can be told apart from the
        // others.
        EXPECT_EQ(aparar(entrada), esperado) << entrada.toStdString();
    }
}

// Going by the cases, the four values of CampoNumeroCaixa are a 1-based start, a length, the
// length of the code that follows the box number, and a flag. Only flag 1 appends that code; flag
// 2 behaves like 0.
TEST(ExtrairNumeroCaixa, FollowsTheLayout) {
    struct Caso {
        const char* descricao;
        QString leitura;
        CampoNumeroCaixa campo;
        std::optional<QString> esperado;
    };
    // For {23, 10, 4, 1} on this label, characters 23 to 32 are "1000000001" and characters 33 to
    // 36 are "0001". Together they give "10000000010001".
    const QString etiqueta = QStringLiteral("20020115032401845203371000000001000114052437");
    // A start of 0 or below counts as 1. A field that runs one character past the read ("ABCDEFG",
    // 6 + 3 - 1 = 8 > 7) gives nullopt, as does a negative length or an appended code past the
    // end. A zero length gives an empty string, not nullopt, even when it starts past the end.
    const Caso casos[] = {
        {"whole read", QStringLiteral("1000000001"), {1, 10, 0, 0}, QStringLiteral("1000000001")},
        {"box label", etiqueta, {23, 10, 4, 0}, QStringLiteral("1000000001")},
        {"box label with factory code", etiqueta, {23, 10, 4, 1}, QStringLiteral("10000000010001")},
        {"flag other than 1", etiqueta, {23, 10, 4, 2}, QStringLiteral("1000000001")},
        {"position 0 counts as 1", QStringLiteral("ABCDEF"), {0, 3, 0, 0}, QStringLiteral("ABC")},
        {"negative position counts as 1", QStringLiteral("ABCDEF"), {-4, 3, 0, 0}, QStringLiteral("ABC")},
        {"ends at the last character", QStringLiteral("ABCDEFGH"), {6, 3, 0, 0}, QStringLiteral("FGH")},
        {"one character short", QStringLiteral("ABCDEFG"), {6, 3, 0, 0}, std::nullopt},
        {"starts past the end", QStringLiteral("ABCDE"), {7, 1, 0, 0}, std::nullopt},
        {"no characters", QStringLiteral("ABCDE"), {3, 0, 0, 0}, QString()},
        {"no characters past the end", QStringLiteral("ABCDE"), {9, 0, 0, 0}, QString()},
        {"negative length", QStringLiteral("ABCDE"), {1, -1, 0, 0}, std::nullopt},
        {"factory code past the end", QStringLiteral("RE1000000020"), {3, 10, 4, 1}, std::nullopt},
        {"factory code without box number", QStringLiteral("ABCDE"), {1, 0, 2, 1}, QStringLiteral("AB")},
    };
    // The description goes into the failure message, since every case shares one loop.
    for (const Caso& caso : casos) {
        EXPECT_EQ(extrairNumeroCaixa(caso.leitura, caso.campo), caso.esperado) << caso.descricao;
    }
}

// Each test gets its own consultation screen, shown and active, with company 1 selected.
class DecodificacaoNaTela : public ::testing::Test {
protected:
    void SetUp() override {
        // The show reads the terminal's configuration: the database comes first.
        BancoTeste::instancia().definirEmpresa(1);
        tela = platform::createForm<TF_ConsultaEtiqueta>();
        ASSERT_TRUE(platform::testkit::showAndActivate(tela));
    }
    // The company is set back to 1 so that the cases that switch companies do not leak into the
    // next test.
    void TearDown() override {
        delete tela.data();
        BancoTeste::instancia().definirEmpresa(1);
    }

    // QPointer turns null if the form is destroyed elsewhere, so deleting tela.data() then deletes
    // nothing.
    QPointer<TF_ConsultaEtiqueta> tela;
};

TEST_F(DecodificacaoNaTela, LayoutsOfTheDatabaseDecideTheBoxNumber) {
    const QString invalido = QStringLiteral("Código de barra inválido !");
    const QString naoLocalizada = QStringLiteral("Caixa não localizada !");
    struct Caso {
        const char* descricao;
        int empresa;
        QString leitura;
        QString alerta;       // empty: the box is found
        QString numeroCaixa;  // the decoded number, when the read is valid
    };
    // The reads differ so each case meets a different layout of the company, and the expected
    // numbers follow the arithmetic tested above. Example: on the last read, company 3 yields
    // characters 23 to 32, "2000000101", while company 2 also appends characters 33 to 36, "0042".
    const Caso casos[] = {
        {"position 1", 1, QStringLiteral("ABCDEFG"), naoLocalizada, QStringLiteral("ABC")},
        {"position 0 as 1", 1, QStringLiteral("ABCDEF"), naoLocalizada, QStringLiteral("ABC")},
        {"exactly long enough", 1, QStringLiteral("ABCDEFGH"), naoLocalizada, QStringLiteral("FGH")},
        {"one character short", 1, QStringLiteral("ABCDEFGHI"), invalido, {}},
        {"position past the end", 1, QStringLiteral("ABCDE"), invalido, {}},
        {"no characters", 1, QStringLiteral("ABCDEFGHIJKLMN"), naoLocalizada, QString()},
        {"negative length", 1, QStringLiteral("ABCDEFGHIJKLMNO"), invalido, {}},
        {"layouts sharing a key: lowest id",
         1,
         QStringLiteral("1000000001100000"),
         {},
         QStringLiteral("1000000001")},
        {"field named twice: lowest id",
         1,
         QStringLiteral("10000000011000000"),
         {},
         QStringLiteral("1000000001")},
        {"layout without factory code", 2, QStringLiteral("1000000001"), {}, QStringLiteral("1000000001")},
        {"company without numbering row", 3, QStringLiteral("20020210032402540042102000000101004210032558"),
         naoLocalizada, QStringLiteral("2000000101")},
        {"company that prints the factory code",
         2,
         QStringLiteral("20020210032402540042102000000101004210032558"),
         {},
         QStringLiteral("20000001010042")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        // The layout set depends on the company, so it is switched before each read.
        BancoTeste::instancia().definirEmpresa(caso.empresa);
        // A new read: the field first loses the box number the previous case put there.
        tela->edtCodBar->clear();
        tela->edtCodBar->setText(caso.leitura);
        // Calling the exit handler directly decodes the read without typing, and every alert it
        // raises is collected.
        const std::vector<QString> alertas = comAlertas([&] { tela->edtCodBarExit(); });
        // With no alert the box was found, and the field now shows the decoded number in place of
        // the read.
        if (caso.alerta.isEmpty()) {
            EXPECT_TRUE(alertas.empty());
            EXPECT_EQ(tela->edtCodBar->text(), caso.numeroCaixa);
        } else {
            // Exactly one alert is expected, never a second one.
            EXPECT_EQ(alertas, std::vector<QString>{caso.alerta});
        }
        // A read that is not found still leaves its decoded number behind; an invalid read has
        // none, so that check is skipped.
        if (caso.alerta != invalido) {
            EXPECT_EQ(tela->numeroCaixa(), caso.numeroCaixa);
        }
        // Whatever the outcome, the raw read is kept as the input data.
        EXPECT_EQ(tela->dadosEntrada(), caso.leitura);
    }
}

}  // namespace
}  // namespace korva::labels
