// The operation history of the box on display: order, numbering, merged rows, the quarter
// anomaly reasons, the weight text, the status panel, and the painted panels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "banco_teste.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/historico_operacoes.h"
#include "korva/platform/gtest_printers.h"
#include "korva/platform/panel.h"
#include "korva/platform/testing.h"

namespace korva::labels {
namespace {

using teste::BancoTeste;
using teste::comAlertas;

class Historico : public ::testing::Test {
protected:
    void SetUp() override {
        BancoTeste::instancia().definirEmpresa(1);
        tela = platform::createForm<TF_ConsultaEtiqueta>();
        ASSERT_TRUE(platform::testkit::showAndActivate(tela));
    }
    void TearDown() override { delete tela.data(); }

    void consultar(const QString& codigo) {
        tela->edtCodBar->setText(codigo);
        ASSERT_TRUE(comAlertas([&] { tela->edtCodBarExit(); }).empty()) << codigo.toStdString();
    }

    QString texto(int linha, ColunaOperacao coluna) const {
        return tela->ctrlgrdOperacao->modelo()->texto(linha, coluna);
    }
    int linhas() const { return tela->ctrlgrdOperacao->modelo()->rowCount(); }

    QPointer<TF_ConsultaEtiqueta> tela;
};

TEST_F(Historico, LatestFirstNumberedFromTheOldestWithIdenticalRowsMerged) {
    consultar(QStringLiteral("5000000001"));
    // Two identical block entries make one row; the unblock that followed is the latest.
    ASSERT_EQ(linhas(), 2);
    const struct {
        QString sequencia, operacao, data, status;
    } esperadas[] = {
        {QStringLiteral("2"), QStringLiteral("Produção Desbloqueada"), QStringLiteral("05/03/2024 10:30:00"),
         QStringLiteral("Desbloqueada")},
        {QStringLiteral("1"), QStringLiteral("Produção Bloqueada"), QStringLiteral("04/03/2024 08:00:00"),
         QStringLiteral("Bloqueada")},
    };
    for (int linha = 0; linha < 2; ++linha) {
        SCOPED_TRACE(linha);
        EXPECT_EQ(texto(linha, ColunaOperacao::SequenciaOperacao), esperadas[linha].sequencia);
        EXPECT_EQ(texto(linha, ColunaOperacao::Operacao), esperadas[linha].operacao);
        EXPECT_EQ(texto(linha, ColunaOperacao::DataOperacao), esperadas[linha].data);
        EXPECT_EQ(texto(linha, ColunaOperacao::Status), esperadas[linha].status);
        EXPECT_EQ(texto(linha, ColunaOperacao::PesoOperacao), QStringLiteral("12.50 Kg"));
        EXPECT_EQ(texto(linha, ColunaOperacao::Linha3), QStringLiteral("Usuário: CQ.TESTE"));
    }
    EXPECT_EQ(texto(1, ColunaOperacao::Linha6),
              QStringLiteral("Motivo Bloqueio: TEMP - TEMPERATURA FORA DO PADRÃO"));
    EXPECT_EQ(texto(0, ColunaOperacao::Linha6),
              QStringLiteral("Motivo Desbloqueio: TEMP - TEMPERATURA FORA DO PADRÃO"));
}

TEST_F(Historico, QuarterAnomaliesListTheFirstSixReasons) {
    consultar(QStringLiteral("1000000019"));
    ASSERT_EQ(linhas(), 2);
    EXPECT_EQ(texto(0, ColunaOperacao::Operacao), QStringLiteral("Desclassificação Quartos"));
    const ColunaOperacao linhasMotivo[] = {ColunaOperacao::Linha1, ColunaOperacao::Linha2,
                                           ColunaOperacao::Linha3, ColunaOperacao::Linha4,
                                           ColunaOperacao::Linha5, ColunaOperacao::Linha6};
    QStringList motivos;
    for (ColunaOperacao coluna : linhasMotivo) {
        motivos << texto(0, coluna);
    }
    EXPECT_EQ(motivos, (QStringList{QStringLiteral("Motivo - HEMATOMA"), QStringLiteral("Motivo - CONTUSÃO"),
                                    QStringLiteral("Motivo - ABSCESSO"), QStringLiteral("Motivo - FRATURA"),
                                    QStringLiteral("Motivo - EXCESSO DE GORDURA"),
                                    QStringLiteral("Motivo - CONTAMINAÇÃO GASTROINTESTINAL")}));
    EXPECT_FALSE(motivos.join(' ').contains(QStringLiteral("CISTICERCOSE")));
    EXPECT_EQ(tela->txtStatus->text(), QStringLiteral("Quarto Desclassificado"));
}

TEST_F(Historico, StatusPanelTakesTheLatestOperationsColour) {
    struct Caso {
        QString caixa;
        QString status;
        QColor cor;
        int linhas;
    };
    const Caso casos[] = {
        {QStringLiteral("1000000001"), QStringLiteral("Produzida"), kStatusVerde, 1},
        {QStringLiteral("1000000022"), QStringLiteral("Estornada"), kStatusVermelho, 1},
        {QStringLiteral("1000000006"), QStringLiteral("Vendida"), kStatusCinza, 3},
        {QStringLiteral("1000000021"), QStringLiteral("Produzida"), kStatusVerde, 2},
        // No operation at all: green, without text, the grid empty.
        {QStringLiteral("1000000025"), QString(), kStatusVerde, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.caixa.toStdString());
        consultar(caso.caixa);
        EXPECT_TRUE(tela->pnlStatus->isVisible());
        EXPECT_EQ(tela->txtStatus->text(), caso.status);
        EXPECT_EQ(tela->pnlStatus->color(), caso.cor);
        EXPECT_EQ(linhas(), caso.linhas);
    }
    // The current and the reversed box of one number: the reversal is the older operation.
    consultar(QStringLiteral("1000000021"));
    EXPECT_EQ(texto(1, ColunaOperacao::Operacao), QStringLiteral("Estorno Produção"));
    EXPECT_EQ(texto(1, ColunaOperacao::SequenciaOperacao), QStringLiteral("1"));
}

TEST_F(Historico, PickingAPanelShowsItsState) {
    consultar(QStringLiteral("1000000006"));
    ASSERT_EQ(linhas(), 3);
    EXPECT_EQ(tela->ctrlgrdOperacao->currentIndex().row(), 0);
    tela->ctrlgrdOperacao->setCurrentIndex(tela->ctrlgrdOperacao->modelo()->index(2));
    EXPECT_EQ(tela->txtStatus->text(), QStringLiteral("Produzida"));
    // The colour stays the latest operation's.
    EXPECT_EQ(tela->pnlStatus->color(), kStatusCinza);
}

TEST_F(Historico, PanelsArePaintedOneAboveTheOther) {
    consultar(QStringLiteral("1000000006"));
    tela->resize(990, 651);
    QApplication::processEvents();
    const QRect primeiro = tela->ctrlgrdOperacao->visualRect(tela->ctrlgrdOperacao->modelo()->index(0));
    const QRect segundo = tela->ctrlgrdOperacao->visualRect(tela->ctrlgrdOperacao->modelo()->index(1));
    EXPECT_EQ(primeiro.height(), DelegateOperacao::kAlturaPainel);
    EXPECT_EQ(segundo.top(), primeiro.bottom() + 1);

    const QImage imagem = tela->grab().toImage();
    // The server's run leaves a picture of its own beside the file's.
    QString caminho = QStringLiteral(KORVA_LABELS_SCREENSHOT);
    if (teste::noServidor()) {
        caminho.replace(QStringLiteral(".png"), QStringLiteral("_servidor.png"));
    }
    QDir().mkpath(QFileInfo(caminho).path());
    EXPECT_TRUE(imagem.save(caminho));
    // The top bar of the first panel is grey, its number box dark grey.
    const QPoint origem = tela->ctrlgrdOperacao->viewport()->mapTo(tela, primeiro.topLeft());
    EXPECT_EQ(imagem.pixelColor(origem + QPoint(primeiro.width() - 20, 12)), QColor(174, 174, 174));
    EXPECT_EQ(imagem.pixelColor(origem + QPoint(7, 6)), QColor(111, 111, 111));
}

// More rows than the view shows: the vertical scroll bar takes its width from the rows, which
// stay whole (the weight on their right edge shows) and need no horizontal scroll bar.
TEST_F(Historico, RowsThatOverflowStayWithinTheViewBesideItsScrollBar) {
    tela->resize(990, 615);  // the screen's size on a terminal: three rows do not fit
    consultar(QStringLiteral("1000000006"));
    ASSERT_EQ(linhas(), 3);
    QApplication::processEvents();
    GradeOperacoes& grade = *tela->ctrlgrdOperacao;
    ASSERT_TRUE(grade.verticalScrollBar()->isVisible()) << "the rows fit: the case is not shown";
    // The first picture already shows the first panel's right border beside the scroll bar.
    const QImage vista = grade.viewport()->grab().toImage();
    EXPECT_NE(vista.pixelColor(vista.width() - 3, 60), QColor(240, 240, 240)) << "the panel runs on under the bar";
    // And once the view has laid its rows out again, they fit it.
    QTest::qWait(300);
    EXPECT_FALSE(grade.horizontalScrollBar()->isVisible());
    for (int linha = 0; linha < linhas(); ++linha) {
        const QRect area = grade.visualRect(grade.model()->index(linha, 0));
        EXPECT_LE(area.right(), grade.viewport()->width() - 1) << "row " << linha << " is cut on the right";
    }
}

}  // namespace
}  // namespace korva::labels
