/*
 * Builds the one plant database that the label screen tests share, plus helpers that read it and
 * disturb it. BancoTeste::instancia creates it on the first call, in one of two ways. One is a
 * PlantaTemporaria file loaded with demo data and the fixture cases, whose owner connection the
 * session wraps. The other is a scratch server database that one owner connection sets up and that
 * a separate login session reads. Either way the session's handle goes to "Data_Base". comAlertas
 * answers the shared alert while an action runs.
 */
#include "banco_teste.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

#include "korva/engine/role_password.h"
#include "korva/forms/alert_form.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/embedded_driver.h"
#include "korva/korvadb/korvadb.h"
#include "korva/korvadb/server_plant.h"
#include "korva/platform/panel.h"
#include "korva/server/server_driver.h"
#include "server_test_support.h"

namespace korva::labels::teste {

namespace {

// Password of the login, used both for the file plant's operator and for the server login.
constexpr const char* kSenhaUsuario = "senha-de-teste-etiquetas";
constexpr const char* kSenhaPapel = "PAPEL_DE_TESTE_ETIQUETAS";

// Reads the whole file into one string through its stream buffer.
std::string lerArquivo(const std::filesystem::path& caminho) {
    std::ifstream arquivo(caminho);
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    return conteudo.str();
}

// The fixture script, read afresh on each call and run by both ways of building the plant.
std::string casos() {
    return lerArquivo(std::filesystem::path(KORVA_LABELS_FIXTURES) / "casos.sql");
}

// "KORVA_PCP.TABELA" as the server names it: its schema and table in lower case.
std::string nomeNoServidor(std::string nome) {
    // Casting to unsigned char keeps std::tolower defined for bytes above 127; for example
    // "KORVA_PCP.DESTINO_ABATE" becomes "korva_pcp.destino_abate".
    std::transform(nome.begin(), nome.end(), nome.begin(), [](unsigned char c) { return std::tolower(c); });
    return nome;
}

// Every row the session sees (its own rows of the session-private tables included), in one digest.
constexpr const char* kDigestoDaSessao = R"(
SELECT md5(string_agg(md5(query_to_xml(format('SELECT * FROM %I.%I t ORDER BY t::text', table_schema, table_name),
                                       true, false, '')::text), ',' ORDER BY table_schema, table_name))
  FROM information_schema.tables
 WHERE table_schema LIKE 'korva%' AND table_type = 'BASE TABLE' AND has_schema_privilege(table_schema, 'USAGE')
   AND has_table_privilege(format('%I.%I', table_schema, table_name), 'SELECT'))";

}  // namespace

// Only the exact value "server" picks the server; an unset variable or any other value picks the
// embedded file.
bool noServidor() {
    const char* driver = std::getenv("KORVA_LABELS_DRIVER");
    return driver != nullptr && std::string(driver) == "server";
}

// The server's plant: its scratch database, its owner and the login the screen runs as.
struct BancoTeste::Servidor {
    // The scratch database; construction does not throw when the server is missing, so
    // availability is checked after the Servidor is made.
    server::testing::ScratchDatabase banco;
    // Connection with empty user and password, used for setup, the clock offset and renames, never
    // by the screen.
    std::shared_ptr<data::DriverConnection> dono;
    // The random login name that the session connects as.
    std::string usuario;
};

// Built on the first call and destroyed at program exit, so every test in the run shares one plant
// and one session.
BancoTeste& BancoTeste::instancia() {
    static BancoTeste banco;
    return banco;
}

// mkdtemp fills in the XXXXXX in place, hence the writable buffer of modelo; the plant file inside
// is created with the operator login and the two passwords.
PlantaTemporaria::PlantaTemporaria(const std::string& prefixo) {
    std::string modelo = (std::filesystem::temp_directory_path() / (prefixo + "-XXXXXX")).string();
    pasta_ = mkdtemp(modelo.data());
    korvadb::Credentials credenciais;
    credenciais.user = "OPERADOR";
    credenciais.password = kSenhaUsuario;
    credenciais.rolePassword = kSenhaPapel;
    dono_ = korvadb::create(pasta_ + "/planta.db", credenciais);
}

// The connection is closed before the folder holding its file is removed; the error_code overload
// keeps a failed removal from throwing out of the destructor.
PlantaTemporaria::~PlantaTemporaria() {
    dono_->close();
    dono_.reset();
    std::error_code ignorado;
    std::filesystem::remove_all(pasta_, ignorado);
}

// dataBase_ must exist before either path, because both hand their session's handle to it.
BancoTeste::BancoTeste() {
    dataBase_ = std::make_unique<data::TDatabase>("Data_Base");
    if (noServidor()) {
        criarNoServidor();
    } else {
        criarNoArquivo();
    }
    qputenv("KORVA_SOUND_OK", kSomOK.toUtf8());
    qputenv("KORVA_SOUND_ERROR", kSomErro.toUtf8());
}

// "Data_Base" is dropped first so it no longer holds the session's handle when that handle is
// closed; on the file plant the connection is closed later, by PlantaTemporaria's destructor.
BancoTeste::~BancoTeste() {
    dataBase_.reset();
    if (servidor_) {
        sessao_->close();
        servidor_->dono->close();
    }
}

// The demo data has to be loaded before the cases, which build on it; the session wraps the same
// owner connection, so the file run has no separate login.
void BancoTeste::criarNoArquivo() {
    planta_ = std::make_unique<PlantaTemporaria>("korva-labels");
    korvadb::loadDemoData(planta_->dono());
    planta_->dono().executeScript(casos());
    sessao_ = korvadb::driverConnection(planta_->donoCompartilhado());
    dataBase_->SetHandle(sessao_->handle());
}

// Throws before creating anything on the server if the test server is unavailable.
void BancoTeste::criarNoServidor() {
    servidor_ = std::make_unique<Servidor>();
    if (!servidor_->banco.available())
        throw std::runtime_error("KORVA_LABELS_DRIVER=server needs the test server (KORVA_TEST_SERVER_DIR)");
    // A login of its own: logins belong to the whole server, which other test programs share.
    std::random_device aleatorio;
    // For example "ETIQUETAS_TELA_48213"; the number stays below one billion.
    servidor_->usuario = "ETIQUETAS_TELA_" + std::to_string(aleatorio() % 1000000000);
    servidor_->dono = data::connect({servidor_->banco.uri(), "", ""});
    korvadb::create(*servidor_->dono, {servidor_->usuario, kSenhaUsuario, kSenhaPapel, 1});
    korvadb::loadDemoData(*servidor_->dono);
    korvadb::runScript(*servidor_->dono, casos());
    abrirSessaoNoServidor();
}

// Re-applies empresa_ so that a reopened session keeps the current company. The new handle reaches
// "Data_Base" before the old session is closed, so "Data_Base" never holds a closed handle.
void BancoTeste::abrirSessaoNoServidor() {
    auto sessao = data::connect({servidor_->banco.uri(), servidor_->usuario, kSenhaUsuario});
    sessao->execute(engine::setRoleStatement("KORVA_USER", kSenhaPapel));
    sessao->execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    sessao->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(" + std::to_string(empresa_) + "); END;");
    dataBase_->SetHandle(sessao->handle());
    if (sessao_)
        sessao_->close();
    sessao_ = std::move(sessao);
}

// Only for file runs; on the server it throws logic_error.
engine::Connection& BancoTeste::arquivo() {
    if (!planta_)
        throw std::logic_error("the plant of this run is not a file");
    return planta_->dono();
}

// empresa_ is stored first so that a server session reopened later sets the same company again.
void BancoTeste::definirEmpresa(int empresa) {
    empresa_ = empresa;
    conexao().execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(" + std::to_string(empresa) + "); END;");
}

// On the file plant, the offset is set on the owner connection that the session itself wraps, so
// no reopening is needed.
void BancoTeste::definirDesvioRelogio(double segundos) {
    if (!servidor_) {
        korvadb::setClockOffset(arquivo(), segundos);
        return;
    }
    // A session takes the offset when it starts, as a terminal started after the change would.
    korvadb::setClockOffset(*servidor_->dono, segundos);
    abrirSessaoNoServidor();
}

// Returns an empty string when the statement yields no row.
std::string BancoTeste::valor(const std::string& sql) {
    auto cursor = conexao().query(sql);
    return cursor->next() ? cursor->value(0).toText() : std::string();
}

// On the file the whole dotted name is quoted as one identifier. ASSERT_EQ returns from this void
// method on failure. The caches are cleared so the connection stops using what it knew of the old
// name.
void BancoTeste::renomearTabela(const std::string& de, const std::string& para) {
    if (!servidor_) {
        const std::string comando = "ALTER TABLE \"" + de + "\" RENAME TO \"" + para + "\"";
        ASSERT_EQ(sqlite3_exec(arquivo().raw(), comando.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        arquivo().clearCaches();
        return;
    }
    // RENAME TO takes a bare name, so the schema is dropped: "KORVA_PCP.X_FORA" gives "X_FORA".
    // With no dot, find returns npos and npos+1 wraps to 0, keeping the whole name.
    const std::string novo = para.substr(para.find('.') + 1);
    server::runNative(*servidor_->dono, "ALTER TABLE " + nomeNoServidor(de) + " RENAME TO " + nomeNoServidor(novo));
}

// On the file, sqlite3_total_changes counts the rows changed on this connection. On the server, it
// is the digest of every visible row, or empty if the query returns no value.
std::string BancoTeste::marcaDeEscritas() {
    if (!servidor_)
        return std::to_string(sqlite3_total_changes(arquivo().raw()));
    return server::nativeValue(conexao(), kDigestoDaSessao).value_or(std::string());
}

// The timer fires only while acao spins an event loop, as a modal showing does. Each tick copies
// the caption and clicks OK, so the messages come back in the order shown.
std::vector<QString> comAlertas(const std::function<void()>& acao) {
    std::vector<QString> mensagens;
    // Polls for the alert on screen: it answers every showing, however many the action makes.
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&mensagens] {
        auto* alerta = forms::F_ImpressaoEtiquetasMensagem.data();
        if (alerta && alerta->isVisible() && alerta->isShowingModal()) {
            mensagens.push_back(alerta->Panel1->caption());
            alerta->SpeedButton1->click();
        }
    });
    vigia.start();
    acao();
    vigia.stop();
    return mensagens;
}

}  // namespace korva::labels::teste
