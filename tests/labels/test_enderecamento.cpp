// The storage address history opened from the address label: its rows oldest first with the
// chamber and address fallbacks, the join on the record's own address, the alert for a box
// without history, and the label's cursor and font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "banco_teste.h"
#include "korva/forms/alert_form.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/consulta_etiqueta_enderecamento.h"
#include "korva/labels/grade_dados.h"
#include "korva/labels/sql_consulta_etiqueta.h"
#include "korva/platform/testing.h"

namespace korva::labels {
namespace {

using teste::BancoTeste;
using teste::comAlertas;
namespace testkit = platform::testkit;

using Linhas = std::vector<std::vector<QString>>;

// Expected timestamps are computed on the server, so they follow the same clock as the
// SYSDATE-relative rows in the database.
QString servidor(const std::string& expressao) {
    return QString::fromStdString(BancoTeste::instancia().valor("SELECT " + expressao + " FROM DUAL"));
}

class Enderecamento : public ::testing::Test {
protected:
    void SetUp() override {
        BancoTeste::instancia().definirEmpresa(1);
        tela = platform::createForm<TF_ConsultaEtiqueta>();
        ASSERT_TRUE(testkit::showAndActivate(tela));
    }
    void TearDown() override {
        // Hovering the label pushes an override cursor. Restoring until none is left keeps a stray
        // cursor from reaching later tests.
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
        }
        delete tela.data();
    }

    void consultar(const QString& codigo) {
        tela->edtCodBar->setText(codigo);
        // The lookup must raise no alert; the code is printed when it does.
        ASSERT_TRUE(comAlertas([&] { tela->edtCodBarExit(); }).empty()) << codigo.toStdString();
    }

    // Clicks the address; reads the history screen's grid and closes it with Esc.
    Linhas historico() {
        Linhas linhas;
        testkit::ModalAnswerer responder([&](QWidget* janela) {
            auto* historico = qobject_cast<TF_ConsultaEtiquetaEnderecamento*>(janela);
            ASSERT_NE(historico, nullptr);
            // While the history is open, the global pointer must point at this very screen.
            EXPECT_EQ(F_ConsultaEtiquetaEnderecamento.data(), historico);
            const ModeloGrade* modelo = historico->grdEnderecamento->modelo();
            for (int linha = 0; linha < modelo->rowCount(); ++linha) {
                std::vector<QString> textos;
                for (int coluna = 0; coluna < modelo->columnCount(); ++coluna) {
                    textos.push_back(modelo->texto(linha, coluna));
                }
                linhas.push_back(textos);
            }
            // Esc closes the modal screen, so the click below returns.
            testkit::pressKey(historico, Qt::Key_Escape);
        });
        QTest::mouseClick(tela->lblEndereco, Qt::LeftButton);
        // If no screen opened, the answerer never ran and the rows would silently be empty.
        EXPECT_TRUE(responder.answered());
        // Once closed, the global pointer must be null again.
        EXPECT_TRUE(F_ConsultaEtiquetaEnderecamento.isNull());
        return linhas;
    }

    void entrar() {
        // The same point is given as local, scene and global position, and sendEvent delivers it
        // at once.
        QEnterEvent evento(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(tela->lblEndereco, &evento);
    }
    void sair() {
        QEvent evento(QEvent::Leave);
        QApplication::sendEvent(tela->lblEndereco, &evento);
    }

    QPointer<TF_ConsultaEtiqueta> tela;
};

// The columns are start, end, chamber, address and user. A row with an empty end is the box's
// current place. A row without a chamber of its own takes its address's chamber.
TEST_F(Enderecamento, RecordsOldestFirstWithTheirChamberAndAddress) {
    const QString tunel = QStringLiteral("TÚNEL DE CONGELAMENTO 01");
    const QString camara2 = QStringLiteral("CÂMARA 02 - CONGELADOS");
    const struct Caso {
        const char* descricao;
        QString caixa;
        Linhas linhas;
    } casos[] = {
        {"the tunnel, then an address whose chamber fills in for the record's, then the current place",
         QStringLiteral("1000000001"),
         {{servidor("TO_CHAR(TRUNC(SYSDATE) - 5 + 9.2/24, 'DD/MM/YYYY HH24:MI:SS')"),
           servidor("TO_CHAR(TRUNC(SYSDATE) - 4 + 9/24, 'DD/MM/YYYY HH24:MI:SS')"), tunel,
           QStringLiteral("TUN01-TRILHO-01"), QStringLiteral("CAMARA.JOSE")},
          {servidor("TO_CHAR(TRUNC(SYSDATE) - 4 + 9/24, 'DD/MM/YYYY HH24:MI:SS')"),
           servidor("TO_CHAR(TRUNC(SYSDATE) - 2 + 14/24, 'DD/MM/YYYY HH24:MI:SS')"), camara2,
           QStringLiteral("C02-RA-P01-N2"), QStringLiteral("CAMARA.JOSE")},
          {servidor("TO_CHAR(TRUNC(SYSDATE) - 2 + 14/24, 'DD/MM/YYYY HH24:MI:SS')"), QString(), camara2,
           QStringLiteral("C02-RA-P02-N1"), QStringLiteral("CAMARA.RITA")}}},
        {"a record numbered like another address shows its own; one without an address shows the "
         "box's current one",
         QStringLiteral("5000000011"),
         {{QStringLiteral("02/03/2024 10:00:00"), QStringLiteral("04/03/2024 16:00:00"), camara2,
           QStringLiteral("C02-RB-P01-N1"), QStringLiteral("CAMARA.TESTE")},
          {QStringLiteral("04/03/2024 16:00:00"), QString(), QString(), QStringLiteral("C02-RB-P02-N1"),
           QStringLiteral("CAMARA.TESTE")}}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        consultar(caso.caixa);
        EXPECT_EQ(historico(), caso.linhas);
        // Each history screen must be gone after Esc, not just hidden under the main screen.
        EXPECT_TRUE(tela->findChildren<TF_ConsultaEtiquetaEnderecamento*>().isEmpty());
    }
}

TEST(EnderecamentoJuncao, JoiningOnTheRecordsOwnIdShowsAnUnrelatedAddressWhereTheIdsMeet) {
    data::DriverConnection& conexao = BancoTeste::instancia().conexao();
    const std::string atual = sql::kEnderecamento;
    const std::string juncaoAtual = "e.id_endereco_almoxarifado = ea.id_endereco_almoxarifado(+)";
    // The join text must be present, or the replace below would act at npos.
    ASSERT_NE(atual.find(juncaoAtual), std::string::npos);
    std::string antiga = atual;
    antiga.replace(antiga.find(juncaoAtual), juncaoAtual.size(),
                   "e.id_enderecamento_caixa = ea.id_endereco_almoxarifado(+)");
    auto enderecos = [&](const std::string& comando) {
        std::vector<std::string> textos;
        // Lot 20011 is bound by name, and column 3 of each row holds the address text.
        auto cursor = conexao.query(comando, {{"id_lote_entrada", engine::Value(int64_t{20011})}});
        while (cursor->next()) {
            textos.push_back(cursor->value(3).toText());
        }
        return textos;
    };
    // Record 5001 placed the box at C02-RB-P01-N1; address 5001 is C01-RA-P01-N1.
    EXPECT_EQ(enderecos(antiga), (std::vector<std::string>{"C01-RA-P01-N1", "C02-RB-P02-N1"}));
    // Joining on the address id gives each record its own address.
    EXPECT_EQ(enderecos(atual), (std::vector<std::string>{"C02-RB-P01-N1", "C02-RB-P02-N1"}));
}

// This box shows an address on the label but has no history records.
TEST_F(Enderecamento, ABoxWithoutRecordsGetsTheAlertAndNoScreen) {
    consultar(QStringLiteral("1000000027"));
    ASSERT_FALSE(tela->lblEndereco->text().isEmpty());
    std::vector<QString> alertas;
    QString titulo = QStringLiteral("não lido");
    // The timer runs inside the alert's modal loop and reads its title. If the alert form never
    // appeared, titulo keeps its initial text and the check below fails.
    alertas = comAlertas([&] {
        QTimer::singleShot(0, [&] {
            if (forms::F_ImpressaoEtiquetasMensagem) {
                titulo = forms::F_ImpressaoEtiquetasMensagem->Label1->text();
            }
        });
        QTest::mouseClick(tela->lblEndereco, Qt::LeftButton);
    });
    EXPECT_EQ(alertas, std::vector<QString>{QStringLiteral("Etiqueta sem Histórico de Endereçamento!")});
    EXPECT_TRUE(titulo.isEmpty());
    EXPECT_TRUE(tela->findChildren<TF_ConsultaEtiquetaEnderecamento*>().isEmpty());
    EXPECT_TRUE(F_ConsultaEtiquetaEnderecamento.isNull());
}

// Leaving the empty label keeps it bold, while on a shown address leaving drops the bold and keeps
// the underline. Entering again restores the bold.
TEST_F(Enderecamento, TheLabelReactsOnlyWhileItShowsAnAddress) {
    // Empty: no cursor, no style change, no screen.
    ASSERT_TRUE(tela->lblEndereco->text().isEmpty());
    entrar();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(tela->lblEndereco->font().bold());
    sair();
    EXPECT_TRUE(tela->lblEndereco->font().bold());
    EXPECT_TRUE(comAlertas([&] { QTest::mouseClick(tela->lblEndereco, Qt::LeftButton); }).empty());
    EXPECT_TRUE(tela->findChildren<TF_ConsultaEtiquetaEnderecamento*>().isEmpty());

    consultar(QStringLiteral("1000000001"));
    entrar();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(tela->lblEndereco->font().bold());
    EXPECT_TRUE(tela->lblEndereco->font().underline());
    sair();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(tela->lblEndereco->font().bold());
    EXPECT_TRUE(tela->lblEndereco->font().underline());
    entrar();
    EXPECT_TRUE(tela->lblEndereco->font().bold());
}

}  // namespace
}  // namespace korva::labels
