// The exception translator: failures delivered as the library's event handlers deliver them, the
// error box read and closed as a person would, the accounting path against the demo plant.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <stdexcept>

#include "korva/engine/error.h"
#include "korva/errors/erro.h"
#include "korva/errors/inconsistencia_contabil.h"
#include "korva/errors/sql_erros.h"
#include "korva/korvadb/korvadb.h"
#include "korva/platform/application.h"
#include "korva/platform/testing.h"
#include "planta_erros.h"

namespace korva::errors::teste {
namespace {

using platform::testkit::MessageRecorder;
using platform::testkit::ModalAnswerer;

// Counts the showings of a window.
class ContadorExibicoes : public QObject {
public:
    // The filter is installed here and removed in the destructor, which uses janela_ again, so the
    // watched window must outlive the counter; only showings while the counter exists are counted.
    explicit ContadorExibicoes(QWidget* janela) : janela_(janela) { janela_->installEventFilter(this); }
    ~ContadorExibicoes() override { janela_->removeEventFilter(this); }
    int vezes() const { return vezes_; }

protected:
    // Each Show event adds one and the filter returns false, so no event is consumed and the
    // window behaves as it would without the counter; shown twice, vezes() returns 2.
    bool eventFilter(QObject*, QEvent* evento) override {
        vezes_ += evento->type() == QEvent::Show ? 1 : 0;
        return false;
    }

private:
    QWidget* janela_;
    int vezes_ = 0;
};

// Hands a failure to the application as every guarded event handler of the library does.
void entregar(const std::exception& falha) {
    // The helpers set up a ModalAnswerer before this call, so any modal window opened while the
    // failure is handled is read and closed from inside it.
    platform::Application::instance().handleException(falha);
}

// Enter is sent to the box as a key press; the tests expect this to end the box with mrOk.
void fecharComEnter(TF_Erro& caixa) {
    platform::testkit::pressKey(&caixa, Qt::Key_Return);
}

// Clicks SpeedButton1 with the left button; EnterFechaComoOK checks that this and Enter give the
// same result.
void fecharComOK(TF_Erro& caixa) {
    QTest::mouseClick(caixa.SpeedButton1, Qt::LeftButton);
}

// One showing of the error box. mostrada, mensagem, copia and focoNaMensagem are filled only
// inside the answerer, so they keep their defaults when nothing modal shows. resultado,
// visivelDepois and exibicoes are read after delivery in every case.
struct Caixa {
    bool mostrada = false;
    QString mensagem;
    QString copia;
    bool focoNaMensagem = false;
    platform::ModalResult resultado = platform::mrNone;
    bool visivelDepois = true;
    int exibicoes = 0;
};

// Delivers a failure and reads the error box when it shows; `fechar` closes it, after a copy of
// the technical information when asked.
Caixa mostrar(const std::exception& falha, const std::function<void(TF_Erro&)>& fechar = fecharComEnter,
              bool copiar = false) {
    Caixa caixa;
    // The clipboard is seeded with a known text, so a copy action that did nothing leaves "antes"
    // in copia rather than text from an earlier test.
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    // The counter is made before delivery and read after it, so exibicoes counts every Show of
    // F_Erro for this one failure.
    ContadorExibicoes contador(F_Erro);
    // The reads run while the box is the open modal window, and `fechar` is called last, after the
    // copy when one is asked for.
    ModalAnswerer resposta([&](QWidget* dialogo) {
        caixa.mostrada = dialogo == F_Erro;
        caixa.mensagem = F_Erro->Memo1->toPlainText();
        caixa.focoNaMensagem = F_Erro->focusWidget() == F_Erro->Memo1;
        if (copiar) {
            // The copy action is triggered directly and the clipboard is read back at once, before
            // the box is closed.
            F_Erro->Copiarinformaestcnicas1->trigger();
            caixa.copia = QGuiApplication::clipboard()->text();
        }
        fechar(*F_Erro);
    });
    entregar(falha);
    // A timeout means the callback never closed the box, so the fields read below describe a box
    // that was left open.
    EXPECT_FALSE(resposta.timedOut()) << "the box did not close";
    // These are read from F_Erro after entregar returns, so a box closed by `fechar` reports mrOk
    // and not visible.
    caixa.resultado = F_Erro->modalResult();
    caixa.visivelDepois = F_Erro->isVisible();
    caixa.exibicoes = contador.vezes();
    return caixa;
}

// Each test gets the shared plant, an EstadoLimpo that lives as long as the test, and a
// MessageRecorder that collects what the platform's default display shows; most tests require it
// to stay empty.
class Tradutor : public ::testing::Test {
protected:
    Planta& planta_ = Planta::instancia();
    EstadoLimpo estado_;
    MessageRecorder mensagens_;
};

TEST_F(Tradutor, UmaFalhaComumApareceNasPalavrasDoBanco) {
    // A code-1 error with this text is translated into the duplicate-key sentence, while
    // mensagemTecnica keeps what() unchanged.
    const engine::Error falha(1, "unique constraint (KORVA_PCP.PK_LOTE_ENTRADA) violated");
    const Caixa caixa = mostrar(falha);
    EXPECT_TRUE(caixa.mostrada);
    EXPECT_EQ(caixa.mensagem, QStringLiteral("Registro duplicado: já existe um registro com esta chave."));
    EXPECT_EQ(F_Erro->mensagemTecnica(), QString::fromUtf8(falha.what()));
    EXPECT_TRUE(caixa.focoNaMensagem);
    EXPECT_EQ(caixa.resultado, platform::mrOk);
    EXPECT_FALSE(caixa.visivelDepois);
    EXPECT_TRUE(mensagens_.messages().empty()) << "the platform's default display stays out of it";
}

TEST_F(Tradutor, ACaixaSemBordaApareceNoCentroDaTela) {
    QRect geometria;
    // frameGeometry is read inside the answerer because it is only meaningful while the box is
    // shown.
    ModalAnswerer resposta([&](QWidget* dialogo) {
        geometria = dialogo->frameGeometry();
        fecharComEnter(*F_Erro);
    });
    entregar(std::runtime_error("Falha qualquer"));
    // ASSERT, not EXPECT: if the answerer never ran, geometria stays a null rect and the checks
    // below would be meaningless.
    ASSERT_TRUE(resposta.answered());
    EXPECT_TRUE(F_Erro->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(geometria.size(), QSize(479, 208));
    const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
    // A 479-pixel width cannot be centred to the exact pixel on an even-width screen, so an offset
    // of up to 2 pixels, summed over x and y, is accepted.
    EXPECT_LE((geometria.center() - tela.center()).manhattanLength(), 2);
}

struct CasoFechar {
    const char* nome;
    std::function<void(TF_Erro&)> fechar;
};

TEST_F(Tradutor, EnterFechaComoOK) {
    // Both ways of closing go through the same mostrar, each under SCOPED_TRACE, so a failing
    // expectation names the way that caused it.
    const CasoFechar casos[] = {{"Enter", fecharComEnter}, {"&OK", fecharComOK}};
    for (const CasoFechar& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const Caixa caixa = mostrar(std::runtime_error("Falha para fechar"), caso.fechar);
        EXPECT_TRUE(caixa.mostrada);
        EXPECT_EQ(caixa.resultado, platform::mrOk);
        EXPECT_FALSE(caixa.visivelDepois);
    }
}

TEST_F(Tradutor, ATraducaoNulaMostraACaixaVaziaEACopiaLevaOsTitulosEOTextoTecnico) {
    // The database words a user message without text as null.
    ASSERT_EQ(planta_.valor("select korva.pkg_erro.mensagem_erro('ORA-20001: ') from dual"), "");
    const Caixa caixa = mostrar(std::runtime_error("ORA-20001: "), fecharComEnter, true);
    EXPECT_TRUE(caixa.mostrada);
    EXPECT_EQ(caixa.mensagem, QString());
    // The copy layout is: displayed-message title, CR LF, displayed text, CR LF, CR LF, technical
    // title, CR LF, technical text, CR LF. With no displayed text, the first title is followed by
    // three CR LFs.
    EXPECT_EQ(caixa.copia, QStringLiteral("****** Mensagem Exibida ******\r\n\r\n\r\n"
                                          "****** Mensagem Técnica ******\r\nORA-20001: \r\n"));
}

TEST_F(Tradutor, ACopiaDeUmaMensagemDeDuasLinhasTemSeteLinhas) {
    // A text without a server code comes back from the database as it is.
    const Caixa caixa = mostrar(std::runtime_error("Linha um\nLinha dois"), fecharComEnter, true);
    EXPECT_EQ(caixa.mensagem, QStringLiteral("Linha um\nLinha dois"));
    ASSERT_TRUE(caixa.copia.endsWith(QStringLiteral("\r\n")));
    // Splitting on CR LF gives the two titles, both lines twice and one empty separator, plus a
    // trailing empty string: two lines in, seven lines out.
    QStringList linhas = caixa.copia.split(QStringLiteral("\r\n"));
    linhas.removeLast();  // after the last line's CR LF
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("****** Mensagem Exibida ******"),
                                   QStringLiteral("Linha um"), QStringLiteral("Linha dois"), QString(),
                                   QStringLiteral("****** Mensagem Técnica ******"),
                                   QStringLiteral("Linha um"), QStringLiteral("Linha dois")}));
    // The count of '\n' equals the count of "\r\n" only if every line feed has a carriage return
    // before it, so the message's own bare '\n' was converted.
    EXPECT_EQ(caixa.copia.count(QLatin1Char('\n')), caixa.copia.count(QStringLiteral("\r\n")))
        << "no bare line feed";
}

TEST_F(Tradutor, DuasFalhasSeguidasMostramECopiamSoASegunda) {
    // Two different failures are shown in turn through the same F_Erro. The second copy must hold
    // neither the first translation nor the first raw text, so the box state is replaced for each
    // failure, not appended.
    const engine::Error primeira(1476, "divisor is equal to zero");
    const engine::Error segunda(1400, "cannot insert NULL into (\"KORVA\".\"KORVA_SESSION\".\"NAME\")");
    const Caixa antes = mostrar(primeira, fecharComEnter, true);
    EXPECT_EQ(antes.mensagem, QStringLiteral("Divisão por zero."));
    const Caixa depois = mostrar(segunda, fecharComEnter, true);
    EXPECT_EQ(depois.mensagem, QStringLiteral("Campo obrigatório não informado: KORVA.KORVA_SESSION.NAME."));
    EXPECT_FALSE(depois.copia.contains(QStringLiteral("Divis")));
    EXPECT_FALSE(depois.copia.contains(QString::fromUtf8(primeira.what())));
    // endsWith makes the technical block of the second failure the final part of the copy.
    EXPECT_TRUE(depois.copia.endsWith(QStringLiteral("****** Mensagem Técnica ******\r\n") +
                                      QString::fromUtf8(segunda.what()) + QStringLiteral("\r\n")));
}

TEST_F(Tradutor, SemConexaoACaixaMostraAPropriaFalhaUmaVezComOsDoisTextosTecnicos) {
    // A second connection is opened as owner, its handle is given to the library's database, and
    // then it is closed. The library keeps a handle to a closed connection, so the translation
    // query fails.
    auto perdida = korvadb::openAsOwner(planta_.arquivo());
    planta_.dataBase().SetHandle(perdida->handle());
    perdida->close();  // the connection is lost under the library

    const engine::Error falha(1, "unique constraint (KORVA_FIS.PK_EMPRESA) violated");
    const Caixa caixa = mostrar(falha, fecharComEnter, true);
    EXPECT_TRUE(caixa.mostrada);
    // Exactly one showing: the translation's own failure did not open the box a second time.
    EXPECT_EQ(caixa.exibicoes, 1);
    // With the translation failed, the box shows the raw what() text.
    EXPECT_EQ(caixa.mensagem, QString::fromUtf8(falha.what()));
    const QString tecnica = F_Erro->mensagemTecnica();
    // The technical text starts with what() and a '\n'; the size check below requires at least one
    // more character, which is the translation's own failure text.
    EXPECT_TRUE(tecnica.startsWith(QString::fromUtf8(falha.what()) + QLatin1Char('\n')))
        << tecnica.toStdString();
    EXPECT_GT(tecnica.size(), QString::fromUtf8(falha.what()).size() + 1) << "the translation's own failure";
    EXPECT_TRUE(mensagens_.messages().empty()) << "no second box";
}

TEST_F(Tradutor, UmaFalhaComACaixaAbertaNaoAbreOutraCaixa) {
    QString mensagemDurante;
    ModalAnswerer resposta([&](QWidget*) {
        // A failure thrown inside platform::guard while the box is open goes to the default
        // display instead of a second box. The box keeps the first message, which is read right
        // after.
        platform::guard([] { throw std::runtime_error("Falha durante a exibição"); });
        mensagemDurante = F_Erro->Memo1->toPlainText();
        fecharComEnter(*F_Erro);
    });
    entregar(std::runtime_error("Primeira falha"));
    ASSERT_TRUE(resposta.answered());
    EXPECT_EQ(mensagemDurante, QStringLiteral("Primeira falha"));
    // Exactly one recorded message, carrying the guarded failure's own text.
    ASSERT_EQ(mensagens_.messages().size(), 1u);
    EXPECT_EQ(mensagens_.messages()[0].text, QStringLiteral("Falha durante a exibição"));
    // The box still closes normally after the nested failure.
    EXPECT_FALSE(F_Erro->isVisible());
}

// --- the accounting path ---------------------------------------------------------------------

struct Relatorio {
    // Filled only when the modal window is the report: whether it appeared, its grid model's row
    // count and its title.
    bool mostrado = false;
    int linhas = 0;
    QString titulo;
};

// Delivers a failure; a report shown on the way is read and closed with Esc.
Relatorio entregarContabil(const std::exception& falha) {
    Relatorio relatorio;
    ModalAnswerer resposta(
        [&](QWidget* dialogo) {
            auto* tela = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(dialogo);
            relatorio.mostrado = tela != nullptr;
            if (tela) {
                relatorio.linhas = tela->cxGrid1->model()->rowCount();
                relatorio.titulo = tela->windowTitle();
            }
            // Whatever modal window appears is closed: F_Erro with Return, any other window,
            // including the report, with Escape.
            platform::testkit::pressKey(dialogo, dialogo == F_Erro ? Qt::Key_Return : Qt::Key_Escape);
        },
        3000);
    entregar(falha);
    EXPECT_FALSE(resposta.timedOut()) << "a window did not close";
    // Posted deferred deletions are flushed, so a window released through deferred deletion is
    // gone, and its guarded pointer is null, before the caller checks it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return relatorio;
}

struct CasoMarca {
    const char* nome;
    const char* texto;
    bool contabil;
};

TEST_F(Tradutor, SoAMarcaExataLevaAoCaminhoContabil) {
    // Counts company 1's entries with SITUACAO 'P'. The report must list some of them but fewer
    // than all.
    const int pendentes = std::stoi(planta_.valor(
        "select count(*) from KORVA_FIS.LANCAMENTO_CONTABIL where CODIGO_EMPRESA = 1 and SITUACAO = 'P'"));
    // Only the exact upper-case marker, unbroken, leads to the report, whether alone or inside a
    // longer text. Lower case or a space inside sends the failure to the error box instead.
    const CasoMarca casos[] = {
        {"no meio do texto", "ORA-20100: Falha na contabilização CTB_ONLINE do lote 7", true},
        {"sozinha", "CTB_ONLINE", true},
        {"em minúsculas", "ORA-20100: Falha na contabilização ctb_online do lote 7", false},
        {"separada", "Falha na contabilização CTB ONLINE", false},
    };
    for (const CasoMarca& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A fresh counter for each case: the box shows 0 times on the accounting path and once
        // otherwise.
        ContadorExibicoes caixa(F_Erro);
        const Relatorio relatorio = entregarContabil(std::runtime_error(caso.texto));
        EXPECT_EQ(relatorio.mostrado, caso.contabil);
        EXPECT_EQ(caixa.vezes(), caso.contabil ? 0 : 1);
        if (caso.contabil) {
            EXPECT_EQ(relatorio.titulo, QStringLiteral("Inconsistências Contábeis"));
            EXPECT_GT(relatorio.linhas, 0);
            EXPECT_LT(relatorio.linhas, pendentes) << "the sound entries are not listed";
            EXPECT_EQ(planta_.linhasTabelaTrabalho(), 0) << "the work table is cleared";
            EXPECT_TRUE(F_ProcessarContabilizacaoInconsistencia.isNull()) << "the report is released";
        }
    }
    EXPECT_TRUE(mensagens_.messages().empty());
}

TEST_F(Tradutor, SemInconsistenciasNadaApareceEATabelaAindaELimpa) {
    planta_.definirEmpresa(3);  // a company without pending entries
    int limpezasDaGravacao = 0;
    {
        // The recording SQL is run alone under a command recorder, to learn how many DELETEs on
        // the work table the recording itself issues.
        RegistroComandos comandos;
        planta_.conexao().execute(sql::kGravaInconsistencia);
        limpezasDaGravacao = comandos.contar({"DELETE", "INCONSISTENCIA_CONTABILIZACAO"});
    }
    RegistroComandos comandos;
    ContadorExibicoes caixa(F_Erro);
    const Relatorio relatorio = entregarContabil(std::runtime_error("CTB_ONLINE - nada pendente"));
    EXPECT_FALSE(relatorio.mostrado);
    EXPECT_EQ(caixa.vezes(), 0);
    // The delivery must issue more such DELETEs than the recording alone, which shows the clearing
    // step ran even though no report appeared.
    EXPECT_GT(comandos.contar({"DELETE", "INCONSISTENCIA_CONTABILIZACAO"}), limpezasDaGravacao)
        << "the clearing block ran after the recording";
    EXPECT_TRUE(mensagens_.messages().empty());
}

TEST_F(Tradutor, UmaFalhaDaGravacaoPulaORestoEChegaAoChamador) {
    // A session without the application role may not run the accounting packages.
    auto semPapel = korvadb::login(planta_.arquivo(), "OPERADOR", "senha-de-teste-erros");
    planta_.dataBase().SetHandle(semPapel->handle());
    try {
        // Calling Translate directly bypasses the application's handler, so the privilege failure
        // from the recording step comes back to the caller as an exception, and the steps after it
        // are skipped.
        F_Erro->Translate(nullptr, std::runtime_error("CTB_ONLINE"));
        FAIL() << "the recording block did not fail";
    } catch (const engine::Error& falha) {
        EXPECT_EQ(falha.code(), engine::kInsufficientPrivileges);
    }
    EXPECT_TRUE(F_ProcessarContabilizacaoInconsistencia.isNull()) << "the report was not created";

    // Delivered as usual, the failure is shown once by the default display, never by the box.
    ContadorExibicoes caixa(F_Erro);
    // Delivered through the handler, the same failure reaches the default display exactly once,
    // and the box never shows.
    const Relatorio relatorio = entregarContabil(std::runtime_error("CTB_ONLINE"));
    EXPECT_FALSE(relatorio.mostrado);
    EXPECT_EQ(caixa.vezes(), 0);
    ASSERT_EQ(mensagens_.messages().size(), 1u);
    EXPECT_TRUE(mensagens_.messages()[0].text.contains(QStringLiteral("insufficient privileges")))
        << mensagens_.messages()[0].text.toStdString();
}

TEST_F(Tradutor, UmaFalhaEntreAGravacaoEALimpezaAindaLimpa) {
    // The report reads the company's name: without its table the report cannot be made.
    TabelaAusente semEmpresas("KORVA_FIS.EMPRESA");
    // The recorder is created after the table is made unavailable, so it counts only the commands
    // issued by Translate.
    RegistroComandos comandos;
    try {
        // The marker sits in the middle of the text. The recording runs and inserts rows, then
        // building the report fails on the missing table, yet the work table ends empty: clearing
        // also runs on the failure path.
        F_Erro->Translate(nullptr, std::runtime_error("Lançamentos com CTB_ONLINE pendentes"));
        FAIL() << "the report was made without the company table";
    } catch (const engine::Error& falha) {
        EXPECT_NE(std::string(falha.what()).find("EMPRESA"), std::string::npos) << falha.what();
    }
    EXPECT_GT(comandos.contar({"INSERT", "INCONSISTENCIA_CONTABILIZACAO"}), 0) << "the recording ran";
    EXPECT_EQ(planta_.linhasTabelaTrabalho(), 0) << "and was cleared";
    EXPECT_TRUE(F_ProcessarContabilizacaoInconsistencia.isNull());
}

}  // namespace
}  // namespace korva::errors::teste
