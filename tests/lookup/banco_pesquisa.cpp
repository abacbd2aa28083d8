/*
 * Sets up one product database per test process and gives the lookup tests their tools. On first
 * use, a temporary folder gets a database file filled from the fixture script, and a TDatabase
 * named "Data_Base" shares that connection's handle. Falhas collects the texts of exceptions that
 * reach the application's handler while it lives. The remaining functions drive widgets as a user
 * would: typing, clicking grid cells and column titles, reading a column of all result rows, and
 * acting on a dialog while its modal loop runs.
 */
#include "banco_pesquisa.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <random>
#include <sstream>

#include "korva/platform/application.h"
#include "korva/platform/testing.h"

namespace korva::lookup::teste {

// The function-local static is built on the first call and destroyed at program exit; the fixtures
// call this in SetUp only so the database exists before a form is created.
BancoPesquisa& BancoPesquisa::instancia() {
    static BancoPesquisa banco;
    return banco;
}

BancoPesquisa::BancoPesquisa() {
    std::random_device aleatorio;
    // A random number in the folder name keeps test programs that run at the same time from
    // sharing a folder.
    pasta_ = std::filesystem::temp_directory_path() / ("korva-lookup-" + std::to_string(aleatorio()));
    std::filesystem::create_directories(pasta_);
    conexao_ = engine::Connection::open((pasta_ / "produtos.db").string());
    std::ifstream arquivo(std::string(KORVA_LOOKUP_FIXTURES) + "/produtos.sql");
    std::stringstream texto;
    texto << arquivo.rdbuf();
    conexao_->executeScript(texto.str());
    dataBase_ = std::make_unique<data::TDatabase>("Data_Base");
    // The TDatabase uses the connection's own handle instead of opening a second one, so both see
    // the same data.
    dataBase_->SetHandle(conexao_->handle());
}

// dataBase_ goes before the connection whose handle it holds is closed. The error_code overload of
// remove_all reports failures through the code instead of throwing during exit.
BancoPesquisa::~BancoPesquisa() {
    dataBase_.reset();
    conexao_->close();
    std::error_code ignorado;
    std::filesystem::remove_all(pasta_, ignorado);
}

std::string BancoPesquisa::valor(const std::string& sql) {
    auto cursor = conexao_->query(sql);
    // Gives an empty string when the query returns no row.
    return cursor->next() ? cursor->value(0).toText() : std::string();
}

Falhas::Falhas() {
    // The handler captures this, so the destructor must remove it before the object is gone.
    platform::Application::instance().setExceptionHandler(
        [this](const std::exception& falha) { textos.emplace_back(falha.what()); });
}

Falhas::~Falhas() {
    platform::Application::instance().removeExceptionHandler();
}

void aoAbrir(const std::function<void()>& abrir, const std::function<void(QWidget* dialogo)>& agir) {
    // The answerer is set up before abrir because abrir blocks in the dialog's modal loop. agir
    // runs from within that loop, with up to 5000 ms allowed.
    platform::testkit::ModalAnswerer resposta([&](QWidget* dialogo) { agir(dialogo); }, 5000);
    abrir();
    EXPECT_TRUE(resposta.answered()) << "the dialog was never shown modally";
    EXPECT_FALSE(resposta.timedOut()) << "the dialog was left open";
}

QStringList coluna(QAbstractItemView* grade, int indice) {
    auto* modelo = grade->model();
    // fetchMore is repeated until the model has everything, so rowCount counts every result row,
    // not just the first batch.
    while (modelo->canFetchMore({})) {
        modelo->fetchMore({});
    }
    QStringList textos;
    for (int linha = 0; linha < modelo->rowCount(); ++linha) {
        textos << modelo->index(linha, indice).data().toString();
    }
    return textos;
}

void digitar(QWidget* janela, const QString& texto) {
    for (const QChar c : texto) {
        // The focused widget is looked up again for each character, because a key can move the
        // focus.
        QWidget* alvo = janela->focusWidget() ? janela->focusWidget() : janela;
        // Printable ASCII from 0x21 to 0x7e goes through keyClick. Space and anything else,
        // accented letters included, is sent as a press and release carrying only the text, with
        // key code 0.
        if (c.unicode() > 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(alvo, c.toLatin1());
            continue;
        }
        QKeyEvent pressionada(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(alvo, &pressionada);
        QKeyEvent solta(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(alvo, &solta);
    }
}

void duploClique(QAbstractItemView* grade, int linha, int coluna) {
    // The single click makes the cell current before the double-click.
    const QPoint ponto = grade->visualRect(grade->model()->index(linha, coluna)).center();
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
}

void clicarTitulo(QAbstractItemView* grade, int indice) {
    // The cast requires the grid to be a QTableView. The click lands at the middle of the column's
    // section, halfway down the header.
    QHeaderView* titulos = static_cast<QTableView*>(grade)->horizontalHeader();
    const QPoint ponto(titulos->sectionViewportPosition(indice) + titulos->sectionSize(indice) / 2,
                       titulos->height() / 2);
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, ponto);
}

}  // namespace korva::lookup::teste
