// TF_PesquisaGlobal5 and TF_PesquisaGlobal5Report driven with keys on the product table, the search
// value as typed whatever it holds, and the four library-wide instances.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "banco_pesquisa.h"
#include "korva/library/lifecycle.h"
#include "korva/lookup/grade_consulta.h"
#include "korva/lookup/instancias.h"
#include "korva/lookup/pesquisa_global.h"
#include "korva/lookup/pesquisa_global2.h"
#include "korva/lookup/pesquisa_global5.h"
#include "korva/lookup/pesquisa_global5_report.h"
#include "korva/platform/application.h"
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

// Drives the three lookup dialogs through their modal Open calls and checks what they show and
// return against rows known to be in the PRODUTO table. Each fixture builds a fresh form over the
// shared test database in SetUp and deletes it through a QPointer in TearDown. Each test uses
// aoAbrir, whose second callback gets the open window, presses keys, reads widgets and closes it,
// after which the value captured from Open is checked. TF_PesquisaGlobal5 returns one
// engine::Value, while TF_PesquisaGlobal5Report returns an optional list of strings that is empty
// on cancel. Tests on typed values also recount the table to show that no value ran as SQL, and
// the last test starts and ends the library to watch the four shared instances appear and go.
// ordenados returns a sorted copy so lists can be compared without regard to grid order.
QStringList ordenados(QStringList textos) {
    textos.sort();
    return textos;
}

// ---- TF_PesquisaGlobal5 ----

class PesquisaGlobal5 : public ::testing::Test {
protected:
    void SetUp() override {
        // Touches the shared database first so it exists before the form that queries it is built.
        BancoPesquisa::instancia();
        dialogo = platform::createForm<TF_PesquisaGlobal5>();
    }
    // The QPointer turns null if the form was already destroyed, and deleting a null pointer does
    // nothing.
    void TearDown() override { delete dialogo.data(); }

    // The defaults make CODIGO the result (field 1), NOME the search field (field 2) and operator
    // 3 the starting operator. escolhido is assigned only when Open returns, after the callback
    // has closed the window, and it stays null when the callback cancels.
    engine::Value abrir(const std::function<void(QWidget*)>& agir, const QString& sql, int resultField = 1,
                        int defaultField = 2, int defaultOperator = 3, pgStyle estilo = pgWordSearch,
                        const QString& orderField = {}) {
        engine::Value escolhido;
        aoAbrir(
            [&] {
                escolhido =
                    dialogo->Open(sql, resultField, defaultField, defaultOperator, estilo, orderField);
            },
            agir);
        return escolhido;
    }

    QPointer<TF_PesquisaGlobal5> dialogo;
};

const QString kProdutos = QStringLiteral("SELECT CODIGO, NOME FROM PRODUTO");

// DefaultOperator is a 1-based position in the operator list: 1 gives "Iniciado", 3 gives
// "Contendo" and 4 gives "=". Escape closes the dialog each time so the same form can be reopened
// for the next case.
TEST_F(PesquisaGlobal5, DefaultOperatorCountsInItsOwnList) {
    const struct {
        int posicao;
        QString operador;
    } casos[] = {{1, QStringLiteral("Iniciado")}, {3, QStringLiteral("Contendo")}, {4, QStringLiteral("=")}};
    for (const auto& caso : casos) {
        QString escolhido;
        abrir(
            [&](QWidget* janela) {
                escolhido = dialogo->ComboBox2->currentText();
                pressKey(janela, Qt::Key_Escape);
            },
            kProdutos, 1, 2, caso.posicao);
        EXPECT_EQ(escolhido, caso.operador);
    }
}

// With ROWID as the first column, the field list offers only NOME and CODIGO and the grid hides
// column 0. ResultField 1 still points at ROWID, so accepting returns the hidden ROWID.
TEST_F(PesquisaGlobal5, RowidIsCarriedButNeitherShownNorOffered) {
    QStringList campos;
    QString campoEscolhido;
    bool rowidOculto = false;
    const engine::Value escolhido = abrir(
        [&](QWidget* janela) {
            for (int i = 0; i < dialogo->ComboBox1->count(); ++i) {
                campos << dialogo->ComboBox1->itemText(i);
            }
            campoEscolhido = dialogo->ComboBox1->currentText();
            rowidOculto = dialogo->DBGrid1->isColumnHidden(0);
            dialogo->DBGrid1->setFocus();
            // Rows 3 and 4 are ordered by CODIGO, so one Down from the first row reaches code 4,
            // whose ROWID is expected back.
            pressKey(janela, Qt::Key_Down);
            pressKey(janela, Qt::Key_Return);
        },
        QStringLiteral("SELECT ROWID, NOME, CODIGO FROM PRODUTO WHERE CODIGO IN (3, 4) ORDER BY CODIGO"));
    EXPECT_EQ(campos, QStringList({QStringLiteral("NOME"), QStringLiteral("CODIGO")}));
    EXPECT_EQ(campoEscolhido, QStringLiteral("NOME"));  // DefaultField 2 counts ROWID
    EXPECT_TRUE(rowidOculto);
    EXPECT_EQ(escolhido.toText(),
              BancoPesquisa::instancia().valor("SELECT ROWID FROM PRODUTO WHERE CODIGO = 4"));
}

// Only a search that finds exactly one row closes the dialog by itself. "picanha" matches code 1
// alone and is accepted. "alcatra" matches two rows and the dialog stays on row 0. "zzz" matches
// none and the dialog stays with no current row (-1).
TEST_F(PesquisaGlobal5, ASearchFindingOneRowAcceptsItAtOnce) {
    const struct {
        QString valor;
        bool aceito;
        int linhas;
    } casos[] = {
        {QStringLiteral("picanha"), true, 1},
        {QStringLiteral("alcatra"), false, 2},
        {QStringLiteral("zzz"), false, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor.toStdString());
        bool abertoAposPesquisa = false;
        // These sentinels are values no grid reports, so a count that was never read fails the
        // check.
        int linhas = -1;
        int linhaAtual = -2;
        const engine::Value escolhido = abrir(
            [&](QWidget* janela) {
                pressKey(janela, Qt::Key_A, Qt::ControlModifier);  // typing replaces the last value
                digitar(janela, caso.valor);
                pressKey(janela, Qt::Key_Return);
                abertoAposPesquisa = dialogo->isVisible();
                if (abertoAposPesquisa) {
                    linhas = dialogo->DBGrid1->model()->rowCount();
                    linhaAtual = dialogo->DBGrid1->linhaAtual();
                    pressKey(janela, Qt::Key_Escape);
                }
            },
            kProdutos);
        EXPECT_EQ(abertoAposPesquisa, !caso.aceito);
        if (caso.aceito) {
            EXPECT_EQ(escolhido.toText(), "1");
        } else {
            EXPECT_TRUE(escolhido.isNull());
            EXPECT_EQ(linhas, caso.linhas);
            EXPECT_EQ(linhaAtual, caso.linhas > 0 ? 0 : -1);
        }
    }
}

// Even when the query yields a single row, pgSingle shows the dialog and waits; it does not accept
// by itself, so Escape still returns null.
TEST_F(PesquisaGlobal5, OneRowAtShowWaitsForTheUser) {
    bool aberto = false;
    const engine::Value escolhido = abrir(
        [&](QWidget* janela) {
            aberto = dialogo->isVisible();
            pressKey(janela, Qt::Key_Escape);
        },
        QStringLiteral("SELECT CODIGO, NOME FROM PRODUTO WHERE CODIGO = 1"), 1, 2, 3, pgSingle);
    EXPECT_TRUE(aberto);
    EXPECT_TRUE(escolhido.isNull());
}

// "  NOME " is trimmed and quoted into a sixth SQL line, ORDER BY "NOME". An empty orderField
// leaves the statement at five lines.
TEST_F(PesquisaGlobal5, OrderFieldIsTrimmedAndSearchesKeepIt) {
    const struct {
        QString orderField;
        int entradas;
    } casos[] = {{QStringLiteral("  NOME "), 6}, {QString(), 5}};
    for (const auto& caso : casos) {
        std::vector<std::string> linhas;
        QStringList nomes;
        abrir(
            [&](QWidget* janela) {
                // Read before any search, so these are the lines Open itself built.
                linhas = dialogo->Query.SQL().Lines();
                digitar(janela, QStringLiteral("a"));
                pressKey(janela, Qt::Key_Return);
                nomes = coluna(dialogo->DBGrid1, 1);
                pressKey(janela, Qt::Key_Escape);
            },
            kProdutos, 1, 2, 3, pgWordSearch, caso.orderField);
        ASSERT_EQ(static_cast<int>(linhas.size()), caso.entradas);
        if (caso.entradas == 6) {
            EXPECT_EQ(linhas[5], "ORDER BY \"NOME\"");
            // After searching "a", the grid's names must already be in sorted order, and the
            // statement, read again after the dialog closed, must still end with the same ORDER
            // BY.
            EXPECT_EQ(nomes, ordenados(nomes));
            EXPECT_EQ(dialogo->Query.SQL().Lines().back(), "ORDER BY \"NOME\"");
        }
    }
}

// In pgSingle the grid takes the focus and the search panel and button are hidden. F3 leaves the
// statement text unchanged, so no search runs.
TEST_F(PesquisaGlobal5, SingleStyleFocusesTheGridAndHidesTheSearch) {
    abrir(
        [&](QWidget* janela) {
            EXPECT_EQ(QApplication::focusWidget(), dialogo->DBGrid1);
            EXPECT_FALSE(dialogo->Panel1->isVisible());
            EXPECT_FALSE(dialogo->B_Localiza->isVisible());
            const std::string antes = dialogo->Query.SQL().Text();
            pressKey(janela, Qt::Key_F3);
            EXPECT_EQ(dialogo->Query.SQL().Text(), antes);
            pressKey(janela, Qt::Key_Escape);
        },
        kProdutos, 1, 2, 3, pgSingle);
}

// An empty box disables B_Localiza, yet Return in it still searches. It writes an empty pattern
// into the fifth SQL line (index 4) and moves the focus to the grid. Typing one letter enables the
// button again.
TEST_F(PesquisaGlobal5, AnEmptyBoxDisablesTheButtonButEnterStillSearches) {
    abrir(
        [&](QWidget* janela) {
            EXPECT_FALSE(dialogo->B_Localiza->isEnabled());
            pressKey(janela, Qt::Key_Return);
            EXPECT_EQ(dialogo->Query.SQL()[4], "WHERE Upper(\"NOME\") LIKE '%%' ");
            EXPECT_EQ(QApplication::focusWidget(), dialogo->DBGrid1);
            dialogo->Word_Search->setFocus();
            digitar(janela, QStringLiteral("a"));
            EXPECT_TRUE(dialogo->B_Localiza->isEnabled());
            // Enter in the operator list belongs to the form's menu: accept.
            dialogo->ComboBox2->setFocus();
            pressKey(janela, Qt::Key_Return);
        },
        kProdutos);
    // The result is read after the window has closed, so it holds what the Enter in ComboBox2 set.
    EXPECT_EQ(dialogo->result(), platform::mrOk);
}

// ---- the value as typed ----

class ValorComoDigitado : public ::testing::Test {
protected:
    // Runs on TF_PesquisaGlobal2, which has the same search box and case option.
    void SetUp() override {
        BancoPesquisa::instancia();
        dialogo = platform::createForm<TF_PesquisaGlobal2>();
    }
    void TearDown() override { delete dialogo.data(); }

    // Checks RadioIdentico and sets the text directly rather than typing it, so tabs, line breaks
    // and control characters reach the box unchanged. Returns column 0, the codes of the rows
    // found.
    QStringList pesquisar(const QString& valor, int operador) {
        QStringList codigos;
        Falhas falhas;
        aoAbrir(
            [&] {
                dialogo->Open(QStringLiteral("SELECT CODIGO, NOME FROM PRODUTO"), 1, 2, operador,
                              pgWordSearch);
            },
            [&](QWidget* janela) {
                dialogo->RadioIdentico->setChecked(true);
                dialogo->Word_Search->setText(valor);
                pressKey(janela, Qt::Key_Return);
                codigos = coluna(dialogo->DBGrid1, 0);
                pressKey(janela, Qt::Key_Escape);
            });
        // Google Test evaluates the streamed text only when the check fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(falhas.textos.empty()) << falhas.textos.front();
        return codigos;
    }

    QPointer<TF_PesquisaGlobal2> dialogo;
};

// Each value must act as one literal. Quote tricks find only row 9, and the lone-quote contains
// case shows that rows 8 and 9 are the ones whose names hold a quote. The DELETE attempts find
// nothing, and the count that stays at 10 shows that no second statement ran. "_ombo" with
// operator 2 finds row 5 alone. Surrounding tabs and line breaks are trimmed, an inner BEL is not,
// and 4000 characters pass without a failure.
TEST_F(ValorComoDigitado, NoOtherRowsNoSecondStatementNothingWritten) {
    const int igual = 4;
    const struct {
        const char* nome;
        QString valor;
        int operador;
        QStringList codigos;
    } casos[] = {
        {"quote trick", QStringLiteral("x' OR '1'='1"), igual, {QStringLiteral("9")}},
        {"quote trick, contains", QStringLiteral("' OR '1'='1"), 1, {QStringLiteral("9")}},
        {"second statement", QStringLiteral("'; DELETE FROM PRODUTO; --"), igual, {}},
        {"second statement, contains", QStringLiteral("x'; DELETE FROM PRODUTO WHERE '1'='1"), 1, {}},
        {"lone quote", QStringLiteral("'"), igual, {}},
        {"lone quote, contains", QStringLiteral("'"), 1, {QStringLiteral("8"), QStringLiteral("9")}},
        {"percent keeps its meaning", QStringLiteral("%"), igual, {}},
        {"underscore keeps its meaning", QStringLiteral("_ombo"), 2, {QStringLiteral("5")}},
        {"control characters around are trimmed",
         QStringLiteral("\tPICANHA\r\n"),
         igual,
         {QStringLiteral("1")}},
        {"control characters inside stay", QStringLiteral("PICA\x07NHA"), igual, {}},
        {"a value as long as a literal may be", QString(4000, QLatin1Char('A')), igual, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QStringList codigos = pesquisar(caso.valor, caso.operador);
        QStringList esperado = caso.codigos;
        // Both sides are sorted because only which rows are listed matters here, not their order.
        EXPECT_EQ(ordenados(codigos), ordenados(esperado));
        EXPECT_EQ(BancoPesquisa::instancia().valor("SELECT COUNT(*) FROM PRODUTO"), "10");
    }
}

// The value stays one quoted literal: past the server's 4,000-byte limit for a literal the server
// refuses it in its own words, whatever the search mode.
TEST_F(ValorComoDigitado, AValueLongerThanALiteralMayBeIsRefusedWithTheServersMessage) {
    Falhas falhas;
    bool aberto = false;
    aoAbrir([&] { dialogo->Open(QStringLiteral("SELECT CODIGO, NOME FROM PRODUTO"), 1, 2, 1, pgWordSearch); },
            [&](QWidget* janela) {
                // 100,000 characters is well past what one literal may hold, so the search fails
                // and the dialog stays open.
                dialogo->Word_Search->setText(QString(100000, QLatin1Char('A')));
                pressKey(janela, Qt::Key_Return);
                aberto = dialogo->isVisible();
                pressKey(janela, Qt::Key_Escape);
            });
    EXPECT_TRUE(aberto);
    ASSERT_EQ(falhas.textos.size(), 1u);
    // Exactly one failure is expected, and it must carry the server's own error code; the table
    // still holds its ten rows.
    EXPECT_NE(falhas.textos[0].find("ORA-01704"), std::string::npos) << falhas.textos[0];
    EXPECT_EQ(BancoPesquisa::instancia().valor("SELECT COUNT(*) FROM PRODUTO"), "10");
}

// ---- TF_PesquisaGlobal5Report ----

class PesquisaGlobal5Report : public ::testing::Test {
protected:
    void SetUp() override {
        BancoPesquisa::instancia();
        dialogo = platform::createForm<TF_PesquisaGlobal5Report>();
    }
    void TearDown() override { delete dialogo.data(); }

    // Writes the SQL and the multi-selection flag into parametrosPesquisa before Open, which reads
    // them from there. The optional stays empty when the dialog is cancelled or closed.
    std::optional<QStringList> abrir(const QString& sql, const std::function<void(QWidget*)>& agir,
                                     bool multipla = false) {
        dialogo->parametrosPesquisa.Sql = sql;
        dialogo->parametrosPesquisa.utilizaMultiplasSelecao = multipla;
        std::optional<QStringList> lista;
        aoAbrir([&] { lista = dialogo->Open(); }, agir);
        return lista;
    }

    // A row counts as ticked when column 0 reports Qt::Checked.
    bool marcada(int linha) const {
        return dialogo->cxGrid1->model()->index(linha, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }

    void clicar(QWidget* controle) {
        // Clicks 5 px from the left edge, at mid-height.
        QTest::mouseClick(controle, Qt::LeftButton, {}, QPoint(5, controle->height() / 2));
    }

    // Sql is compared with a default-constructed TParametrosPesquisa; the other fields are
    // compared with fixed values: fields 1 and 2, operator 3, word search, an empty nomeCampoAtivo
    // and both flags off.
    void esperarPadroes() {
        const TParametrosPesquisa padrao;
        const TParametrosPesquisa& p = dialogo->parametrosPesquisa;
        EXPECT_EQ(p.Sql, padrao.Sql);
        EXPECT_EQ(p.ResultField, 1);
        EXPECT_EQ(p.DefaultField, 2);
        EXPECT_EQ(p.DefaultOperator, 3);
        EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
        EXPECT_EQ(p.Style, pgWordSearch);
        EXPECT_FALSE(p.utilizaMultiplasSelecao);
        EXPECT_FALSE(p.EscondeCheckAtivoInativo);
    }

    QPointer<TF_PesquisaGlobal5Report> dialogo;
};

const QString kComAtivo = QStringLiteral("SELECT CODIGO, NOME, GRUPO, ATIVO FROM PRODUTO");
// SEL is a constant 0 column to hold the ticks. The BOVINO rows ordered by CODIGO put codes 1, 2
// and 7 at rows 0, 1 and 2.
const QString kMarcaveis =
    QStringLiteral("SELECT 0 SEL, CODIGO, NOME, ATIVO FROM PRODUTO WHERE GRUPO = 'BOVINO' ORDER BY CODIGO");

TEST_F(PesquisaGlobal5Report, ParametersGoBackToTheirDefaultsOnEveryPath) {
    const struct {
        const char* nome;
        QString sql;
        std::function<void(QWidget*)> agir;
        bool lista;
    } casos[] = {
        {"accepted", kComAtivo,
         [](QWidget* janela) {
             pressKey(janela, Qt::Key_Return);
             pressKey(janela, Qt::Key_Return);
         },
         true},
        {"cancelled", kComAtivo, [](QWidget* janela) { pressKey(janela, Qt::Key_Escape); }, false},
        {"closed by the frame", kComAtivo, [](QWidget* janela) { janela->close(); }, false},
    };
    // Non-default values are set before each run so that the reset after it can be seen. In the
    // accepted case, the first Return searches the empty box and passes the focus to the grid, and
    // the second Return accepts.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        dialogo->parametrosPesquisa.DefaultField = 3;
        dialogo->parametrosPesquisa.ResultField = 2;
        dialogo->parametrosPesquisa.EscondeCheckAtivoInativo = true;
        const std::optional<QStringList> lista = abrir(caso.sql, caso.agir);
        EXPECT_EQ(lista.has_value(), caso.lista);
        esperarPadroes();
        EXPECT_FALSE(dialogo->Query.Active());
    }
    // Invalid SQL makes Open return no value without ever showing the dialog, yet the parameters
    // are still reset.
    dialogo->parametrosPesquisa.Sql = QStringLiteral("SELECT FROM NADA");
    dialogo->parametrosPesquisa.DefaultOperator = 1;
    EXPECT_FALSE(dialogo->Open().has_value());
    EXPECT_FALSE(dialogo->isVisible());
    esperarPadroes();
}

TEST_F(PesquisaGlobal5Report, WithoutMultiSelectionOkReturnsEveryColumnOfTheCurrentRow) {
    const std::optional<QStringList> lista = abrir(kComAtivo, [&](QWidget* janela) {
        digitar(janela, QStringLiteral("a"));
        // Down moves to the second row, code 2, and Return returns all four of its columns as
        // text.
        pressKey(janela, Qt::Key_Return);  // several rows: the dialog stays, the grid has the focus
        pressKey(janela, Qt::Key_Down);
        pressKey(janela, Qt::Key_Return);
    });
    ASSERT_TRUE(lista.has_value());
    EXPECT_EQ(*lista, QStringList({QStringLiteral("2"), QStringLiteral("ALCATRA"), QStringLiteral("BOVINO"),
                                   QStringLiteral("1")}));
}

// A query with ATIVO shows both check boxes, with only "active" ticked. Ticking "inactive" lists
// both states, and unticking "active" leaves only the inactive rows. Unticking the last one is
// refused with one information message and leaves the rows as they were. MessageRecorder captures
// that message instead of letting it be shown.
TEST_F(PesquisaGlobal5Report, TheActiveFilterAndItsThreeStates) {
    MessageRecorder mensagens;
    std::vector<QStringList> estados;
    bool caixasVisiveis = false;
    abrir(kComAtivo, [&](QWidget* janela) {
        caixasVisiveis = dialogo->pnlAtivo->isVisible() && dialogo->chkAtivos->isVisible();
        EXPECT_TRUE(dialogo->chkAtivos->isChecked());
        EXPECT_FALSE(dialogo->chkInativos->isChecked());
        estados.push_back(coluna(dialogo->cxGrid1, 0));
        clicar(dialogo->chkInativos);  // both
        estados.push_back(coluna(dialogo->cxGrid1, 0));
        clicar(dialogo->chkAtivos);  // inactive only
        estados.push_back(coluna(dialogo->cxGrid1, 0));
        clicar(dialogo->chkInativos);  // neither: refused, rows kept
        estados.push_back(coluna(dialogo->cxGrid1, 0));
        pressKey(janela, Qt::Key_Escape);
    });
    EXPECT_TRUE(caixasVisiveis);
    ASSERT_EQ(estados.size(), 4u);
    // The empty search is LIKE '%%': a row without a name is never listed.
    EXPECT_EQ(ordenados(estados[0]), ordenados({"1", "2", "4", "5", "7", "8"}));
    // Nine rows out of the table's ten, since one row has no name.
    EXPECT_EQ(estados[1].size(), 9);
    EXPECT_EQ(ordenados(estados[2]), ordenados({"3", "6", "9"}));
    EXPECT_EQ(estados[3], estados[2]);
    ASSERT_EQ(mensagens.messages().size(), 1u);
    EXPECT_EQ(mensagens.messages()[0].text,
              QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    EXPECT_EQ(mensagens.messages()[0].kind, platform::MessageKind::Information);
}

TEST_F(PesquisaGlobal5Report, HiddenCheckBoxesStillListOnlyActiveRows) {
    // Setting this hides the boxes, yet the dialog still lists only the active codes.
    dialogo->parametrosPesquisa.EscondeCheckAtivoInativo = true;
    QStringList codigos;
    abrir(kComAtivo, [&](QWidget* janela) {
        EXPECT_FALSE(dialogo->chkAtivos->isVisible());
        EXPECT_FALSE(dialogo->chkInativos->isVisible());
        codigos = coluna(dialogo->cxGrid1, 0);
        pressKey(janela, Qt::Key_Escape);
    });
    EXPECT_EQ(ordenados(codigos), ordenados({"1", "2", "4", "5", "7", "8"}));
}

TEST_F(PesquisaGlobal5Report, AtivoInsideAnotherWordTurnsTheFilterOnAndItsFailureReachesTheHandler) {
    Falhas falhas;
    bool aberto = false;
    // INATIVO contains ATIVO, so the filter panel is shown for this table as well. The run is
    // expected to stay open and record exactly one failure.
    abrir(QStringLiteral("SELECT CODIGO, INATIVO FROM SITUACAO"), [&](QWidget* janela) {
        aberto = dialogo->isVisible() && dialogo->pnlAtivo->isVisible();
        pressKey(janela, Qt::Key_Escape);
    });
    EXPECT_TRUE(aberto);
    EXPECT_EQ(falhas.textos.size(), 1u);
}

// With multi-selection, Return returns the ResultField of each ticked row. With none ticked it
// returns an empty list, not a missing one.
TEST_F(PesquisaGlobal5Report, MultiSelectionReturnsTheTickedRowsResultField) {
    const struct {
        const char* nome;
        std::vector<int> marcar;
        QStringList esperado;
    } casos[] = {
        {"two ticked", {0, 2}, {QStringLiteral("1"), QStringLiteral("7")}},
        {"none ticked", {}, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::optional<QStringList> lista = abrir(
            kMarcaveis,
            [&](QWidget* janela) {
                EXPECT_TRUE(dialogo->pnlMultiplasSelecao->isVisible());
                dialogo->cxGrid1->setFocus();
                // linha carries over from one target to the next, so the targets must be in
                // ascending order for the Down presses to reach them.
                int linha = 0;
                for (int alvo : caso.marcar) {
                    for (; linha < alvo; ++linha) {
                        pressKey(janela, Qt::Key_Down);
                    }
                    pressKey(janela, Qt::Key_Space);
                }
                pressKey(janela, Qt::Key_Return);
            },
            true);
        ASSERT_TRUE(lista.has_value());
        EXPECT_EQ(*lista, caso.esperado);
    }
}

// One row at show does not accept by itself. Return on an unticked single row returns every
// column, the SEL value "0" included.
TEST_F(PesquisaGlobal5Report, OneRowAtShowWaitsAndReturnsEveryColumnSelIncluded) {
    const std::optional<QStringList> lista = abrir(
        QStringLiteral("SELECT 0 SEL, CODIGO, NOME, ATIVO FROM PRODUTO WHERE CODIGO = 1"),
        [&](QWidget* janela) {
            EXPECT_TRUE(dialogo->isVisible());
            dialogo->cxGrid1->setFocus();
            pressKey(janela, Qt::Key_Return);
        },
        true);
    ASSERT_TRUE(lista.has_value());
    EXPECT_EQ(*lista, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("PICANHA"),
                                   QStringLiteral("1")}));
}

// "Tick all" ticks the three rows, and "invert" then clears them. Ticking row 1 and inverting
// leaves rows 0 and 2 ticked, with the current row still 1. "Untick all" clears every row.
TEST_F(PesquisaGlobal5Report, TickAllUntickAllAndInvertStayInTheClientsCopy) {
    std::vector<std::vector<bool>> estados;
    auto guardar = [&] { estados.push_back({marcada(0), marcada(1), marcada(2)}); };
    abrir(
        kMarcaveis,
        [&](QWidget* janela) {
            dialogo->b_SelecionarTodos->click();
            guardar();
            dialogo->b_InverterSelecao->click();
            guardar();
            dialogo->cxGrid1->setFocus();
            pressKey(janela, Qt::Key_Down);
            pressKey(janela, Qt::Key_Space);
            dialogo->b_InverterSelecao->click();
            guardar();
            EXPECT_EQ(dialogo->cxGrid1->linhaAtual(), 1);
            dialogo->b_DesmarcarTodos->click();
            guardar();
            pressKey(janela, Qt::Key_Escape);
        },
        true);
    const std::vector<std::vector<bool>> esperado = {
        {true, true, true}, {false, false, false}, {true, false, true}, {false, false, false}};
    EXPECT_EQ(estados, esperado);
}

TEST_F(PesquisaGlobal5Report, DoubleClickTicksTheRowAndAccepts) {
    const std::optional<QStringList> lista = abrir(
        kMarcaveis, [&](QWidget*) { teste::duploClique(dialogo->cxGrid1, 1, 2); }, true);
    ASSERT_TRUE(lista.has_value());
    EXPECT_EQ(*lista, QStringList({QStringLiteral("2")}));
}

// A search typed after show that finds one row closes the dialog at once. value(1) is the NOME
// column, returned as stored in lower case, and it gives an empty string if the list is shorter.
TEST_F(PesquisaGlobal5Report, ALaterSearchFindingOneRowAcceptsAtOnce) {
    const std::optional<QStringList> lista = abrir(kComAtivo, [&](QWidget* janela) {
        digitar(janela, QStringLiteral("lombo"));
        pressKey(janela, Qt::Key_Return);
    });
    ASSERT_TRUE(lista.has_value());
    EXPECT_EQ(lista->value(1), QStringLiteral("lombo"));
}

TEST_F(PesquisaGlobal5Report, CellsAreDrawnSelectedWhiteOnDarkBlueAndInactiveRed) {
    std::vector<TCoresCelula> cores;
    QColor pixelSelecionado;
    abrir(kComAtivo, [&](QWidget* janela) {
        clicar(dialogo->chkInativos);  // both: rows 1 to 10 in the table's order
        // Row 0 is PICANHA (active) and row 2 is FRALDINHA (inactive). Each cell is drawn here
        // with the selected flag off.
        for (int linha : {0, 2}) {
            cores.push_back(dialogo->cxGrid1DBTableView1CustomDrawCell(linha, false));
        }
        cores.push_back(dialogo->cxGrid1DBTableView1CustomDrawCell(2, true));
        auto* grade = dialogo->cxGrid1;
        grade->setFocus();
        // The pixel 2 px inside cell (0,1) of the focused grid must show the same dark blue that
        // the draw call returns for a selected cell.
        const QRect celula = grade->visualRect(grade->model()->index(0, 1));
        pixelSelecionado =
            grade->viewport()->grab().toImage().pixelColor(celula.left() + 2, celula.top() + 2);
        pressKey(janela, Qt::Key_Escape);
    });
    ASSERT_EQ(cores.size(), 3u);
    EXPECT_EQ(cores[0].texto, QColor(0, 0, 0));    // PICANHA, active
    EXPECT_EQ(cores[1].texto, QColor(255, 0, 0));  // FRALDINHA, inactive
    EXPECT_EQ(cores[2].texto, QColor(255, 255, 255));
    EXPECT_EQ(cores[2].fundo, QColor(10, 36, 106));
    EXPECT_EQ(pixelSelecionado, QColor(10, 36, 106));
}

// ATIVO is always the hidden last column. In the first case that leaves three visible names, and
// column 1 stretches. With a fourth visible column (DOBRO, or SEL in multi-selection), column 1
// fits its content (Interactive).
TEST_F(PesquisaGlobal5Report, ColumnsFitTheirContentWithMoreThanThreeNames) {
    const struct {
        QString sql;
        bool multipla;
        QHeaderView::ResizeMode modo;
    } casos[] = {
        {QStringLiteral("SELECT CODIGO, NOME, GRUPO, ATIVO FROM PRODUTO"), false, QHeaderView::Stretch},
        {QStringLiteral("SELECT CODIGO, NOME, GRUPO, CODIGO * 2 DOBRO FROM PRODUTO"), false,
         QHeaderView::Interactive},
        {QStringLiteral("SELECT 0 SEL, CODIGO, NOME, GRUPO, ATIVO FROM PRODUTO"), true,
         QHeaderView::Interactive},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.sql.toStdString());
        // Fixed is none of the expected modes, so a mode that was never read fails the check.
        QHeaderView::ResizeMode modo = QHeaderView::Fixed;
        bool ultimaOculta = false;
        abrir(
            caso.sql,
            [&](QWidget* janela) {
                modo = dialogo->cxGrid1->horizontalHeader()->sectionResizeMode(1);
                ultimaOculta = dialogo->cxGrid1->isColumnHidden(dialogo->cxGrid1->model()->columnCount() - 1);
                pressKey(janela, Qt::Key_Escape);
            },
            caso.multipla);
        EXPECT_EQ(modo, caso.modo);
        EXPECT_EQ(ultimaOculta, caso.sql.contains(QLatin1String("ATIVO")));
    }
}

// ---- the library-wide instances ----

TEST(InstanciasDaBiblioteca, StartUpMakesTheFourHiddenAndLibExitFreesThem) {
    MessageRecorder mensagens;  // the data module's own start-up is not what this test is about
    // Starts the library, which creates the four shared dialogs hidden, none of them as the main
    // form, with the report's operator already at 3.
    library::startUp();
    EXPECT_NE(F_PesquisaGlobal, nullptr);
    EXPECT_NE(F_PesquisaGlobal2, nullptr);
    EXPECT_NE(F_PesquisaGlobal5, nullptr);
    ASSERT_NE(F_PesquisaGlobal5Report, nullptr);
    // The QPointer turns null only if the widget itself is destroyed, which shows that LibExit
    // freed the report and did not just clear the global.
    QPointer<QWidget> relatorio(F_PesquisaGlobal5Report);
    EXPECT_FALSE(F_PesquisaGlobal->isVisible());
    EXPECT_FALSE(F_PesquisaGlobal5Report->isVisible());
    EXPECT_NE(platform::Application::instance().mainForm(), F_PesquisaGlobal);
    EXPECT_EQ(F_PesquisaGlobal5Report->parametrosPesquisa.DefaultOperator, 3);
    library::LibExit();
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
    EXPECT_TRUE(relatorio.isNull());
}

}  // namespace
}  // namespace korva::lookup
