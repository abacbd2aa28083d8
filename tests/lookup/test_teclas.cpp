// The key rule of the lookup dialogs: a key goes to the first menu, from the focused control up to
// the form, that has an enabled item with that shortcut. The resulting tables, key by key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QRadioButton>

#include "banco_pesquisa.h"
#include "korva/lookup/grade_consulta.h"
#include "korva/lookup/pesquisa_global2.h"
#include "korva/lookup/pesquisa_global5.h"
#include "korva/lookup/pesquisa_global5_report.h"
#include "korva/platform/testing.h"

namespace korva::lookup {
namespace {

using platform::testkit::pressKey;
using teste::aoAbrir;
using teste::BancoPesquisa;

// Checks, case by case, what one key does in each lookup dialog, given the control that has the
// focus. For each case Open runs again, the named child control gets the focus, one key is
// pressed, and the outcome is classed as accept, cancel, search or nothing. A dialog that closed
// is classed by its result code. One still open counts as having searched when its SQL gained
// lines or holds the "WHERE Upper" filter, and it is then closed through its cancel handler so the
// next case can open it again.
enum class Efeito { Aceita, Cancela, Pesquisa, Nada };

const char* nome(Efeito efeito) {
    switch (efeito) {
        case Efeito::Aceita:
            return "accepts";
        case Efeito::Cancela:
            return "cancels";
        case Efeito::Pesquisa:
            return "searches";
        case Efeito::Nada:
            return "does nothing";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

struct Caso {
    const char* controle;
    Qt::Key tecla;
    Efeito efeito;
};

// Opens the dialog, puts the focus on the control, presses the key and tells what happened.
template <class Dialogo>
Efeito efeitoDaTecla(Dialogo* dialogo, const std::function<void()>& abrir, const Caso& caso) {
    // Starts true so that a run which never reaches the key press is not read as closed.
    bool aberto = true;
    bool pesquisou = false;
    aoAbrir(abrir, [&](QWidget* janela) {
        auto* controle = janela->findChild<QWidget*>(QString::fromLatin1(caso.controle));
        ASSERT_NE(controle, nullptr) << caso.controle;
        controle->setFocus();
        // The line count before the key is compared afterwards, and finding the search's "WHERE
        // Upper" filter also counts as a search.
        const int antes = dialogo->Query.SQL().Count();
        pressKey(janela, caso.tecla);
        aberto = dialogo->isVisible();
        pesquisou = dialogo->Query.SQL().Count() > antes ||
                    dialogo->Query.SQL().Text().find("WHERE Upper") != std::string::npos;
        if (aberto) {
            // Closes the dialog through its cancel handler so the same form can be reopened for
            // the next case.
            dialogo->B_CancelaClick();
        }
    });
    if (!aberto) {
        // Read after the window closed: mrOk means the key accepted, any other result means it
        // cancelled.
        return dialogo->result() == platform::mrOk ? Efeito::Aceita : Efeito::Cancela;
    }
    return pesquisou ? Efeito::Pesquisa : Efeito::Nada;
}

template <class Dialogo>
void conferir(Dialogo* dialogo, const std::function<void()>& abrir, const std::vector<Caso>& casos) {
    for (const Caso& caso : casos) {
        // The trace shows the control's name and the key's numeric code.
        SCOPED_TRACE(std::string(caso.controle) + " key " + std::to_string(caso.tecla));
        const Efeito efeito = efeitoDaTecla(dialogo, abrir, caso);
        EXPECT_EQ(efeito, caso.efeito) << nome(efeito) << " instead of " << nome(caso.efeito);
    }
}

const QString kSql = QStringLiteral("SELECT CODIGO, NOME FROM PRODUTO");

// In TF_PesquisaGlobal2, Return in the operator list or on a radio button searches, as it does in
// the box.
TEST(RegraDasTeclas, PesquisaGlobal2) {
    BancoPesquisa::instancia();
    QPointer<TF_PesquisaGlobal2> dialogo = platform::createForm<TF_PesquisaGlobal2>();
    conferir(dialogo.data(), [&] { dialogo->Open(kSql, 1, 2, 1, pgWordSearch); },
             {
                 {"DBGrid1", Qt::Key_Return, Efeito::Aceita},
                 {"DBGrid1", Qt::Key_Escape, Efeito::Cancela},
                 {"DBGrid1", Qt::Key_F3, Efeito::Pesquisa},
                 {"Word_Search", Qt::Key_Return, Efeito::Pesquisa},
                 {"Word_Search", Qt::Key_Escape, Efeito::Cancela},
                 {"Word_Search", Qt::Key_F3, Efeito::Pesquisa},
                 {"ComboBox2", Qt::Key_Return, Efeito::Pesquisa},
                 {"RadioMinuscula", Qt::Key_Return, Efeito::Pesquisa},
             });
    delete dialogo.data();
}

// In TF_PesquisaGlobal5, Return in the field list or on a radio button accepts, while F3 in the
// operator list still searches.
TEST(RegraDasTeclas, PesquisaGlobal5) {
    BancoPesquisa::instancia();
    QPointer<TF_PesquisaGlobal5> dialogo = platform::createForm<TF_PesquisaGlobal5>();
    conferir(dialogo.data(), [&] { dialogo->Open(kSql, 1, 2, 3, pgWordSearch, {}); },
             {
                 {"DBGrid1", Qt::Key_Return, Efeito::Aceita},
                 {"DBGrid1", Qt::Key_Escape, Efeito::Cancela},
                 {"DBGrid1", Qt::Key_F3, Efeito::Pesquisa},
                 {"Word_Search", Qt::Key_Return, Efeito::Pesquisa},
                 {"Word_Search", Qt::Key_Escape, Efeito::Cancela},
                 {"ComboBox1", Qt::Key_Return, Efeito::Aceita},
                 {"ComboBox2", Qt::Key_F3, Efeito::Pesquisa},
                 {"RadioIdentico", Qt::Key_Return, Efeito::Aceita},
             });
    // Deleted at the end because the form was created here and not by a fixture.
    delete dialogo.data();
}

TEST(RegraDasTeclas, PesquisaGlobal5ReportAcceptsOnEnterOutsideTheSearchBox) {
    BancoPesquisa::instancia();
    QPointer<TF_PesquisaGlobal5Report> dialogo = platform::createForm<TF_PesquisaGlobal5Report>();
    // Showing already searches, so only the keys that end the dialog are told apart here.
    conferir(dialogo.data(),
             [&] {
                 dialogo->parametrosPesquisa.Sql = kSql;
                 dialogo->Open();
             },
             {
                 {"cxGrid1", Qt::Key_Return, Efeito::Aceita},
                 {"cxGrid1", Qt::Key_Escape, Efeito::Cancela},
                 {"RadioMaiuscula", Qt::Key_Return, Efeito::Aceita},
                 {"ComboBox1", Qt::Key_Escape, Efeito::Cancela},
             });
    delete dialogo.data();
}

}  // namespace
}  // namespace korva::lookup
