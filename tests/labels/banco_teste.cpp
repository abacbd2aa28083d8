#include "banco_teste.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>

#include "korva/forms/alert_form.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/platform/panel.h"

namespace korva::labels::teste {

namespace {

std::string lerArquivo(const std::filesystem::path& caminho) {
    std::ifstream arquivo(caminho);
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    return conteudo.str();
}

}  // namespace

BancoTeste& BancoTeste::instancia() {
    static BancoTeste banco;
    return banco;
}

PlantaTemporaria::PlantaTemporaria(const std::string& prefixo) {
    std::string modelo = (std::filesystem::temp_directory_path() / (prefixo + "-XXXXXX")).string();
    pasta_ = mkdtemp(modelo.data());
    korvadb::Credentials credenciais;
    credenciais.user = "OPERADOR";
    credenciais.password = "senha-de-teste-etiquetas";
    credenciais.rolePassword = "PAPEL_DE_TESTE_ETIQUETAS";
    dono_ = korvadb::create(pasta_ + "/planta.db", credenciais);
}

PlantaTemporaria::~PlantaTemporaria() {
    dono_->close();
    dono_.reset();
    std::error_code ignorado;
    std::filesystem::remove_all(pasta_, ignorado);
}

BancoTeste::BancoTeste() : planta_("korva-labels") {
    korvadb::loadDemoData(conexao());
    conexao().executeScript(lerArquivo(std::filesystem::path(KORVA_LABELS_FIXTURES) / "casos.sql"));
    dataBase_ = std::make_unique<data::TDatabase>("Data_Base");
    dataBase_->SetHandle(conexao().handle());
    qputenv("KORVA_SOUND_OK", kSomOK.toUtf8());
    qputenv("KORVA_SOUND_ERROR", kSomErro.toUtf8());
}

BancoTeste::~BancoTeste() {
    dataBase_.reset();
}

void BancoTeste::definirEmpresa(int empresa) {
    conexao().execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(" + std::to_string(empresa) + "); END;");
}

void BancoTeste::definirDesvioRelogio(double segundos) {
    korvadb::setClockOffset(conexao(), segundos);
}

std::string BancoTeste::valor(const std::string& sql) {
    auto cursor = conexao().query(sql);
    return cursor->next() ? cursor->value(0).toText() : std::string();
}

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
