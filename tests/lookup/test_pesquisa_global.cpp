// TF_PesquisaGlobal and TF_PesquisaGlobal2 driven with keys on the product table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "banco_pesquisa.h"
#include "korva/lookup/grade_consulta.h"
#include "korva/lookup/pesquisa_global.h"
#include "korva/lookup/pesquisa_global2.h"
#include "korva/platform/gtest_printers.h"
#include "korva/platform/panel.h"
#include "korva/platform/testing.h"

namespace korva::lookup {
namespace {

using platform::testkit::MessageRecorder;
using platform::testkit::pressKey;
using teste::aoAbrir;
using teste::BancoPesquisa;
using teste::clicarTitulo;
using teste::coluna;
using teste::digitar;
using teste::Falhas;

// The dialog fills :WordSearch with the pattern built from the typed text.
const std::string kConsultaPalavra =
    "SELECT CODIGO, NOME FROM PRODUTO WHERE UPPER(NOME) LIKE :WordSearch ORDER BY CODIGO";

// Every test gets a new dialog. QPointer turns null if the form is deleted elsewhere, and deleting
// null in TearDown does nothing.
class PesquisaGlobal : public ::testing::Test {
protected:
    void SetUp() override {
        BancoPesquisa::instancia();
        dialogo = platform::createForm<TF_PesquisaGlobal>();
    }
    void TearDown() override { delete dialogo.data(); }

    // ResultField 2 makes Open return the second column, NOME, as the accept test shows.
    void prepararPalavra() {
        dialogo->Query.SQL().Clear();
        dialogo->Query.SQL().Add(kConsultaPalavra);
        dialogo->WordSearch = true;
        dialogo->ResultField = 2;
    }

    QPointer<TF_PesquisaGlobal> dialogo;
};

// Before any search the pattern is "%%" in the containing mode and "%" in the other two. After a
// search, the trimmed, upper-cased text gives "%X%" for containing, "X%" for starting, and "%X"
// for ending, so "  abc  " becomes "ABC%" and finds no product.
TEST_F(PesquisaGlobal, OpensWithAnEmptyPatternPerModeAndSearchesTheTrimmedUpperCasedText) {
    const struct {
        QRadioButton* TF_PesquisaGlobal::*modo;
        QString digitado;
        std::string aoMostrar, aposPesquisa;
        QStringList codigos;
    } casos[] = {
        {&TF_PesquisaGlobal::RadioButton1,
         QStringLiteral("alcatra"),
         "%%",
         "%ALCATRA%",
         {QStringLiteral("2"), QStringLiteral("6")}},
        {&TF_PesquisaGlobal::RadioButton2, QStringLiteral("  abc  "), "%", "ABC%", {}},
        {&TF_PesquisaGlobal::RadioButton2, QStringLiteral(" alc "), "%", "ALC%", {QStringLiteral("2")}},
        {&TF_PesquisaGlobal::RadioButton3,
         QStringLiteral("nha"),
         "%",
         "%NHA",
         {QStringLiteral("1"), QStringLiteral("3")}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado.toStdString());
        prepararPalavra();
        (dialogo->*caso.modo)->setChecked(true);
        std::string aoMostrar, aposPesquisa;
        QStringList codigos;
        // Values are copied out inside the modal loop and compared after Open has returned and the
        // dialog is closed.
        aoAbrir([&] { dialogo->Open(); },
                [&](QWidget* janela) {
                    aoMostrar = dialogo->Query.ParamByName("WordSearch").AsString();
                    EXPECT_EQ(QApplication::focusWidget(), dialogo->Word_Search);
                    EXPECT_TRUE(dialogo->Word_Search->text().isEmpty());
                    digitar(janela, caso.digitado);
                    pressKey(janela, Qt::Key_Return);  // searches, then the grid has the focus
                    aposPesquisa = dialogo->Query.ParamByName("WordSearch").AsString();
                    codigos = coluna(dialogo->DBGrid1, 0);
                    EXPECT_EQ(QApplication::focusWidget(), dialogo->DBGrid1);
                    pressKey(janela, Qt::Key_Escape);
                });
        EXPECT_EQ(aoMostrar, caso.aoMostrar);
        EXPECT_EQ(aposPesquisa, caso.aposPesquisa);
        EXPECT_EQ(codigos, caso.codigos);
    }
}

// "alcatra" finds codes 2 and 6; Down moves to the second row, so Open returns the NOME of code 6
// and GetResults(1) its code, and the query is closed afterwards. When cancelled, Open gives null,
// yet GetResults still holds the last pick. Column 3 is null because the query has only two
// columns.
TEST_F(PesquisaGlobal, AcceptReturnsTheResultFieldAndCancelKeepsTheLastPick) {
    prepararPalavra();
    engine::Value escolhido;
    aoAbrir([&] { escolhido = dialogo->Open(); },
            [&](QWidget* janela) {
                digitar(janela, QStringLiteral("alcatra"));
                pressKey(janela, Qt::Key_Return);
                pressKey(janela, Qt::Key_Down);
                pressKey(janela, Qt::Key_Return);  // Enter in the grid accepts
            });
    EXPECT_EQ(escolhido, engine::Value("MAMINHA DA ALCATRA"));
    EXPECT_EQ(dialogo->GetResults(1).toText(), "6");
    EXPECT_FALSE(dialogo->Query.Active());

    prepararPalavra();
    aoAbrir([&] { escolhido = dialogo->Open(); },
            [&](QWidget* janela) {
                pressKey(janela, Qt::Key_Escape);  // no menu of the search panel takes Esc
                EXPECT_TRUE(dialogo->isVisible());
                // Escape closes the dialog only from the grid.
                dialogo->DBGrid1->setFocus();
                pressKey(janela, Qt::Key_Escape);
            });
    EXPECT_TRUE(escolhido.isNull());
    EXPECT_EQ(dialogo->GetResults(2), engine::Value("MAMINHA DA ALCATRA"));
    EXPECT_TRUE(dialogo->GetResults(3).isNull());
}

// The query has no :WordSearch parameter here. ResultField 1 returns CODIGO, so double-clicking
// row 1 picks code "2".
TEST_F(PesquisaGlobal, WithoutWordSearchThePanelIsHiddenAndF3DoesNothing) {
    dialogo->Query.SQL().Clear();
    dialogo->Query.SQL().Add("SELECT CODIGO, NOME FROM PRODUTO WHERE CODIGO < 3 ORDER BY CODIGO");
    dialogo->WordSearch = false;
    dialogo->ResultField = 1;
    engine::Value escolhido;
    aoAbrir(
        [&] { escolhido = dialogo->Open(); },
        [&](QWidget* janela) {
            EXPECT_FALSE(dialogo->Panel1->isVisible());
            EXPECT_FALSE(dialogo->Pesquisar1->isEnabled());
            pressKey(janela, Qt::Key_F3);
            EXPECT_EQ(coluna(dialogo->DBGrid1, 0), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
            teste::duploClique(dialogo->DBGrid1, 1, 1);
        });
    EXPECT_EQ(escolhido.toText(), "2");
}

// Clicking the NOME title sorts by name: first ascending, then descending, then ascending again.
// 7, 2, 4, 3, 6, 1 are the codes in ascending name order among the rows with an A. Once done, the
// busy cursor must be gone.
TEST_F(PesquisaGlobal, TitleClicksSortAscendingDescendingAscending) {
    prepararPalavra();
    std::vector<QStringList> ordens;
    aoAbrir([&] { dialogo->Open(); },
            [&](QWidget* janela) {
                digitar(janela, QStringLiteral("a"));
                pressKey(janela, Qt::Key_Return);
                for (int clique = 0; clique < 3; ++clique) {
                    clicarTitulo(dialogo->DBGrid1, 1);
                    ordens.push_back(coluna(dialogo->DBGrid1, 0));
                }
                // The parameter went back by name: the search still filters.
                EXPECT_EQ(dialogo->Query.ParamByName("WordSearch").AsString(), "%A%");
                pressKey(janela, Qt::Key_Escape);
            });
    const QStringList ascendente = {QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("4"),
                                    QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("1")};
    QStringList descendente = ascendente;
    std::reverse(descendente.begin(), descendente.end());
    ASSERT_EQ(ordens.size(), 3u);
    EXPECT_EQ(ordens[0], ascendente);
    EXPECT_EQ(ordens[1], descendente);
    EXPECT_EQ(ordens[2], ascendente);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The failed sort is reported as one "Erro no filtro!" error message, not as an exception. The SQL
// text goes back to what it was, the query stays open, and the grid still shows the earlier rows.
TEST_F(PesquisaGlobal, ASortTheServerRefusesShowsErroNoFiltroAndKeepsThePreviousRows) {
    // "where" inside a column alias: the cut breaks the statement.
    const std::string consulta = "SELECT CODIGO, NOME AS SOMEWHERE FROM PRODUTO ORDER BY CODIGO DESC";
    dialogo->Query.SQL().Add(consulta);
    MessageRecorder mensagens;
    Falhas falhas;
    aoAbrir([&] { dialogo->Open(); },
            [&](QWidget* janela) {
                const QStringList antes = coluna(dialogo->DBGrid1, 0);
                clicarTitulo(dialogo->DBGrid1, 1);
                EXPECT_EQ(coluna(dialogo->DBGrid1, 0), antes);
                EXPECT_EQ(dialogo->Query.SQL().Joined(), consulta);
                EXPECT_TRUE(dialogo->Query.Active());
                EXPECT_EQ(QApplication::overrideCursor(), nullptr);
                pressKey(janela, Qt::Key_Escape);
            });
    ASSERT_EQ(mensagens.messages().size(), 1u);
    EXPECT_EQ(mensagens.messages()[0].text, QStringLiteral("Erro no filtro!"));
    EXPECT_EQ(mensagens.messages()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(falhas.textos.empty());
}

// Setting the missing parameter throws on opening, and that failure reaches the handler, leaving
// the grid empty. The F3 pressed from the grid searches again and fails again, which gives the
// second recorded text.
TEST_F(PesquisaGlobal, AFailingQueryReachesTheHandlerAndTheDialogShowsEmpty) {
    dialogo->Query.SQL().Add("SELECT CODIGO FROM PRODUTO");  // no parameter WordSearch
    dialogo->WordSearch = true;
    Falhas falhas;
    aoAbrir([&] { dialogo->Open(); },
            [&](QWidget* janela) {
                EXPECT_EQ(dialogo->DBGrid1->model()->rowCount(), 0);
                pressKey(janela, Qt::Key_F3);  // F3 belongs to the grid's menu: the focus is in the panel
                dialogo->DBGrid1->setFocus();
                pressKey(janela, Qt::Key_F3);
                pressKey(janela, Qt::Key_Escape);
            });
    ASSERT_EQ(falhas.textos.size(), 2u);
    EXPECT_NE(falhas.textos[0].find("WordSearch"), std::string::npos) << falhas.textos[0];
}

// ---- TF_PesquisaGlobal2 ----

class PesquisaGlobal2 : public ::testing::Test {
protected:
    void SetUp() override {
        BancoPesquisa::instancia();
        dialogo = platform::createForm<TF_PesquisaGlobal2>();
    }
    void TearDown() override { delete dialogo.data(); }

    // Here defaultField 2 searches NOME, the second column of the default query, and
    // defaultOperator 1 is "Contendo".
    engine::Value abrir(const std::function<void(QWidget*)>& agir, int defaultField = 2,
                        int defaultOperator = 1, pgStyle estilo = pgWordSearch,
                        const QString& sql = QStringLiteral("SELECT CODIGO, NOME, GRUPO FROM PRODUTO")) {
        engine::Value escolhido;
        aoAbrir([&] { escolhido = dialogo->Open(sql, 1, defaultField, defaultOperator, estilo); }, agir);
        return escolhido;
    }

    QPointer<TF_PesquisaGlobal2> dialogo;
};

// The operator position counts from 1 in this dialog's own list: 1 is "Contendo", 3 "Finalizado",
// 4 "=", and 9 "<>".
TEST_F(PesquisaGlobal2, DefaultOperatorCountsInThisDialogsList) {
    const struct {
        int posicao;
        QString operador;
    } casos[] = {{1, QStringLiteral("Contendo")},
                 {3, QStringLiteral("Finalizado")},
                 {4, QStringLiteral("=")},
                 {9, QStringLiteral("<>")}};
    for (const auto& caso : casos) {
        QString escolhido;
        abrir(
            [&](QWidget* janela) {
                escolhido = dialogo->ComboBox2->currentText();
                pressKey(janela, Qt::Key_Escape);
            },
            2, caso.posicao);
        EXPECT_EQ(escolhido, caso.operador);
    }
}

// RadioMaiuscula upper-cases both sides, so " picanha " finds code 1, while RadioIdentico compares
// the text as typed. The query has no ORDER BY, so both lists are sorted before comparing.
TEST_F(PesquisaGlobal2, CaseModesAndOperatorsFindTheRowsTheyShould) {
    const struct {
        QRadioButton* TF_PesquisaGlobal2::*modo;
        int operador;
        QString valor;
        QStringList codigos;
    } casos[] = {
        {&TF_PesquisaGlobal2::RadioMaiuscula, 1, QStringLiteral(" picanha "), {QStringLiteral("1")}},
        {&TF_PesquisaGlobal2::RadioMinuscula, 2, QStringLiteral("LOM"), {QStringLiteral("5")}},
        {&TF_PesquisaGlobal2::RadioIdentico, 1, QStringLiteral("LOMBO"), {}},
        // The server upper-cases the accent, the value keeps it lower-case: not found in upper case.
        {&TF_PesquisaGlobal2::RadioMaiuscula, 1, QStringLiteral("acém"), {}},
        {&TF_PesquisaGlobal2::RadioIdentico, 4, QStringLiteral("ACÉM"), {QStringLiteral("7")}},
        {&TF_PesquisaGlobal2::RadioIdentico, 4, QStringLiteral("O'BRIEN"), {QStringLiteral("8")}},
        {&TF_PesquisaGlobal2::RadioMaiuscula,
         3,
         QStringLiteral("alcatra"),
         {QStringLiteral("2"), QStringLiteral("6")}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor.toStdString());
        (dialogo->*caso.modo)->setChecked(true);
        QStringList codigos;
        abrir(
            [&](QWidget* janela) {
                // The text kept from the previous Open is cleared before typing.
                dialogo->Word_Search->clear();
                digitar(janela, caso.valor);
                pressKey(janela, Qt::Key_Return);
                codigos = coluna(dialogo->DBGrid1, 0);
                pressKey(janela, Qt::Key_Escape);
            },
            2, caso.operador);
        codigos.sort();
        QStringList esperado = caso.codigos;
        esperado.sort();
        EXPECT_EQ(codigos, esperado);
    }
}

// An empty "Contendo" search matches 9 rows, leaving out code 10, the one without a value.
TEST_F(PesquisaGlobal2, AnEmptyContendoMatchesEveryRowWithAValue) {
    QStringList codigos;
    abrir([&](QWidget* janela) {
        dialogo->Word_Search->clear();
        pressKey(janela, Qt::Key_Return);
        codigos = coluna(dialogo->DBGrid1, 0);
        pressKey(janela, Qt::Key_Escape);
    });
    EXPECT_EQ(codigos.size(), 9);
    EXPECT_FALSE(codigos.contains(QStringLiteral("10")));
}

// The query is wrapped in numbered lines: index 4 holds the WHERE line and the last line holds the
// ORDER BY. A search rewrites only the WHERE line and a title click only the ORDER BY line, so the
// name order from the first click still applies to the second search. Clicking column 0 afterwards
// leaves the filter on "%A%".
TEST_F(PesquisaGlobal2, SearchesAndTitleClicksKeepEachOthersRegion) {
    std::vector<std::string> linhas;
    QStringList nomes;
    abrir([&](QWidget* janela) {
        digitar(janela, QStringLiteral(" silva "));
        pressKey(janela, Qt::Key_Return);
        EXPECT_EQ(dialogo->Query.SQL()[4], "WHERE Upper(\"NOME\") LIKE '%SILVA%' ");
        clicarTitulo(dialogo->DBGrid1, 1);
        // After a search the grid has the focus, so it is put back on the search box before
        // typing.
        dialogo->Word_Search->setFocus();
        dialogo->Word_Search->clear();
        digitar(janela, QStringLiteral("a"));
        pressKey(janela, Qt::Key_Return);
        linhas = dialogo->Query.SQL().Lines();
        nomes = coluna(dialogo->DBGrid1, 1);
        clicarTitulo(dialogo->DBGrid1, 0);
        EXPECT_EQ(dialogo->Query.SQL()[4], "WHERE Upper(\"NOME\") LIKE '%A%' ");
        pressKey(janela, Qt::Key_Escape);
    });
    const std::vector<std::string> esperado = {
        "SELECT * FROM (",      "SELECT CODIGO, NOME, GRUPO FROM PRODUTO", ")",
        "/* Clausula WHERE */", "WHERE Upper(\"NOME\") LIKE '%A%' ",       "/* Clausula ORDER BY */",
        "ORDER BY \"NOME\""};
    EXPECT_EQ(linhas, esperado);
    EXPECT_EQ(nomes.first(), QStringLiteral("ACÉM"));
    EXPECT_EQ(nomes.last(), QStringLiteral("PICANHA"));
}

TEST_F(PesquisaGlobal2, PickingReturnsTheResultFieldAndCancelReturnsNull) {
    const engine::Value escolhido = abrir([&](QWidget* janela) {
        digitar(janela, QStringLiteral("fraldinha"));
        pressKey(janela, Qt::Key_Return);
        // The second Return is taken by the grid and accepts the one row found, code 3.
        pressKey(janela, Qt::Key_Return);
    });
    EXPECT_EQ(escolhido.toText(), "3");
    EXPECT_FALSE(dialogo->Query.Active());
    const engine::Value cancelado = abrir([&](QWidget* janela) {
        EXPECT_EQ(dialogo->Word_Search->text(), QStringLiteral("fraldinha"));  // kept from the last call
        pressKey(janela, Qt::Key_Escape);
    });
    EXPECT_TRUE(cancelado.isNull());
}

TEST_F(PesquisaGlobal2, SingleStyleHidesTheSearchAndEnterAcceptsFromTheGrid) {
    // In pgSingle the search panel and button are hidden and F3 leaves the SQL unchanged. Sorting
    // by NOME puts ACÉM first, and Enter from the grid accepts it.
    const engine::Value escolhido = abrir(
        [&](QWidget* janela) {
            EXPECT_FALSE(dialogo->Panel1->isVisible());
            EXPECT_FALSE(dialogo->B_Pesquisa->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), dialogo->DBGrid1);
            const std::string antes = dialogo->Query.SQL().Text();
            pressKey(janela, Qt::Key_F3);
            EXPECT_EQ(dialogo->Query.SQL().Text(), antes);
            clicarTitulo(dialogo->DBGrid1, 1);
            pressKey(janela, Qt::Key_Return);
        },
        2, 1, pgSingle, QStringLiteral("SELECT CODIGO, NOME FROM PRODUTO WHERE NOME IS NOT NULL"));
    EXPECT_EQ(escolhido.toText(), "7");  // ACÉM comes first by name
}

// With field 1 and operator 5, the search compares CODIGO with the text 'abc'. The server's
// refusal reaches the handler once, while the dialog stays open and the busy cursor is restored.
TEST_F(PesquisaGlobal2, AComparisonTheServerCannotMakeReachesTheHandlerAndTheDialogStays) {
    Falhas falhas;
    bool aberto = false;
    abrir(
        [&](QWidget* janela) {
            dialogo->RadioIdentico->setChecked(true);
            digitar(janela, QStringLiteral("abc"));
            pressKey(janela, Qt::Key_Return);
            aberto = dialogo->isVisible();
            pressKey(janela, Qt::Key_Escape);
        },
        1, 5);  // CODIGO < 'abc'
    EXPECT_TRUE(aberto);
    EXPECT_EQ(falhas.textos.size(), 1u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PesquisaGlobal2, AFailingCallerQueryLeavesOpen) {
    // When the caller's own query fails, Open throws before the dialog is ever shown.
    EXPECT_ANY_THROW(
        dialogo->Open(QStringLiteral("SELECT NADA FROM TABELA_QUE_NAO_EXISTE"), 1, 1, 1, pgWordSearch));
    EXPECT_FALSE(dialogo->isVisible());
}

}  // namespace
}  // namespace korva::lookup
