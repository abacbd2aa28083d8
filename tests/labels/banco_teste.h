#pragma once
// What the label screen tests share: one demo plant database (with the cases of fixtures/),
// adopted by the shared database "Data_Base", and small helpers to drive the screen as an
// operator does. The plant is an embedded file in a temporary folder, or, when the run asks for
// the server (KORVA_LABELS_DRIVER=server), a database of its own on the private test server that
// the screen reaches as a login of its own with the role enabled.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korva/data/database.h"
#include "korva/data/driver.h"
#include "korva/engine/connection.h"

namespace korva::labels::teste {

inline const QString kSomOK = QStringLiteral(KORVA_SOUNDS_DIR "/Ok.wav");
inline const QString kSomErro = QStringLiteral(KORVA_SOUNDS_DIR "/Erro.wav");

// True when this run's plant is on the test server.
bool noServidor();

// A new, empty plant database in a temporary folder of its own, connected as its owner; the
// folder goes with it.
class PlantaTemporaria {
public:
    explicit PlantaTemporaria(const std::string& prefixo);
    ~PlantaTemporaria();
    PlantaTemporaria(const PlantaTemporaria&) = delete;
    PlantaTemporaria& operator=(const PlantaTemporaria&) = delete;

    engine::Connection& dono() { return *dono_; }
    const std::shared_ptr<engine::Connection>& donoCompartilhado() const { return dono_; }

private:
    std::string pasta_;
    std::shared_ptr<engine::Connection> dono_;
};

// The program's database: made once, on first use.
class BancoTeste {
public:
    static BancoTeste& instancia();

    // The screen's session (what "Data_Base" holds).
    data::DriverConnection& conexao() { return *sessao_; }
    // The embedded file's own connection, for the tests of the file itself; fails on the server.
    engine::Connection& arquivo();
    // The session's company (what EmpresaAtual reads).
    void definirEmpresa(int empresa);
    // The server clock runs this many seconds ahead of the workstation.
    void definirDesvioRelogio(double segundos);
    // The first column of the first row of a statement, as text.
    std::string valor(const std::string& sql);
    // Renames a plant table ("KORVA_PCP.X" to "KORVA_PCP.Y"), as its owner, behind the session's back.
    void renomearTabela(const std::string& de, const std::string& para);
    // A mark of what the session has written: equal marks, nothing written in between.
    std::string marcaDeEscritas();

private:
    BancoTeste();
    ~BancoTeste();
    void criarNoArquivo();
    void criarNoServidor();
    // A new login session on the server, set up as the library sets up its own, held by "Data_Base".
    void abrirSessaoNoServidor();

    struct Servidor;
    std::unique_ptr<PlantaTemporaria> planta_;
    std::unique_ptr<Servidor> servidor_;
    std::shared_ptr<data::DriverConnection> sessao_;
    std::unique_ptr<data::TDatabase> dataBase_;
    int empresa_ = 1;
};

// Runs an action during which the alert may be shown modally; each showing is answered with OK.
// Returns the messages shown, in order.
std::vector<QString> comAlertas(const std::function<void()>& acao);

}  // namespace korva::labels::teste
