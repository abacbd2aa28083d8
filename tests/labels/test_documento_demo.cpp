// korvadb/DEMO_BARCODES.md read through the real screen: every barcode row keeps its promise
// (found, not found or invalid; the status; the operations it names), every kind of operation
// shows on its documented box, and the traceability and address history rows have the number of
// rows the document gives.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <optional>

#include "banco_teste.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/consulta_etiqueta_detalhe.h"
#include "korva/labels/consulta_etiqueta_enderecamento.h"
#include "korva/labels/grade_dados.h"
#include "korva/labels/historico_operacoes.h"
#include "korva/platform/gtest_printers.h"
#include "korva/platform/testing.h"

namespace korva::labels {
namespace {

using teste::BancoTeste;
using teste::comAlertas;
namespace testkit = platform::testkit;

// These texts must match the screen's alerts exactly, including the space before "!".
const QString kNaoLocalizada = QStringLiteral("Caixa não localizada !");
const QString kInvalido = QStringLiteral("Código de barra inválido !");

// The names the history gives its operations.
const QStringList kOperacoes = {
    QStringLiteral("Estorno Produção"),
    QStringLiteral("Excluída - Devolução Física"),
    QStringLiteral("Excluída - Recepção de Produtos"),
    QStringLiteral("Produção Bloqueada"),
    QStringLiteral("Produção Desbloqueada"),
    QStringLiteral("Recepção"),
    QStringLiteral("Recepção - NFe Cancelada"),
    QStringLiteral("Expedição"),
    QStringLiteral("Faturamento"),
    QStringLiteral("Devolução"),
    QStringLiteral("Requisição"),
    QStringLiteral("Cancelada em Inventário"),
    QStringLiteral("Cancelada"),
    QStringLiteral("Enviada Para Armazenagem"),
    QStringLiteral("Consumo em O.P."),
    QStringLiteral("Desclassificação Quartos"),
    QStringLiteral("Produção"),
    QStringLiteral("Reclassificação"),
};

// The rows of one table of the document: the cells of each line starting "| " under the heading.
std::vector<QStringList> tabela(const QString& secao) {
    // KORVA_DEMO_BARCODES is the path of the document, supplied at build time.
    QFile arquivo(QStringLiteral(KORVA_DEMO_BARCODES));
    // If the file is missing, no rows come back, and the callers' size assertions report the
    // failure.
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream entrada(&arquivo);
    std::vector<QStringList> linhas;
    QString atual;
    while (!entrada.atEnd()) {
        const QString linha = entrada.readLine();
        // Each "## " heading replaces the current section, so only rows under the requested
        // heading are kept until the next heading.
        if (linha.startsWith(QStringLiteral("## "))) {
            atual = linha.mid(3);
        } else if (atual == secao && linha.startsWith(QStringLiteral("| ")) &&
                   !linha.startsWith(QStringLiteral("|--")) && !linha.startsWith(QStringLiteral("|---"))) {
            // Dropping the first and last character removes the outer pipes, and the rest splits
            // on " | ". A cell that itself contains " | " would therefore split in two.
            QStringList celulas = linha.mid(1, linha.size() - 2).split(QStringLiteral(" | "));
            for (QString& celula : celulas) {
                celula = celula.trimmed();
            }
            linhas.push_back(celulas);
        }
    }
    if (!linhas.empty()) {
        // The first row kept is the table's header line, not data.
        linhas.erase(linhas.begin());  // the header
    }
    return linhas;
}

QString semCrases(const QString& celula) {
    // Only a backticked span at the very start is taken: "`abc` more" gives "abc". A cell without
    // a leading backtick comes back unchanged.
    static const QRegularExpression codigo(QStringLiteral("^`([^`]*)`"));
    const auto achado = codigo.match(celula);
    return achado.hasMatch() ? achado.captured(1) : celula;
}

// The number a cell starts with ("4 rows: ..."), 0 for "none...".
int quantidade(const QString& celula) {
    // The first word is parsed as a number ("4 rows: ..." gives 4). A word that is not a number
    // also gives 0, since toInt fails to 0.
    return celula.startsWith(QStringLiteral("none")) ? 0 : celula.section(' ', 0, 0).toInt();
}

class DocumentoDemo : public ::testing::Test {
protected:
    void SetUp() override {
        BancoTeste::instancia().definirEmpresa(1);
        tela = platform::createForm<TF_ConsultaEtiqueta>();
        ASSERT_TRUE(testkit::showAndActivate(tela));
    }
    void TearDown() override {
        BancoTeste::instancia().definirEmpresa(1);
        delete tela.data();
    }

    // Unlike calling the exit handler, this types through the keyboard. Selecting everything first
    // makes the new code replace the previous read, and Return triggers the lookup.
    std::vector<QString> digitar(const QString& codigo) {
        return comAlertas([&] {
            tela->edtCodBar->setFocus();
            tela->edtCodBar->selectAll();
            QTest::keyClicks(tela->edtCodBar, codigo);
            testkit::pressKey(tela, Qt::Key_Return);
        });
    }

    // The model may load rows in batches, so it is drained until nothing more can be fetched.
    // Otherwise a late operation would be missed.
    QStringList historico() const {
        QStringList operacoes;
        const ModeloOperacoes* modelo = tela->ctrlgrdOperacao->modelo();
        while (modelo->canFetchMore({})) {
            tela->ctrlgrdOperacao->modelo()->fetchMore({});
        }
        for (int linha = 0; linha < modelo->rowCount(); ++linha) {
            operacoes << modelo->texto(linha, ColunaOperacao::Operacao);
        }
        return operacoes;
    }

    QPointer<TF_ConsultaEtiqueta> tela;
};

// Each row has four cells: the code, the company, the result ("not found", "invalid" or the
// decoded number) and the promise text.
TEST_F(DocumentoDemo, EveryBarcodeRowKeepsItsPromise) {
    static const QRegularExpression status(QStringLiteral("status \"([^\"]+)\""));
    static const QRegularExpression citado(QStringLiteral("\"([^\"]+)\""));
    const std::vector<QStringList> linhas = tabela(QStringLiteral("Barcodes"));
    // A lower count would point to a table read wrongly, for example under a renamed heading.
    ASSERT_GT(linhas.size(), 30u);
    for (const QStringList& linha : linhas) {
        ASSERT_EQ(linha.size(), 4);
        const QString codigo = semCrases(linha[0]);
        const QString resultado = semCrases(linha[2]);
        SCOPED_TRACE((codigo + QStringLiteral(" company ") + linha[1]).toStdString());
        BancoTeste::instancia().definirEmpresa(linha[1].toInt());
        const std::vector<QString> alertas = digitar(codigo);
        if (resultado == QStringLiteral("not found")) {
            EXPECT_EQ(alertas, std::vector<QString>{kNaoLocalizada});
            continue;
        }
        if (resultado == QStringLiteral("invalid")) {
            EXPECT_EQ(alertas, std::vector<QString>{kInvalido});
            continue;
        }
        // A found box replaces the read with its decoded number and fills in the product.
        EXPECT_TRUE(alertas.empty());
        EXPECT_EQ(tela->edtCodBar->text(), resultado);
        EXPECT_FALSE(tela->txtProduto->text().isEmpty());
        QString promessa = linha[3];
        // The status is removed from the promise so that its quoted value is not taken for an
        // operation name below.
        if (const auto achado = status.match(promessa); achado.hasMatch()) {
            EXPECT_EQ(tela->txtStatus->text(), achado.captured(1));
            promessa.remove(achado.captured(0));
        }
        const QStringList operacoes = historico();
        // Only quoted names that are known operation names are checked, and only for presence, not
        // for order or count.
        for (auto it = citado.globalMatch(promessa); it.hasNext();) {
            const QString nome = it.next().captured(1);
            if (kOperacoes.contains(nome)) {
                EXPECT_TRUE(operacoes.contains(nome)) << nome.toStdString();
            }
        }
    }
}

// Kinds 5 and 6 share the name "Recepção" and differ only in their first line. Kind 4's empty
// start matches any first line.
TEST_F(DocumentoDemo, EachKindOfOperationShowsOnItsBox) {
    // What tells each kind apart in the history: its name and the start of its first line.
    const std::map<int, std::pair<QString, QString>> tipos = {
        {1, {QStringLiteral("Estorno Produção"), QStringLiteral("Usuário: ")}},
        {2, {QStringLiteral("Excluída - Devolução Física"), QStringLiteral("Usuário: ")}},
        {3, {QStringLiteral("Excluída - Recepção de Produtos"), QStringLiteral("Usuário: ")}},
        {4, {QStringLiteral("Produção Bloqueada"), QString()}},
        {5, {QStringLiteral("Recepção"), QStringLiteral("Nota Fiscal: NF")}},
        {6, {QStringLiteral("Recepção"), QStringLiteral("Nota Fiscal: ")}},
        {7, {QStringLiteral("Recepção - NFe Cancelada"), QStringLiteral("Nota Fiscal: ")}},
        {8, {QStringLiteral("Expedição"), QStringLiteral("Pedido Nro: ")}},
        {9, {QStringLiteral("Faturamento"), QStringLiteral("Nota Fiscal: ")}},
        {10, {QStringLiteral("Devolução"), QStringLiteral("Nota Fiscal: ")}},
        {11, {QStringLiteral("Requisição"), QStringLiteral("Nro Requisição: ")}},
        {12, {QStringLiteral("Cancelada em Inventário"), QStringLiteral("Nro Inventário: ")}},
        {13, {QStringLiteral("Cancelada"), QStringLiteral("Usuário Cancelamento: ")}},
        {14, {QStringLiteral("Enviada Para Armazenagem"), QStringLiteral("Nota Fiscal: ")}},
        {15, {QStringLiteral("Consumo em O.P."), QStringLiteral("O.P.: ")}},
        {16, {QStringLiteral("Desclassificação Quartos"), QStringLiteral("Motivo - ")}},
        {17, {QStringLiteral("Produção"), QStringLiteral("O.P.: ")}},
        {18, {QStringLiteral("Reclassificação"), QStringLiteral("Transformação Loja: ")}},
    };
    const std::vector<QStringList> linhas = tabela(QStringLiteral("A box for each kind of operation"));
    // The table must have one row per kind in the map, 18 in all.
    ASSERT_EQ(linhas.size(), tipos.size());
    for (const QStringList& linha : linhas) {
        const int tipo = linha[0].toInt();
        SCOPED_TRACE("kind " + std::to_string(tipo));
        ASSERT_TRUE(tipos.count(tipo));
        const auto& [operacao, inicio] = tipos.at(tipo);
        // Only the first word of the operation is compared with the document's cell, so "Recepção
        // - NFe Cancelada" passes on "Recepção".
        EXPECT_TRUE(linha[1].startsWith(operacao.section(' ', 0, 0))) << linha[1].toStdString();
        EXPECT_TRUE(digitar(semCrases(linha[2])).empty());
        const ModeloOperacoes* modelo = tela->ctrlgrdOperacao->modelo();
        bool achou = false;
        // The search stops at the first row whose name and first line both match.
        for (int i = 0; i < modelo->rowCount() && !achou; ++i) {
            const QString linha1 = modelo->texto(i, ColunaOperacao::Linha1);
            // Kind 6 is the reception without an entry invoice: its first line stops there.
            const bool primeiraLinha = tipo == 6 ? linha1 == inicio : linha1.startsWith(inicio);
            achou = modelo->texto(i, ColunaOperacao::Operacao) == operacao && primeiraLinha;
        }
        EXPECT_TRUE(achou) << operacao.toStdString();
    }
}

// Each row gives a box, the number of traceability details and the number of address records; a
// "none" cell counts as 0.
TEST_F(DocumentoDemo, TraceabilityAndAddressHistoryHaveTheirRows) {
    const std::vector<QStringList> linhas = tabela(QStringLiteral("Traceability and address history"));
    ASSERT_FALSE(linhas.empty());
    for (const QStringList& linha : linhas) {
        const QString caixa = semCrases(linha[0]);
        SCOPED_TRACE(caixa.toStdString());
        ASSERT_TRUE(digitar(caixa).empty());

        // Each screen is answered only where the document promises one; elsewhere the warning
        // or the alert comes instead.
        int detalhes = 0;
        {
            // The recorder counts warnings raised while the details button runs. Each brace block
            // limits the recorder and answerer to one click.
            testkit::MessageRecorder mensagens;
            std::optional<testkit::ModalAnswerer> responder;
            if (quantidade(linha[1]) > 0) {
                responder.emplace([&](QWidget* janela) {
                    auto* detalhe = qobject_cast<TF_ConsultaEtiquetaDetalhe*>(janela);
                    ASSERT_NE(detalhe, nullptr);
                    detalhes = detalhe->cxGridPrincipalDBTV->modelo()->rowCount();
                    // Clicking Sair closes the modal detail screen, so the click on the details
                    // button returns.
                    emit detalhe->B_Sair->clicked(false);
                });
            }
            tela->B_DetalhesEtiqueta->click();
            EXPECT_EQ(detalhes, quantidade(linha[1]));
            // When the document promises no details, exactly one message must appear instead of
            // the screen.
            EXPECT_EQ(mensagens.messages().size(), quantidade(linha[1]) == 0 ? 1u : 0u);
        }
        int registros = 0;
        std::vector<QString> alertas;
        {
            std::optional<testkit::ModalAnswerer> responder;
            if (quantidade(linha[2]) > 0) {
                responder.emplace([&](QWidget* janela) {
                    auto* historico = qobject_cast<TF_ConsultaEtiquetaEnderecamento*>(janela);
                    ASSERT_NE(historico, nullptr);
                    registros = historico->grdEnderecamento->modelo()->rowCount();
                    emit historico->B_Sair->clicked(false);
                });
            }
            // The address label opens the history on a mouse click, and an alert is raised instead
            // when there is nothing to show.
            alertas = comAlertas([&] { QTest::mouseClick(tela->lblEndereco, Qt::LeftButton); });
        }
        EXPECT_EQ(registros, quantidade(linha[2]));
        EXPECT_EQ(alertas.size(), quantidade(linha[2]) == 0 ? 1u : 0u);
    }
}

}  // namespace
}  // namespace korva::labels
