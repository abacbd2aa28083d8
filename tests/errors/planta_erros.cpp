/*
 * Planta is a singleton built on first use. It creates a temp folder and a demo database with
 * fixed credentials, loads the demo data, and points a TDatabase at the same handle. It then
 * applies the library formats, creates the error form and installs the translator. EstadoLimpo,
 * TabelaAusente and RegistroComandos are scope guards that all go through Planta::instancia, so
 * whichever one a test uses first builds the plant. Most helpers run statements through the
 * owner's engine connection. TabelaAusente and RegistroComandos instead work on the raw sqlite3
 * handle, below the engine.
 */
#include "planta_erros.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "korva/errors/erro.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/library/data_module.h"
#include "korva/library/format_settings.h"
#include "korva/platform/application.h"

namespace korva::errors::teste {

Planta& Planta::instancia() {
    // As a function-local static it is built on the first call and destroyed at program exit.
    static Planta planta;
    return planta;
}

Planta::Planta() {
    std::string modelo = (std::filesystem::temp_directory_path() / "korva-errors-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside the buffer it is given, which is why the
    // writable modelo.data() is passed, and it returns the folder's path.
    pasta_ = mkdtemp(modelo.data());
    arquivo_ = pasta_ + "/planta.db";
    korvadb::Credentials credenciais;
    credenciais.user = "OPERADOR";
    credenciais.password = "senha-de-teste-erros";
    credenciais.rolePassword = "papel_de_teste_erros";
    dono_ = korvadb::create(arquivo_, credenciais);
    korvadb::loadDemoData(*dono_);
    dataBase_ = std::make_unique<data::TDatabase>(library::kDatabaseName);
    // The TDatabase adopts the owner connection's handle instead of opening its own, so both work
    // on one session.
    dataBase_->SetHandle(dono_->handle());
    library::applyLibraryFormats();
    criarF_Erro(platform::Application::instance());
    instalarTradutor();
}

Planta::~Planta() {
    // Teardown runs in reverse order: the exception handler is removed before the error form is
    // freed, and the TDatabase is dropped before the owner connection closes.
    platform::Application::instance().removeExceptionHandler();
    liberarF_Erro();
    dataBase_.reset();
    dono_->close();
    dono_.reset();
    std::error_code ignorado;
    std::filesystem::remove_all(pasta_, ignorado);
}

void Planta::definirEmpresa(int empresa) {
    conexao().execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;",
                      {{"empresa", engine::Value(empresa)}});
}

std::string Planta::valor(const std::string& sql) {
    auto cursor = conexao().query(sql);
    // A statement that returns no rows gives an empty string.
    return cursor->next() ? cursor->value(0).toText() : std::string();
}

int64_t Planta::linhasTabelaTrabalho() {
    // count(*) always returns one row, so stoll always receives digits.
    return std::stoll(valor("select count(*) from KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"));
}

void Planta::inserirInconsistencia(int empresa, const std::string& data, int64_t chave,
                                   const std::string& especie, const std::string& documento,
                                   const std::string& descricao) {
    // The date is passed as text and converted by TO_DATE inside the statement, so callers write
    // it as for example "05/03/2024".
    conexao().execute(
        "INSERT INTO KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, "
        "DOCUMENTO, "
        "DESCRICAO_ERRO) VALUES (:empresa, TO_DATE(:data, 'DD/MM/YYYY'), :chave, :especie, :documento, "
        ":descricao)",
        {{"empresa", engine::Value(empresa)},
         {"data", engine::Value(data)},
         {"chave", engine::Value(chave)},
         {"especie", engine::Value(especie)},
         {"documento", engine::Value(documento)},
         {"descricao", engine::Value(descricao)}});
}

void Planta::limparTabelaTrabalho() {
    conexao().execute("DELETE FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO");
}

EstadoLimpo::EstadoLimpo() {
    // The constructor only makes sure the plant exists, so the destructor has something to
    // restore.
    Planta::instancia();
}

EstadoLimpo::~EstadoLimpo() {
    Planta& planta = Planta::instancia();
    // The handles are compared first, so SetHandle runs only when a test has moved Data_Base to
    // another handle.
    if (planta.dataBase().Handle() != planta.conexao().handle()) {
        planta.dataBase().SetHandle(planta.conexao().handle());
    }
    planta.definirEmpresa(1);
    planta.limparTabelaTrabalho();
}

namespace {

// This runs through sqlite3_exec directly, bypassing the engine's translation, and turns an error
// into a std::runtime_error that carries SQLite's message.
void executarDireto(sqlite3* banco, const std::string& sql) {
    char* erro = nullptr;
    if (sqlite3_exec(banco, sql.c_str(), nullptr, nullptr, &erro) != SQLITE_OK) {
        const std::string texto = erro ? erro : "?";
        sqlite3_free(erro);
        throw std::runtime_error(texto);
    }
}

}  // namespace

TabelaAusente::TabelaAusente(std::string tabela) : tabela_(std::move(tabela)) {
    // For example "CLIENTE" becomes "CLIENTE_FORA". If the rename fails, the constructor throws,
    // so no destructor runs and no rename back is attempted.
    executarDireto(Planta::instancia().conexao().raw(),
                   "ALTER TABLE \"" + tabela_ + "\" RENAME TO \"" + tabela_ + "_FORA\"");
}

TabelaAusente::~TabelaAusente() {
    executarDireto(Planta::instancia().conexao().raw(),
                   "ALTER TABLE \"" + tabela_ + "_FORA\" RENAME TO \"" + tabela_ + "\"");
}

namespace {

int aoExecutar(unsigned /*tipo*/, void* contexto, void* comando, void* /*texto*/) {
    // The expanded text has the bound parameter values substituted. It is allocated by SQLite, can
    // be null, and is freed once anotar has copied it.
    char* expandido = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(comando));
    if (expandido) {
        static_cast<RegistroComandos*>(contexto)->anotar(expandido);
        sqlite3_free(expandido);
    }
    return 0;
}

}  // namespace

RegistroComandos::RegistroComandos() {
    // SQLITE_TRACE_STMT calls aoExecutar as each statement starts, with this as the context. A
    // connection has one trace callback, so installing this replaces any earlier one, and the
    // destructor turns tracing off entirely.
    sqlite3_trace_v2(Planta::instancia().conexao().raw(), SQLITE_TRACE_STMT, aoExecutar, this);
}

RegistroComandos::~RegistroComandos() {
    sqlite3_trace_v2(Planta::instancia().conexao().raw(), 0, nullptr, nullptr);
}

int RegistroComandos::contar(std::initializer_list<const char*> fragmentos) const {
    int total = 0;
    for (const std::string& comando : comandos_) {
        bool todos = true;
        for (const char* fragmento : fragmentos) {
            todos = todos && comando.find(fragmento) != std::string::npos;
        }
        total += todos ? 1 : 0;
    }
    return total;
}

}  // namespace korva::errors::teste
