#pragma once
// The library's four lookup dialogs as korva-host offers them: a "Pesquisas" menu that opens each
// over the demo database and shows what it returned, and a headless run that opens each once,
// searches as a person would and leaves a screenshot. They are reached through korva_pesquisas, a
// module beside the plug-in (the plug-in exports only its three entry points).
#include <QLibrary>
#include <QString>

class QMainWindow;

namespace korva::host {

class Pesquisas {
public:
    // Loads korva_pesquisas from the folder; without it nothing is offered.
    explicit Pesquisas(const QString& folder);
    ~Pesquisas();
    Pesquisas(const Pesquisas&) = delete;
    Pesquisas& operator=(const Pesquisas&) = delete;

    bool disponivel() const { return abrir_ != nullptr; }
    // Opens dialog 1 to 4 modally; returns what it gave back, as text.
    QString abrir(int qual, bool* aceito = nullptr);

    static QString titulo(int qual);

private:
    using Abrir = int (*)(int, char*, int);
    QLibrary library_;
    Abrir abrir_ = nullptr;
};

// Adds the "Pesquisas" menu to the host's window; each result goes to the status bar.
void adicionarMenuPesquisas(QMainWindow& janela, Pesquisas& pesquisas);

// Opens each dialog once, types a search, saves pesquisa_<n>.png in the folder and writes what each
// returned to pesquisas.txt there. Returns the number of dialogs that could not be shown.
int demonstrarPesquisas(Pesquisas& pesquisas, const QString& pasta);

}  // namespace korva::host
