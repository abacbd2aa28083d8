#pragma once
// What the label screen tests share: one demo plant database (with the cases of fixtures/) in a
// temporary folder, adopted by the shared database "Data_Base", and small helpers to drive the
// screen as an operator does.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korva/data/database.h"
#include "korva/engine/connection.h"

namespace korva::labels::teste {

inline const QString kSomOK = QStringLiteral(KORVA_SOUNDS_DIR "/Ok.wav");
inline const QString kSomErro = QStringLiteral(KORVA_SOUNDS_DIR "/Erro.wav");

// A new, empty plant database in a temporary folder of its own, connected as its owner; the
// folder goes with it.
class PlantaTemporaria {
public:
    explicit PlantaTemporaria(const std::string& prefixo);
    ~PlantaTemporaria();
    PlantaTemporaria(const PlantaTemporaria&) = delete;
    PlantaTemporaria& operator=(const PlantaTemporaria&) = delete;

    engine::Connection& dono() { return *dono_; }

private:
    std::string pasta_;
    std::shared_ptr<engine::Connection> dono_;
};

// The program's database: made once, on first use.
class BancoTeste {
public:
    static BancoTeste& instancia();

    engine::Connection& conexao() { return planta_.dono(); }
    // The session's company (what EmpresaAtual reads).
    void definirEmpresa(int empresa);
    // The server clock runs this many seconds ahead of the workstation.
    void definirDesvioRelogio(double segundos);
    // The first column of the first row of a statement, as text.
    std::string valor(const std::string& sql);

private:
    BancoTeste();
    ~BancoTeste();
    PlantaTemporaria planta_;
    std::unique_ptr<data::TDatabase> dataBase_;
};

// Runs an action during which the alert may be shown modally; each showing is answered with OK.
// Returns the messages shown, in order.
std::vector<QString> comAlertas(const std::function<void()>& acao);

}  // namespace korva::labels::teste
