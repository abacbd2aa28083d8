// The accounting inconsistency report: its grid, and the printed list read back from a PDF with
// pdftotext.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "korva/errors/inconsistencia_contabil.h"
#include "korva/library/format_settings.h"
#include "korva/library/session_utilities.h"
#include "korva/platform/testing.h"
#include "planta_erros.h"

namespace korva::errors::teste {
namespace {

using Tela = TF_ProcessarContabilizacaoInconsistencia;

// The form is a local in each test body, so this deleter runs before the fixture's EstadoLimpo
// restores the plant's state.
struct FecharTela {
    void operator()(Tela* tela) const { delete tela; }
};
using TelaAberta = std::unique_ptr<Tela, FecharTela>;

TelaAberta abrirTela() {
    return TelaAberta(platform::createForm<Tela>());
}

QString celula(const Tela& tela, int linha, int coluna) {
    // This reads each cell's display role through the grid's model and returns it as a string.
    const QAbstractItemModel* modelo = tela.cxGrid1->model();
    return modelo->data(modelo->index(linha, coluna)).toString();
}

// Whitespace runs as single blanks: a wrapped text compares with its source.
QString corrido(const QString& texto) {
    // For example "a\n\n  b" becomes "a b", so line breaks added by wrapping in the PDF compare
    // equal to the original newlines and spaces.
    return texto.simplified();
}

// The text of each page of a PDF, as pdftotext lays it out.
QStringList paginasDoPdf(const QString& arquivo) {
    QProcess pdftotext;
    // "-layout" keeps the columns lined up with runs of spaces, and "-" sends the text to standard
    // output. The process is given up to 60000 ms to finish.
    pdftotext.start(QStringLiteral(KORVA_PDFTOTEXT),
                    {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    EXPECT_TRUE(pdftotext.waitForFinished(60000));
    EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    // pdftotext ends each page with a form feed, so splitting leaves an empty last piece. That
    // piece is dropped, and a one-page PDF gives one string.
    QStringList paginas = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty()) {
        paginas.removeLast();
    }
    return paginas;
}

class Impressao : public ::testing::Test {
protected:
    // Prints the screen's report to a PDF file; returns its pages' text.
    QStringList imprimir(Tela& tela, int* paginas = nullptr) {
        // Every call in a test writes to the same file in that test's temporary folder.
        const QString arquivo = pasta_.filePath(QStringLiteral("relatorio.pdf"));
        int impressas = 0;
        {
            // The writer lives in this inner scope so its destructor finishes the file before
            // pdftotext reads it.
            QPdfWriter pdf(arquivo);
            impressas = tela.imprimirRelatorio(pdf);
        }
        if (paginas) {
            *paginas = impressas;
        }
        return paginasDoPdf(arquivo);
    }

    // Members are built in declaration order (plant, state guard, then folder) and destroyed in
    // reverse. The temporary folder is removed first, and then EstadoLimpo resets the company and
    // empties the work table.
    Planta& planta_ = Planta::instancia();
    EstadoLimpo estado_;
    QTemporaryDir pasta_;
};

// The text is over 250 characters, which the grid test asserts, and includes newlines and a blank
// line. It checks that the grid cuts the description while the printed list wraps all of it.
const QString kDescricaoLonga = QStringLiteral(
    "Conta contábil a débito 1.1.3.09 (ESTOQUE EM TRÂNSITO) está inativa no plano de contas.\n"
    "Conta contábil a crédito 9.9.9.99 não cadastrada no plano de contas da empresa.\n"
    "\n"
    "Valor a débito (R$ 1.234,56) difere do valor a crédito (R$ 1.000,00): diferença de R$ 234,56. "
    "Revise o lançamento da transformação para a loja de fábrica antes de contabilizar o período.");

// The rows are inserted out of order. Two share 05/03/2024 and differ only by ESPECIE ("AJUSTE
// ESTOQUE" sorts before "NF SAÍDA"), so the expected order exercises both sort keys.
void inserirTresLinhas(Planta& planta) {
    planta.inserirInconsistencia(1, "05/03/2024", 300, "NF SAÍDA", "300-1",
                                 "Conta contábil a débito não informada.");
    planta.inserirInconsistencia(1, "04/03/2024", 200, "REQUISIÇÃO", "REQ 200", "Valores diferentes.");
    planta.inserirInconsistencia(1, "05/03/2024", 100, "AJUSTE ESTOQUE", "AJ 100",
                                 kDescricaoLonga.toStdString());
}

TEST_F(Impressao, AGradeMostraAsLinhasEmOrdemComADescricaoCortadaEOTotal) {
    inserirTresLinhas(planta_);
    TelaAberta tela = abrirTela();
    ASSERT_EQ(tela->cxGrid1->model()->rowCount(), 3);
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    // By DATA, then ESPECIE.
    const QString esperado[3][5] = {{"1", "04/03/2024", "200", "REQUISIÇÃO", "REQ 200"},
                                    {"1", "05/03/2024", "100", "AJUSTE ESTOQUE", "AJ 100"},
                                    {"1", "05/03/2024", "300", "NF SAÍDA", "300-1"}};
    for (int linha = 0; linha < 3; ++linha) {
        for (int coluna = 0; coluna < 5; ++coluna) {
            EXPECT_EQ(celula(*tela, linha, coluna), esperado[linha][coluna]) << linha << "," << coluna;
        }
    }
    ASSERT_GT(kDescricaoLonga.size(), 250);
    // Row 1 is the AJ 100 row after sorting. Its cell holds only the first 250 characters of the
    // long description.
    EXPECT_EQ(celula(*tela, 1, 5), kDescricaoLonga.left(250));
    EXPECT_EQ(celula(*tela, 2, 5), QStringLiteral("Conta contábil a débito não informada."));
    // The footer is "Total:" followed directly by the row count, with no space.
    EXPECT_EQ(tela->cxGrid1Rodape->text(), QStringLiteral("Total:3"));

    QStringList titulos;
    for (int coluna = 0; coluna < tela->cxGrid1->model()->columnCount(); ++coluna) {
        titulos << tela->cxGrid1->model()->headerData(coluna, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titulos, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
}

TEST_F(Impressao, AGradeVaziaTotalizaZero) {
    TelaAberta tela = abrirTela();
    // With the work table empty, the grid has no rows and the footer still shows a count of 0.
    EXPECT_EQ(tela->cxGrid1->model()->rowCount(), 0);
    EXPECT_EQ(tela->cxGrid1Rodape->text(), QStringLiteral("Total:0"));
}

TEST_F(Impressao, OPeriodoLeADataDoServidorDuasVezes) {
    TelaAberta tela = abrirTela();
    const QString hoje = library::DateToStr(library::DataHoraServidor());
    EXPECT_EQ(tela->sPeriodoContabil, hoje + QStringLiteral(" a ") + hoje);
    // The format is checked as well as the value: two dd/mm/yyyy dates joined by " a ".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} a \\d\\d/\\d\\d/\\d{4}$"))
                    .match(tela->sPeriodoContabil)
                    .hasMatch());
    // The company's name, upper-cased in the letters a to z only.
    EXPECT_EQ(tela->sEmpresaContabil, QStringLiteral("FRIGORíFICO SãO JOãO LTDA."));
}

TEST_F(Impressao, ORelatorioImpressoTemCabecalhoLinhasEmOrdemDescricaoInteiraERodape) {
    inserirTresLinhas(planta_);
    TelaAberta tela = abrirTela();
    tela->sEmpresaContabil = QStringLiteral("FRIGORIFICO DE TESTE");  // read only when printing
    const QStringList paginas = imprimir(*tela);
    // Three short rows must fit on one page, so every later check reads only paginas[0].
    ASSERT_EQ(paginas.size(), 1);
    const QString& pagina = paginas[0];
    EXPECT_TRUE(pagina.contains(QStringLiteral("Relação Inconsistências Contabilização")));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Empresa:\\s+FRIGORIFICO DE TESTE")).match(pagina).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Período:\\s+") +
                                   QRegularExpression::escape(tela->sPeriodoContabil))
                    .match(pagina)
                    .hasMatch());
    for (const char* titulo : {"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}) {
        EXPECT_TRUE(pagina.contains(QString::fromUtf8(titulo))) << titulo;
    }
    // Rows by DATA, then ESPECIE.
    const qsizetype primeira = pagina.indexOf(QStringLiteral("REQ 200"));
    const qsizetype segunda = pagina.indexOf(QStringLiteral("AJ 100"));
    const qsizetype terceira = pagina.indexOf(QStringLiteral("300-1"));
    // Requiring primeira >= 0 together with the strict ordering also proves that all three
    // documents were found.
    EXPECT_TRUE(primeira >= 0 && primeira < segunda && segunda < terceira) << pagina.toStdString();
    // The gaps use \s+ because -layout pads columns with a varying number of spaces.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("1\\s+04/03/2024\\s+200\\s+REQUISIÇÃO\\s+REQ 200\\s+Valores diferentes\\."))
            .match(pagina)
            .hasMatch())
        << pagina.toStdString();
    // The whole description, wrapped over several lines.
    EXPECT_TRUE(corrido(pagina).contains(corrido(kDescricaoLonga))) << pagina.toStdString();
    // In the source these two phrases sit in one paragraph. The text between them only exceeds 100
    // characters when the wrapped lines add line breaks and layout padding between them.
    EXPECT_GT(pagina.indexOf(QStringLiteral("antes de contabilizar o período")),
              pagina.indexOf(QStringLiteral("Valor a débito")) + 100)
        << "the description wraps over lines of its own";
    EXPECT_TRUE(pagina.contains(QStringLiteral("Korva - Sistemas Corporativos - RB")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Emissão:\\s+") +
                                   QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))
                    .match(pagina)
                    .hasMatch());
    // The trimmed page has to end with the footer's page number, which here is 1.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pag\\.:\\s+1\\s*$")).match(pagina.trimmed()).hasMatch());
}

TEST_F(Impressao, DuzentasLinhasOcupamVariasPaginasSemCortarNenhuma) {
    for (int i = 1; i <= 200; ++i) {
        // The number is padded to three digits, so 7 gives "007" and "DOC-007".
        const std::string numero = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
        std::string descricao = "Descrição da linha " + numero + ".";
        // Row i gets i % 5 extra lines, from 0 to 4. For example row 7 gets two and row 10 gets
        // none, so each description runs from one to five lines.
        for (int parte = 0; parte < i % 5; ++parte) {  // up to five lines
            descricao +=
                "\nConta contábil a crédito " + numero + " não cadastrada no plano de contas da empresa.";
        }
        // (i - 1) / 50 runs from 0 to 3, so rows 1-50 fall on 01/03/2024, rows 51-100 on
        // 02/03/2024, and so on, with dates rising alongside i.
        const std::string data = "0" + std::to_string(1 + (i - 1) / 50) + "/03/2024";
        planta_.inserirInconsistencia(1, data, 1000 + i, "NF SAÍDA", "DOC-" + numero, descricao);
    }
    TelaAberta tela = abrirTela();
    int impressas = 0;
    const QStringList paginas = imprimir(*tela, &impressas);
    ASSERT_GT(paginas.size(), 1);
    // The page count returned by imprimirRelatorio has to match the pages pdftotext found in the
    // file.
    EXPECT_EQ(impressas, paginas.size());

    // These counters carry across pages. Each DOC number must therefore follow the previous one
    // even across a page break, with no row skipped or repeated.
    qsizetype vistas = 0;
    int ultima = 0;
    for (int p = 0; p < paginas.size(); ++p) {
        const QString& pagina = paginas[p];
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_TRUE(pagina.contains(QStringLiteral("Relação Inconsistências Contabilização")));
        EXPECT_TRUE(pagina.contains(QStringLiteral("Korva - Sistemas Corporativos - RB")));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Pag\\.:\\s+%1\\s*$").arg(p + 1))
                        .match(pagina.trimmed())
                        .hasMatch());
        // Every row on the page, in order, with its whole description on the same page.
        const QRegularExpression documento(QStringLiteral("DOC-(\\d{3})"));
        for (auto achado = documento.globalMatch(pagina); achado.hasNext();) {
            const int numero = achado.next().captured(1).toInt();
            EXPECT_EQ(numero, ultima + 1);
            ultima = numero;
            ++vistas;
            const QString linha = QStringLiteral("%1").arg(numero, 3, 10, QLatin1Char('0'));
            // The extra lines of a row must all appear on the page where its DOC number appears.
            // For example row 7 needs "crédito 007 não" twice there, which shows that no row's
            // description was split.
            EXPECT_EQ(pagina.count(QStringLiteral("crédito ") + linha + QStringLiteral(" não")), numero % 5)
                << "row " << numero << " cut";
        }
    }
    // All 200 rows have to be seen exactly once in order.
    EXPECT_EQ(vistas, 200);
}

TEST_F(Impressao, UmaLinhaMaiorQueAPaginaContinuaNaSeguinte) {
    QStringList linhas;
    for (int i = 1; i <= 90; ++i) {
        // Two-digit padding keeps "Parcela 1" from matching inside "Parcela 10" when indexOf
        // searches for each line.
        linhas << QStringLiteral("Parcela %1 do rateio sem centro de custo.").arg(i, 2, 10, QLatin1Char('0'));
    }
    planta_.inserirInconsistencia(1, "04/03/2024", 1, "RATEIO", "RAT 1",
                                  linhas.join(QLatin1Char('\n')).toStdString());
    // This row is dated the next day, so it sorts after the 90-line row and must start after that
    // row's end.
    planta_.inserirInconsistencia(1, "05/03/2024", 2, "NF SAÍDA", "NF 2", "Depois do rateio.");
    TelaAberta tela = abrirTela();
    const QStringList paginas = imprimir(*tela);
    ASSERT_EQ(paginas.size(), 2);
    // Joining the pages lets one indexOf pass check the order of all 90 lines across the page
    // break.
    const QString tudo = paginas.join(QLatin1Char('\n'));
    qsizetype anterior = -1;
    for (const QString& linha : linhas) {
        const qsizetype onde = tudo.indexOf(linha);
        EXPECT_GT(onde, anterior) << linha.toStdString();
        anterior = onde;
    }
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Parcela 01")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("Parcela 90")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("Relação Inconsistências Contabilização")));
    EXPECT_GT(paginas[1].indexOf(QStringLiteral("NF 2")), paginas[1].indexOf(QStringLiteral("Parcela 90")));
}

TEST_F(Impressao, ImprimeAbreODialogoDoSistemaComReportPdfNosDocumentos) {
    // With a printer installed, the dialog proposes that printer instead of a PDF file, so the
    // expectations below would not hold.
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        GTEST_SKIP() << "a printer is installed: the dialog proposes it instead of a file";
    }
    // The user's documents folder, as the desktop names it.
    const QByteArray configuracaoAntes = qgetenv("XDG_CONFIG_HOME");
    // user-dirs.dirs under XDG_CONFIG_HOME names the documents folder. Pointing it at "Meus
    // Documentos", which is never created here, lets the test see whether printing creates it.
    const QString documentos = pasta_.filePath(QStringLiteral("Meus Documentos"));
    QDir().mkpath(pasta_.filePath(QStringLiteral("config")));
    QFile pastas(pasta_.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(pastas.open(QIODevice::WriteOnly));
    pastas.write("XDG_DOCUMENTS_DIR=\"" + documentos.toUtf8() + "\"\n");
    pastas.close();
    // XDG_CONFIG_HOME is restored right after the click, once the dialog has read it.
    qputenv("XDG_CONFIG_HOME", pasta_.filePath(QStringLiteral("config")).toUtf8());

    inserirTresLinhas(planta_);
    TelaAberta tela = abrirTela();
    QString proposto;
    bool pdf = false;
    // The answerer records the print dialog's proposed file name and output format and then
    // accepts the dialog. Any other dialog is closed.
    platform::testkit::ModalAnswerer resposta([&](QWidget* dialogo) {
        auto* impressao = qobject_cast<QPrintDialog*>(dialogo);
        if (impressao) {
            proposto = impressao->printer()->outputFileName();
            pdf = impressao->printer()->outputFormat() == QPrinter::PdfFormat;
            impressao->accept();
        } else {
            dialogo->close();
        }
    });
    platform::testkit::showAndActivate(tela.get());
    // The click opens the modal print dialog, which the answerer handles before the click returns.
    QTest::mouseClick(tela->B_Imprime, Qt::LeftButton);
    qputenv("XDG_CONFIG_HOME", configuracaoAntes);

    ASSERT_TRUE(resposta.answered());
    EXPECT_TRUE(pdf);
    EXPECT_EQ(proposto, QDir(documentos).filePath(QStringLiteral("Report.pdf")));
    // Only the config folder was created, so the file existing means printing created the
    // documents folder.
    ASSERT_TRUE(QFile::exists(proposto)) << "the folder is made when missing";
    const QStringList paginas = paginasDoPdf(proposto);
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("AJ 100")));
}

}  // namespace
}  // namespace korva::errors::teste
