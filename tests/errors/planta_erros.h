#pragma once
// What the error reporting tests share: one demo plant database adopted by "Data_Base", the error
// form made and its Translate installed as the application's exception handler (as start-up and
// DBSync leave them), and small functions to read what the database did.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "korva/data/database.h"
#include "korva/engine/connection.h"

namespace korva::errors::teste {

class Planta {
public:
    static Planta& instancia();

    engine::Connection& conexao() { return *dono_; }
    const std::string& arquivo() const { return arquivo_; }
    data::TDatabase& dataBase() { return *dataBase_; }

    // The session's company (what EmpresaAtual reads).
    void definirEmpresa(int empresa);
    // The first column of the first row of a statement, as text.
    std::string valor(const std::string& sql);
    int64_t linhasTabelaTrabalho();
    // A row of the session's work table, as the recording block writes it.
    void inserirInconsistencia(int empresa, const std::string& data, int64_t chave,
                               const std::string& especie, const std::string& documento,
                               const std::string& descricao);
    void limparTabelaTrabalho();

private:
    Planta();
    ~Planta();
    std::string pasta_;
    std::string arquivo_;
    std::shared_ptr<engine::Connection> dono_;
    std::unique_ptr<data::TDatabase> dataBase_;
};

// Gives the test's state back when it ends: company 1, an empty work table, "Data_Base" on the
// owner's session.
class EstadoLimpo {
public:
    EstadoLimpo();
    ~EstadoLimpo();
};

// A plant table out of reach while it lives (renamed underneath the engine), as after a failed
// upgrade of the database.
class TabelaAusente {
public:
    explicit TabelaAusente(std::string tabela);
    ~TabelaAusente();

private:
    std::string tabela_;
};

// The statements SQLite runs on the plant connection while it lives.
class RegistroComandos {
public:
    RegistroComandos();
    ~RegistroComandos();
    // How many of them hold all the fragments.
    int contar(std::initializer_list<const char*> fragmentos) const;
    void anotar(const char* comando) { comandos_.emplace_back(comando); }

private:
    std::vector<std::string> comandos_;
};

}  // namespace korva::errors::teste
