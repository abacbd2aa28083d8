#pragma once
// What the lookup tests share: the product table in a temporary database adopted by "Data_Base",
// a recorder of the failures that reach the exception handler, and a way to act on a dialog while
// it runs modally.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korva/data/database.h"
#include "korva/engine/connection.h"

class QAbstractItemView;
class QWidget;

namespace korva::lookup::teste {

class BancoPesquisa {
public:
    static BancoPesquisa& instancia();

    engine::Connection& conexao() { return *conexao_; }
    // The first column of the first row, as text.
    std::string valor(const std::string& sql);

private:
    BancoPesquisa();
    ~BancoPesquisa();
    std::filesystem::path pasta_;
    std::shared_ptr<engine::Connection> conexao_;
    std::unique_ptr<data::TDatabase> dataBase_;
};

// Installs an exception handler that keeps the failures' texts; the previous state comes back.
class Falhas {
public:
    Falhas();
    ~Falhas();
    std::vector<std::string> textos;
};

// Runs `abrir` (which shows a dialog modally) and, once the dialog is up and active, `agir` on it.
// Fails the test when the dialog is still open after `agir` and the time is up.
void aoAbrir(const std::function<void()>& abrir, const std::function<void(QWidget* dialogo)>& agir);

// The texts of one column of the rows a grid shows (all rows of the result are read).
QStringList coluna(QAbstractItemView* grade, int indice);
// Types text into the focused control of a window as the keyboard does (accented letters too).
void digitar(QWidget* janela, const QString& texto);
// Double-clicks a cell of a grid.
void duploClique(QAbstractItemView* grade, int linha, int coluna);
// Clicks the title of a grid's column.
void clicarTitulo(QAbstractItemView* grade, int indice);

}  // namespace korva::lookup::teste
