// The traceability detail screen opened from "Detalhes": every part and kind of traceability,
// the grid, the warning when a box has none, and the screen freed on every way out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>

#include "banco_teste.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/consulta_etiqueta_detalhe.h"
#include "korva/labels/grade_dados.h"
#include "korva/platform/formats.h"
#include "korva/platform/gtest_printers.h"
#include "korva/platform/testing.h"

namespace korva::labels {
namespace {

using teste::BancoTeste;
using teste::comAlertas;
namespace testkit = platform::testkit;

// The exact warning text the screen must show when a box has no traceability;
// NoRowsWarnsWithoutAScreen compares it verbatim.
const QString kSemDetalhes = QStringLiteral("Etiqueta informada não possui detalhes!");

// A weight as the grid shows it ("##,###,##0.000" with the workstation's separators).
QString peso(double valor) {
    // Uses the grid's own pattern so expected cells carry the same separators and three decimals;
    // peso(252), for example, yields 252 followed by three zero decimals.
    return platform::formatFloat(QStringLiteral("##,###,##0.000"), valor);
}

// The server's day, `dias` days back, as the grid shows a date.
QString diaAtras(int dias) {
    // Asks the server rather than the test machine for the day, so expectations follow the same
    // SYSDATE as the data; TRUNC drops the time, so diaAtras(6) is the server's midnight six days
    // back, as DD/MM/YYYY.
    return QString::fromStdString(BancoTeste::instancia().valor(
        "SELECT TO_CHAR(TRUNC(SYSDATE) - " + std::to_string(dias) + ", 'DD/MM/YYYY') FROM DUAL"));
}

using Linhas = std::vector<std::vector<QString>>;

// Each test gets a freshly created and shown consultation screen, which is deleted afterwards.
class Rastreabilidade : public ::testing::Test {
protected:
    void SetUp() override {
        // Every case below is looked up under company 1, set before the form exists.
        BancoTeste::instancia().definirEmpresa(1);
        tela = platform::createForm<TF_ConsultaEtiqueta>();
        // A failed show or activation stops the test before any click is attempted.
        ASSERT_TRUE(testkit::showAndActivate(tela));
    }
    // tela is a QPointer, so if the form was already destroyed this deletes a null pointer and
    // does nothing.
    void TearDown() override { delete tela.data(); }

    void consultar(const QString& codigo) {
        // Types the code and runs the field's exit handler; the lookup must raise no alert, and
        // the code is printed if it does.
        tela->edtCodBar->setText(codigo);
        ASSERT_TRUE(comAlertas([&] { tela->edtCodBarExit(); }).empty()) << codigo.toStdString();
    }

    // Clicks "Detalhes"; reads the grid of the screen that opens and closes it.
    Linhas detalhes() {
        Linhas linhas;
        // The callback receives the window that opens; the grid is read inside it, while the
        // detail screen is still alive, and Sair then closes it.
        testkit::ModalAnswerer responder([&](QWidget* janela) {
            auto* detalhe = qobject_cast<TF_ConsultaEtiquetaDetalhe*>(janela);
            // An ASSERT inside the lambda only leaves the lambda, so a wrong window leaves linhas
            // empty and the caller's comparison fails.
            ASSERT_NE(detalhe, nullptr);
            const ModeloGrade* modelo = detalhe->cxGridPrincipalDBTV->modelo();
            for (int linha = 0; linha < modelo->rowCount(); ++linha) {
                std::vector<QString> textos;
                for (int coluna = 0; coluna < modelo->columnCount(); ++coluna) {
                    // Cells are compared as displayed text, which is why the expected rows are
                    // built with peso and diaAtras.
                    textos.push_back(modelo->texto(linha, coluna));
                }
                linhas.push_back(textos);
            }
            // Closing through Sair is the exit whose freeing the tests then check with
            // findChildren.
            emit detalhe->B_Sair->clicked(false);
        });
        tela->B_DetalhesEtiqueta->click();
        // The detail window must have appeared before the answerer gave up waiting.
        EXPECT_FALSE(responder.timedOut());
        return linhas;
    }

    // A QPointer lets TearDown and the checks cope with the form being destroyed early.
    QPointer<TF_ConsultaEtiqueta> tela;
};

// Each box exercises one kind of traceability; the rows must match in content and in grid order.
TEST_F(Rastreabilidade, EachPartAndKindListsItsLotsOrdered) {
    const QString santaLuzia = QStringLiteral("FAZENDA SANTA LUZIA - Rio Verde/GO");
    const QString tresLagoas = QStringLiteral("FAZENDA TRÊS LAGOAS - Dourados/MS");
    const struct Caso {
        const char* descricao;
        QString caixa;
        Linhas linhas;
    } casos[] = {
        {"supplier receptions (two boxes of one reception summed) and the print day's own boning, "
         "ordered together",
         QStringLiteral("1000000001"),
         {{diaAtras(9), QStringLiteral("8801"),
           QStringLiteral("1001 - FRIGORÍFICO BOA CARNE LTDA - SIF: 1234"), peso(160.7)},
          {diaAtras(8), QStringLiteral("8802"),
           QStringLiteral("1002 - DISTRIBUIDORA DE CARNES PANTANAL LTDA"), peso(62.1)},
          {diaAtras(6), QStringLiteral("1"), santaLuzia, peso(327.8)},
          {diaAtras(6), QStringLiteral("2"), tresLagoas, peso(252)}}},
        {"bone-in with a boning weighing: the weighing's weight for each quarter",
         QStringLiteral("1000000002"),
         {{diaAtras(6), QStringLiteral("1"), santaLuzia, peso(327.8)}}},
        {"bone-in without a boning weighing: the quarters' own weights",
         QStringLiteral("1000000003"),
         {{diaAtras(6), QStringLiteral("1"), santaLuzia, peso(64.5)},
          {diaAtras(6), QStringLiteral("2"), tresLagoas, peso(127.9)}}},
        {"offal: the box's weight for each lot of its production day with carcass weighings",
         QStringLiteral("1000000004"),
         {{diaAtras(6), QStringLiteral("1"), santaLuzia, peso(12.35)},
          {diaAtras(6), QStringLiteral("2"), tresLagoas, peso(12.35)}}},
        {"boneless from a table without weighings: the print day's boning (time of day ignored), "
         "each weighing once although its table printed two boxes that day",
         QStringLiteral("1000000005"),
         {{diaAtras(6), QStringLiteral("1"), santaLuzia, peso(327.8)},
          {diaAtras(6), QStringLiteral("2"), tresLagoas, peso(252)}}},
    };
    // One screen serves every case; each case runs a new lookup before opening the details.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        consultar(caso.caixa);
        EXPECT_EQ(detalhes(), caso.linhas);
        // After Sair, no detail form may remain as a child of the screen.
        EXPECT_TRUE(tela->findChildren<TF_ConsultaEtiquetaDetalhe*>().isEmpty());
    }
}

// Both boxes must produce one warning and no detail screen.
TEST_F(Rastreabilidade, NoRowsWarnsWithoutAScreen) {
    // 5000000010 traces to lots through its own table: its print day's boning is then not its
    // traceability, and it has no other.
    for (const QString& caixa : {QStringLiteral("1000000006"), QStringLiteral("5000000010")}) {
        SCOPED_TRACE(caixa.toStdString());
        consultar(caixa);
        testkit::MessageRecorder mensagens;
        // Any window that does open is closed at once, so a regression fails the check instead of
        // hanging the test.
        testkit::ModalAnswerer naoDeveAbrir([](QWidget* janela) { janela->close(); }, 300);
        tela->B_DetalhesEtiqueta->click();
        // answered() staying false shows no modal window appeared.
        EXPECT_FALSE(naoDeveAbrir.answered());
        // Exactly one message: a warning with the fixed text and only an OK button.
        ASSERT_EQ(mensagens.messages().size(), 1u);
        EXPECT_EQ(mensagens.messages()[0].text, kSemDetalhes);
        EXPECT_EQ(mensagens.messages()[0].kind, platform::MessageKind::Warning);
        EXPECT_EQ(mensagens.messages()[0].buttons, platform::MessageButtons(platform::mbOk));
        EXPECT_TRUE(tela->findChildren<TF_ConsultaEtiquetaDetalhe*>().isEmpty());
    }
}

// Calls exibirDetalhes directly with a day number counted from 30/12/1899, plus a fraction for the
// time of day.
TEST_F(Rastreabilidade, TheDayOfTheProductionDateCountsNotItsTime) {
    // Created with the screen as parent, then deleted explicitly at the end.
    QPointer<TF_ConsultaEtiquetaDetalhe> detalhe =
        platform::createForm<TF_ConsultaEtiquetaDetalhe>(tela.data());
    const double dia = std::stod(BancoTeste::instancia().valor(
        "SELECT TRUNC(DATA_IMPRESSA) - TO_DATE('30/12/1899', 'DD/MM/YYYY') FROM KORVA_PCP.LOTE_ENTRADA "
        "WHERE ID_LOTE_ENTRADA = 10005"));
    // Midnight, noon and 23.99/24 of a day (about 0.9996, i.e. 23:59:24) must all give the same
    // two rows.
    for (double hora : {0.0, 0.5, 23.99 / 24}) {
        SCOPED_TRACE(hora);
        // The value -1 tells "never opened" apart from an empty grid.
        int linhas = -1;
        testkit::ModalAnswerer responder([&](QWidget*) {
            linhas = detalhe->cxGridPrincipalDBTV->modelo()->rowCount();
            emit detalhe->B_Sair->clicked(false);
        });
        detalhe->exibirDetalhes(10005, dia + hora);
        EXPECT_EQ(linhas, 2);
    }
    delete detalhe.data();
}

TEST_F(Rastreabilidade, TheGridHasItsColumnsAndTheButtonWaitsForABox) {
    // Disabled: nothing happens, also when the handler is called directly.
    testkit::MessageRecorder mensagens;
    // The handler is called directly, before any box has been looked up.
    tela->B_DetalhesEtiquetaClick();
    EXPECT_TRUE(mensagens.messages().empty());
    EXPECT_TRUE(tela->findChildren<TF_ConsultaEtiquetaDetalhe*>().isEmpty());

    // A box with one row, so the details open.
    consultar(QStringLiteral("1000000002"));
    testkit::ModalAnswerer responder([&](QWidget* janela) {
        auto* detalhe = qobject_cast<TF_ConsultaEtiquetaDetalhe*>(janela);
        ASSERT_NE(detalhe, nullptr);
        EXPECT_EQ(detalhe->windowTitle(), QStringLiteral("Detalhes Rastreabilidade"));
        // The form's fixed size and title are checked while it is open.
        EXPECT_EQ(detalhe->size(), QSize(538, 276));
        GradeDados* grade = detalhe->cxGridPrincipalDBTV;
        const std::pair<QString, int> colunas[] = {{QStringLiteral("Data Abate"), 105},
                                                   {QStringLiteral("Lote/Recepção"), 102},
                                                   {QStringLiteral("Procedência"), 247},
                                                   {QStringLiteral("Peso"), 82}};
        ASSERT_EQ(grade->model()->columnCount(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(grade->model()->headerData(i, Qt::Horizontal).toString(), colunas[i].first);
            EXPECT_EQ(
                grade->model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                Qt::AlignCenter);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(grade->columnWidth(i), colunas[i].second);
        }
        // The grid must be read-only.
        EXPECT_EQ(grade->editTriggers(), QAbstractItemView::NoEditTriggers);
        emit detalhe->B_Sair->clicked(false);
    });
    tela->B_DetalhesEtiqueta->click();
    // The window must have opened and been answered within the wait.
    EXPECT_TRUE(responder.answered());
    EXPECT_FALSE(responder.timedOut());
    EXPECT_TRUE(tela->findChildren<TF_ConsultaEtiquetaDetalhe*>().isEmpty());
}

}  // namespace
}  // namespace korva::labels
