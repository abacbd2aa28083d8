// The schema: every table and column the screens name, the recorded version, the server clock and
// the session-private tables.
#include <chrono>
#include <ctime>
#include <sstream>
#include <stdexcept>

#include "fixture.h"
#include "korva/engine/value.h"
#include "korva/korvadb/demo.h"

namespace korvadb_test {
namespace {

using korva::engine::Error;
using korva::engine::SqlType;

// The tables the label query screens, the session utilities, the peripheral loader, the error
// translator and the accounting report read or write, with each column they name and the type the
// statements use it as (N number, T text, D date).
struct TableColumns {
    // Schema-qualified table name, spliced as it stands after FROM in the probing query.
    const char* table;
    // Blank-separated words, each a column name followed by a colon and one type letter; the test
    // drops the last two characters to get the name, so a word like "PESO:N" yields column PESO
    // checked as a number.
    const char* columns;
};

// Each word of each entry becomes one probing query of its own, so a table listed twice is simply
// checked twice, and a missing column shows up by name rather than hiding behind the first failure
// in its table.
const TableColumns kNamedColumns[] = {
    {"KORVA.KORVA_SESSION", "NAME:T C_VALUE:T N_VALUE:N"},
    {"KORVA_FIS.EMPRESA", "CODIGO_EMPRESA:N RAZAO_SOCIAL:T"},
    {"KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO",
     "CODIGO_EMPRESA:N DATA:D CHAVE:N ESPECIE:T DOCUMENTO:T DESCRICAO_ERRO:T"},
    {"KORVA_PCP.PARAMETRO_BALANCA",
     "ID_PARAMETRO_BALANCA:N ESTACAO:T CODIGO_EMPRESA:N ARMAZENA_BUFFER:N BITS_DADOS:N "
     "BITS_PARADA:N BITS_SEGUNDOS:N CARACTER_ESTAB:T CARACTER_ZERADA:T CONTROLE_FLUXO:T "
     "FIM_STRING:N INICIO_STRING:N INTERVALO_PESO:N MASCARA_STRING_PESO:T NUMERO_DECIMAIS:N "
     "PARIDADE:T PORTA:T POSICOES_ESTAB:N POSICOES_PESO:N QUANTIDADE_VERIFICACAO_PESO:N "
     "SLEEP:N TAMANHO_STRING:N UTILIZA_ESTABILIZACAO_BALANCA:N VARIACAO_VERIFICACAO_PESO:N "
     "BALANCA:T UTILIZA_ESTABILIZACAO_BALANCAO:N PORTA_LEITOR:T TIPO_LEITOR:T "
     "STRING_INICIO_LEITOR:T STRING_FIM_LEITOR:T BITS_SEGUNDOS_LEITOR:N BITS_DADOS_LEITOR:N "
     "BITS_PARADA_LEITOR:N USA_SPOOL_IMPRESSAO_ETIQUETA:N TERMINAL_SEM_PORTA_SERIAL:N "
     "PARIDADE_LEITOR:T CONTROLE_FLUXO_LEITOR:T NUMERO_DECIMAIS_MEDICAO_PH:N "
     "POSICAO_INICIO_MEDICAO_PH:N TAMANHO_MEDICAO_PH:N STRING_FIM_LEITOR_PH:T "
     "STRING_INICIO_LEITOR_PH:T CONTROLE_FLUXO_LEITOR_PH:T BITS_PARADA_LEITOR_PH:N "
     "PARIDADE_LEITOR_PH:T BITS_DADOS_LEITOR_PH:N BITS_SEGUNDOS_LEITOR_PH:N PORTA_LEITOR_PH:T "
     "TIPO_LEITOR_PH:T UTILIZA_RFID:N UTILIZA_LEITOR_PH:N EQUIP_CLAS_CONFIRMACAO_AUTO:N "
     "EQUIP_CLAS_CARC_INI_STR:T EQUIP_CLAS_CARC_FIM_STR:T EQUIP_CLAS_PORTA:T "
     "EQUIP_CLAS_BITS_SEGUNDOS:N EQUIP_CLAS_BITS_DADOS:N EQUIP_CLAS_PARIDADE:T "
     "EQUIP_CLAS_BITS_PARADA:N EQUIP_CLAS_CONTROLE_FLUXO:T EQUIP_CLAS_INICIO_TOUCINHO:N "
     "EQUIP_CLAS_TAMANHO_TOUCINHO:N EQUIP_CLAS_INICIO_LOMBO:N EQUIP_CLAS_TAMANHO_LOMBO:N "
     "EQUIP_CLAS_INICIO_PCM:N EQUIP_CLAS_TAMANHO_PCM:N TROCAR_PROD_BALANCA_ZERADA:N "
     "PORTA_IMPRESSORA_1:T PORTA_IMPRESSORA_2:T TERMINAL_DIF:N ENVIAR_FEEDBACK_LEITOR_SERIAL:N "
     "TIPO_LEITOR_2:T PORTA_LEITOR_2:T BITS_SEGUNDOS_LEITOR_2:N BITS_DADOS_LEITOR_2:N "
     "PARIDADE_LEITOR_2:T BITS_PARADA_LEITOR_2:N CONTROLE_FLUXO_LEITOR_2:T "
     "STRING_INICIO_LEITOR_2:T STRING_FIM_LEITOR_2:T ENV_FEEDBACK_LEITOR_SERIAL_2:N "
     "ATIVA_LEITOR_2:N"},
    {"KORVA_PCP.PARAMETRO_BALANCA_ITEM",
     "ID_PARAMETRO_BALANCA_ITEM:N ID_PARAMETRO_BALANCA:N ID_BALANCA:N PADRAO:N "
     "ARMAZENA_BUFFER:N BITS_DADOS:N BITS_PARADA:N BITS_SEGUNDOS:N CARACTER_ESTAB:T "
     "CARACTER_ZERADA:T CONTROLE_FLUXO:T FIM_STRING:N INICIO_STRING:N INTERVALO_PESO:N "
     "MASCARA_STRING_PESO:T NUMERO_DECIMAIS:N PARIDADE:T PORTA:T POSICOES_ESTAB:N "
     "POSICOES_PESO:N QUANTIDADE_VERIFICACAO_PESO:N SLEEP:N TAMANHO_STRING:N "
     "UTILIZA_ESTABILIZACAO_BALANCA:N VARIACAO_VERIFICACAO_PESO:N COMANDO_LEITURA_BALANCA:N "
     "PROTOCOLO_CAPTURA_PESO:N COMUNICACAO:T DETECTAR_PORTA_SERIAL:N IP:T IP_PORTA:N "
     "TAMANHO_BUFFER:N FORMA_ENVIO_PESO:N POSICAO_INICIO_SEQ_PESAGEM:N TAMANHO_SEQ_PESAGEM:N"},
    {"KORVA_PCP.BALANCA",
     "ID_BALANCA:N NOME_MODELO_BALANCA:T ROTINA:T FORMA_ENVIO_PESO:N "
     "POSICAO_INICIO_SEQ_PESAGEM:N TAMANHO_SEQ_PESAGEM:N"},
    {"KORVA_PCP.PARAMETRO_CODIGO_BARRAS", "ID_PARAMETRO_CODIGO_BARRAS:N CAMPO_CHAVE:N"},
    {"KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS",
     "ID_PARAMETRO_CODIGO_BARRAS:N COLUNA_RELACIONADA:T POSICAO:N QTD_DIGITOS:N"},
    {"KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA", "CODIGO_EMPRESA:N IMPRIME_EMPRESA:N"},
    {"KORVA_PCP.LOTE_ENTRADA",
     "ID_LOTE_ENTRADA:N NUMERO_CAIXA:T DATA_ABATE:D DATA_PRODUCAO:D DATA_ETIQUETA:D "
     "ID_PARAMETRO_LOTE:N DATA_VALIDADE:D QUANTIDADE:N TARA_TOTAL:N SEQUENCIAL_PRODUTO:N "
     "PESO:N SEGUNDA_VIA:N ID_PALLET:N ID_ENDERECO_ALMOXARIFADO:N ID_CAMARA:N "
     "USUARIO_CANCELAMENTO:T DATA_CANCELAMENTO:D ID_ITEM_RECEPCAO_PRODUTO:N "
     "ID_ITEM_LOTE_DEVOLUCAO:N ID_TABELA_PCP:N ID_REQUISICAO_PRODUTO_ITEM:N CODIGO_SIF:N "
     "CODIGO_ALMOXARIFADO:N PROCEDENCIA:N CANCELADO:N DATA_MOVIMENTACAO_SAIDA:D "
     "ID_ITEM_PEDIDO_LOTE:N ITEM_PEDIDO_LOTE_ARMAZENAGEM:N DATA_IMPRESSA:D"},
    {"KORVA_PCP.LOTE_ENTRADA_ESTORNO",
     "ID_LOTE_ENTRADA:N NUMERO_CAIXA:T DATA_ABATE:D DATA_PRODUCAO:D DATA_ETIQUETA:D "
     "ID_PARAMETRO_LOTE:N DATA_VALIDADE:D QUANTIDADE:N TARA_TOTAL:N SEQUENCIAL_PRODUTO:N "
     "PESO:N SEGUNDA_VIA:N ID_PALLET:N ID_ENDERECO_ALMOXARIFADO:N ID_CAMARA:N "
     "USUARIO_CANCELAMENTO:T DATA_CANCELAMENTO:D ID_ITEM_RECEPCAO_PRODUTO:N ID_TABELA_PCP:N "
     "ID_REQUISICAO_PRODUTO_ITEM:N CODIGO_SIF:N CODIGO_ALMOXARIFADO:N DATA_ESTORNO:D "
     "USUARIO_ESTORNO:T ID_MOTIVO_ESTORNO:N ID_RECEPCAO_PRODUTO:N ID_BOLETIM_OCORRENCIA_DEV:N"},
    {"KORVA_PEC.DESTINO_ABATE", "ID_DESTINO_ABATE:N SIGLA:T"},
    {"KORVA_PCP.QUARTEIO",
     "ID_LOTE_ENTRADA:N ID_REGISTRO_ABATE:N ID_TABELA_PCP:N BANDA:N PESO:N DATA_ESTORNO:D"},
    {"KORVA_PEC.REGISTRO_ABATE",
     "ID_REGISTRO_ABATE:N ID_LOTE_ABATE:N PROCEDENCIA_FINAL:N PROCEDENCIA_FINAL_B:N"},
    {"KORVA_PEC.LOTE_ABATE", "ID_LOTE_ABATE:N ID_DESTINO_ABATE:N DATA:D SEQUENCIA:N ID_ORDEM_COMPRA_GADO:N"},
    {"KORVA_PEC.ORDEM_COMPRA_GADO", "ID_ORDEM_COMPRA_GADO:N CODIGO_EMPRESA:N"},
    {"KORVA_PEC.CARCACA_PESAGEM", "ID_LOTE_ABATE:N"},
    {"KORVA_PEC.PESAGEM_DESOSSA", "ID_ORDEM_PRODUCAO:N ID_LOTE_ENTRADA:N PESO:N USUARIO:T DATA_MOVIMENTO:D"},
    {"KORVA_PEC.MOTIVO_DESCLASSIFICACAO", "SIGLA:T DESCRICAO:T"},
    {"KORVA_VEN.PRODUTO",
     "SEQUENCIAL_PRODUTO:N CODIGO_PRODUTO:T DESCRICAO:T CODIGO_MATERIAL:N TIPO_CLASSIFICACAO:T"},
    {"KORVA_MAT.MATERIAL", "CODIGO_MATERIAL:N CODIGO_ALMOXARIFADO:N"},
    {"KORVA_PCP.PARAMETRO_LOTE", "ID_PARAMETRO_LOTE:N NUMERO_LOTE:T DESCRICAO:T"},
    {"KORVA_PCP.PALLET", "ID_PALLET:N SITUACAO:T"},
    {"KORVA_PCP.ITEM_TABELA_PCP", "ID_TABELA_PCP:N DATA_ETIQUETA:D"},
    {"KORVA_PCP.TABELA_PCP",
     "ID_TABELA_PCP:N DESCRICAO:T ID_LINHA_PRODUCAO:N ID_FAMILIA:N DATA_PROGRAMACAO:D "
     "CODIGO_EMPRESA:N"},
    {"KORVA_PCP.ORDEM_PRODUCAO", "ID_ORDEM_PRODUCAO:N ID_TABELA_PCP:N"},
    {"KORVA_PCP.RECEPCAO_ITEM_RASTREADO", "ID_RECEPCAO_ITEM_RASTREADO:N SIF:N"},
    {"KORVA_PCP.MOTIVO_ESTORNO_PRODUCAO", "ID_MOTIVO_ESTORNO:N DESCRICAO:T"},
    {"KORVA_PCP.ENDERECAMENTO_CAIXA",
     "ID_ENDERECAMENTO_CAIXA:N ID_LOTE_ENTRADA:N DATA:D DATA_SAIDA:D ID_CAMARA:N USUARIO:T"},
    {"KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA",
     "ID_LOTE_ENTRADA:N BLOQUEADO:N DATA_OPERACAO:D USUARIO:T ID_SETOR_INDUSTRIA:N "
     "ID_MOTIVO_BLOQUEIO:N"},
    {"KORVA_PCP.SETOR_INDUSTRIA", "ID_SETOR_INDUSTRIA:N CODIGO_SETOR:T DESCRICAO:T"},
    {"KORVA_PCP.MOTIVO_BLOQUEIO", "ID_MOTIVO_BLOQUEIO:N CODIGO_MOTIVO_BLOQUEIO:T DESCRICAO:T"},
    {"KORVA_PCP.INVENTARIO_CANCELADAS", "ID_LOTE_ENTRADA:N ID_INVENTARIO_PRODUTO:N"},
    {"KORVA_PCP.INVENTARIO_PRODUTO", "ID_INVENTARIO_PRODUTO:N ID_INVENTARIO:N"},
    {"KORVA_PCP.INVENTARIO", "ID_INVENTARIO:N CODIGO_ALMOXARIFADO:N DATA_FIM_CONTAGEM:D"},
    {"KORVA_PCP.LINHA_PRODUCAO", "ID_LINHA_PRODUCAO:N DESCRICAO:T"},
    {"KORVA_PCP.FAMILIA", "ID_FAMILIA:N CODIGO_FAMILIA:T DESCRICAO:T"},
    {"KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS",
     "ID_LOTE_ENTRADA:N MOTIVO_DESCLASSIFICACAO:T DATA_DESCLASSIFICACAO:D"},
    {"KORVA_PCP.TRANSFORMACAO_PRODUTO_ITEM",
     "ID_LOTE_ENTRADA:N ID_TRANSFORMACAO_PRODUTO:N QUANTIDADE_CONFERIDA:N"},
    {"KORVA_PCP.TRANSFORMACAO_PRODUTO",
     "ID_TRANSFORMACAO_PRODUTO:N PRODUTO_ORIGEM:N ALMOXARIFADO_DESTINO:N DATA_FECHAMENTO:D "
     "DATA:D"},
    {"KORVA_MAT.ENDERECO_ALMOXARIFADO", "ID_ENDERECO_ALMOXARIFADO:N DESCRICAO:T ID_CAMARA:N"},
    {"KORVA_MAT.CAMARA", "ID_CAMARA:N DESCRICAO:T"},
    {"KORVA_MAT.ALMOXARIFADO", "CODIGO_ALMOXARIFADO:N NOME:T"},
    {"KORVA_MAT.NOTA_ENTRADA",
     "SEQUENCIAL_NOTA_ENTRADA:N NOTA_ENTRADA:N ESPECIE:T SERIE:T CODIGO_FORNECEDOR:N "
     "SEQUENCIAL_CATEGORIA_ENTRADA:N CODIGO_CLIENTE:N"},
    {"KORVA_MAT.FORNECEDOR", "CODIGO_FORNECEDOR:N RAZAO_SOCIAL:T ID_ENTIDADE:N"},
    {"KORVA_MAT.CATEGORIA_NOTA_ENTRADA", "SEQUENCIAL_CATEGORIA_ENTRADA:N DESCRICAO:T"},
    {"KORVA_MAT.NOTA_SAIDA",
     "SEQUENCIAL_NOTA_SAIDA:N NOTA_SAIDA:N SERIE:T ESPECIE:T DATA_CANCELAMENTO:D "
     "SEQUENCIAL_CATEGORIA_PEDIDO:N CODIGO_CLIENTE:N SEQUENCIAL_PEDIDO:N ID_NOTA_FISCAL:N"},
    {"KORVA_VEN.ITEM_RECEPCAO_PRODUTO",
     "ID_ITEM_RECEPCAO_PRODUTO:N ID_RECEPCAO_PRODUTO:N ID_RECEPCAO_ITEM_RASTREADO:N"},
    {"KORVA_VEN.RECEPCAO_PRODUTO",
     "ID_RECEPCAO_PRODUTO:N DATA_RECEPCAO:D NUMERO_NOTA_ENTRADA:N ID_ENTIDADE:N SERIE:T "
     "SEQUENCIAL_NOTA_SAIDA:N"},
    {"KORVA_VEN.ENTIDADE", "ID_ENTIDADE:N CODIGO_ENTIDADE:N NOME:T"},
    {"KORVA_VEN.ITEM_LOTE_DEVOLUCAO", "ID_ITEM_LOTE_DEVOLUCAO:N ID_BOLETIM_OCORRENCIA_DEV_ITEM:N"},
    {"KORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM", "ID_BOLETIM_OCORRENCIA_DEV_ITEM:N ID_BOLETIM_OCORRENCIA_DEV:N"},
    {"KORVA_VEN.BOLETIM_OCORRENCIA_DEV",
     "ID_BOLETIM_OCORRENCIA_DEV:N DATA:D SEQUENCIAL_NOTA_ENTRADA:N CODIGO_CLIENTE:N"},
    {"KORVA_VEN.REQUISICAO_PRODUTO_ITEM", "ID_REQUISICAO_PRODUTO_ITEM:N ID_REQUISICAO_PRODUTO:N USUARIO:T"},
    {"KORVA_VEN.REQUISICAO_PRODUTO", "ID_REQUISICAO_PRODUTO:N DATA_MOVIMENTO:D"},
    {"KORVA_VEN.CATEGORIA_PEDIDO", "SEQUENCIAL_CATEGORIA_PEDIDO:N DESCRICAO:T"},
    {"KORVA_VEN.ITEM_PEDIDO_LOTE",
     "ID_ITEM_PEDIDO_LOTE:N SEQUENCIAL_ITEM_PEDIDO:N DATA_MOVIMENTACAO:D PESO:N "
     "USUARIO_CRIACAO:T"},
    {"KORVA_VEN.ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO:N SEQUENCIAL_PEDIDO:N"},
    {"KORVA_VEN.PEDIDO",
     "SEQUENCIAL_PEDIDO:N SEQUENCIAL_CATEGORIA_PEDIDO:N CODIGO_CLIENTE:N DATA_FATURAMENTO:D"},
    {"KORVA_FIN.CLIENTE", "CODIGO_CLIENTE:N RAZAO_SOCIAL:T"},
    {"KORVA_NFE.NOTA_FISCAL", "ID_NOTA_FISCAL:N DATA_CRIACAO:D"},
};

// Maps a type letter from kNamedColumns to the engine type. An unknown letter throws
// std::logic_error, which is not an engine Error, so the test's catch does not record it as a
// schema fault; it escapes and fails the test, marking a typo in the list rather than in the
// schema.
SqlType typeOf(char code) {
    switch (code) {
        case 'N':
            return SqlType::Number;
        case 'T':
            return SqlType::Text;
        case 'D':
            return SqlType::Date;
        default:
            throw std::logic_error(std::string("unknown type code ") + code);
    }
}

// Readable type name used only in fault messages; any other enum value prints as "unknown" instead
// of failing.
const char* nameOf(SqlType type) {
    switch (type) {
        case SqlType::Number:
            return "number";
        case SqlType::Text:
            return "text";
        case SqlType::Date:
            return "date";
        default:
            return "unknown";
    }
}

// Google Test builds a new fixture for each test, so each test gets its own folder_ and its
// database file names only need to differ within one test.
class SchemaTest : public ::testing::Test {
protected:
    TempFolder folder_;
};

TEST_F(SchemaTest, EveryTableAndColumnTheScreensNameExistsWithItsType) {
    // The file name only matters inside this test's own folder.
    const std::string file = folder_.file("esquema.db");
    // The owner connection that create returns is closed at once, so the check below runs through
    // an ordinary login and not through the owner's session.
    korva::korvadb::create(file, testCredentials())->close();
    // Checked as the screens run: a logged-in session with the application role.
    auto connection = loginWithRole(file);
    // Faults are collected rather than asserted one by one, so a single run lists every missing or
    // mistyped column.
    std::vector<std::string> faults;
    for (const TableColumns& entry : kNamedColumns) {
        std::istringstream words(entry.columns);
        std::string word;
        while (words >> word) {
            // For "DATA_ABATE:D" this gives column "DATA_ABATE" and expected type Date.
            const std::string column = word.substr(0, word.size() - 2);
            const SqlType expected = typeOf(word.back());
            // WHERE 1 = 0 returns no rows, but the engine still has to resolve the column and
            // report its type, so the check works on empty tables as well.
            const std::string sql = "SELECT " + column + " FROM " + entry.table + " WHERE 1 = 0";
            try {
                auto cursor = connection->query(sql);
                // at(0) because the query selects exactly one column.
                const SqlType actual = cursor->columns().at(0).type;
                if (actual != expected) {
                    // Example message: "KORVA_PCP.LOTE_ENTRADA.PESO is text, used as number".
                    faults.push_back(std::string(entry.table) + "." + column + " is " + nameOf(actual) +
                                     ", used as " + nameOf(expected));
                }
            } catch (const Error& error) {
                // An engine Error here covers a missing table, a missing column or a refused
                // privilege; its message is kept so the report says which.
                faults.push_back(std::string(entry.table) + "." + column + ": " + error.what());
            }
        }
    }
    // One fault per line, so the failure message lists them all.
    std::string report;
    for (const auto& fault : faults) {
        report += fault + "\n";
    }
    EXPECT_TRUE(faults.empty()) << report;
}

// create records kSchemaVersion in the file, refuses a file whose recorded version is newer, and a
// file with no schema reports no version.
TEST_F(SchemaTest, TheVersionIsRecordedAndANewerOneIsRefused) {
    const std::string file = folder_.file("versao.db");
    auto owner = korva::korvadb::create(file, testCredentials());
    EXPECT_EQ(korva::korvadb::schemaVersion(*owner), korva::korvadb::kSchemaVersion);
    // The owner adds a row claiming a version one above the program's own, standing for a file
    // written by a newer schema.
    owner->execute("INSERT INTO KORVA.VERSAO_ESQUEMA (VERSAO, DATA_APLICACAO) VALUES (:v, SYSDATE)",
                   {{"v", korva::korvadb::kSchemaVersion + 1}});
    owner->close();
    // Re-running create on that file must throw std::runtime_error instead of working on it.
    EXPECT_THROW(korva::korvadb::create(file, testCredentials()), std::runtime_error);

    const std::string empty = folder_.file("vazio.db");
    // A bare engine open, with no korvadb create, leaves a file in which no version is recorded.
    korva::engine::Connection::open(empty)->close();
    // For such a file schemaVersion yields std::nullopt rather than throwing.
    EXPECT_EQ(korva::korvadb::schemaVersion(*korva::korvadb::openAsOwner(empty)), std::nullopt);
}

// create on an existing file keeps its rows, changes the login password and adds no second version
// row.
TEST_F(SchemaTest, CreatingAgainKeepsTheDataAndReplacesTheUsersPassword) {
    const std::string file = folder_.file("recriar.db");
    auto owner = korva::korvadb::create(file, testCredentials());
    korva::korvadb::loadDemoData(*owner);
    // The box count after loading demo data is the baseline that must survive the second create.
    const double boxes = scalar(*owner, "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble();
    owner->close();

    korva::korvadb::Credentials again = testCredentials();
    again.password = "senha-nova";
    // Second create on the same file, with only the password changed.
    korva::korvadb::create(file, again)->close();
    auto connection = korva::korvadb::login(file, kUser, "senha-nova");
    // The role is needed because the plant tables refuse a session without it.
    connection->execute(std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword);
    EXPECT_EQ(scalar(*connection, "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble(), boxes);
    // The old password no longer logs in.
    EXPECT_THROW(korva::korvadb::login(file, kUser, kPassword), Error);
    // Exactly one version row after two creates at the same version.
    EXPECT_EQ(scalar(*connection, "SELECT COUNT(*) FROM KORVA.VERSAO_ESQUEMA").toDouble(), 1.0);
}

double machineNowInDays() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return korva::engine::daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                        local.tm_min, local.tm_sec);
}

TEST_F(SchemaTest, TheServerClockRunsByTheDatabasesOffset) {
    const std::string file = folder_.file("relogio.db");
    korva::korvadb::create(file, testCredentials())->close();
    // Zero, one hour ahead, two hours behind, and 90061 seconds, which is 1 day 1 hour 1 minute 1
    // second, so an offset past a whole day and with a seconds part is also covered.
    for (double offset : {0.0, 3600.0, -7200.0, 90061.0}) {
        SCOPED_TRACE(offset);
        {
            // The inner block closes this owner connection before the later sessions open the
            // file.
            auto owner = korva::korvadb::openAsOwner(file);
            // setClockOffset acts on the owner's own session at once, as well as being stored for
            // the file.
            korva::korvadb::setClockOffset(*owner, offset);
            const double skew = scalar(*owner, "SELECT SYSDATE FROM DUAL").toDouble() - machineNowInDays();
            // Five seconds of slack absorbs the time between the SYSDATE read and the machine
            // clock read.
            EXPECT_NEAR(skew * 86400.0, offset, 5.0) << "applied to the owner's session at once";
        }
        // Every later session of the file reads it when it opens.
        for (auto connection :
             {korva::korvadb::openAsOwner(file), korva::korvadb::login(file, kUser, kPassword)}) {
            // Both a fresh owner session and a normal login read the stored offset when they open.
            EXPECT_DOUBLE_EQ(connection->session().clockOffsetSeconds, offset);
            const double skew =
                scalar(*connection, "SELECT SYSDATE \"Data\" FROM DUAL").toDouble() - machineNowInDays();
            EXPECT_NEAR(skew * 86400.0, offset, 5.0);
        }
    }
}

// Rows in korva.korva_session belong to the session that wrote them: other sessions, even the
// owner, never see them, a delete touches only the caller's rows, and the rows go away when the
// session closes.
TEST_F(SchemaTest, HandoverRowsArePrivateToTheirSession) {
    const std::string file = folder_.file("sessao.db");
    korva::korvadb::create(file, testCredentials())->close();
    auto first = korva::korvadb::login(file, kUser, kPassword);
    auto second = korva::korvadb::login(file, kUser, kPassword);
    // Lower-case names in the statement must resolve to the same table as KORVA.KORVA_SESSION.
    const char* insert = "INSERT INTO korva.korva_session (name, c_value, n_value) VALUES (:n, :v, :p)";
    // The first session writes two rows; the second writes one with the same name, which must not
    // clash with the first session's row.
    first->execute(insert, {{"n", "*BDE*LANGUAGE"}, {"v", "2"}, {"p", 2}});
    first->execute(insert, {{"n", "*BDE*SERVER NAME"}, {"v", "PRIMEIRO"}, {"p", 1}});
    second->execute(insert, {{"n", "*BDE*SERVER NAME"}, {"v", "SEGUNDO"}, {"p", 1}});
    first->execute("COMMIT");  // rows stay for the session's life, commits or not

    const char* read = "select * from korva.korva_session where name like '*BDE*%' order by n_value";
    // Ordered by n_value, so SERVER NAME (1) comes before LANGUAGE (2); the number reads back as
    // the text "1".
    EXPECT_EQ(rows(*first, read), (std::vector<std::vector<std::string>>{
                                      {"*BDE*SERVER NAME", "PRIMEIRO", "1"}, {"*BDE*LANGUAGE", "2", "2"}}));
    EXPECT_EQ(rows(*second, read),
              (std::vector<std::vector<std::string>>{{"*BDE*SERVER NAME", "SEGUNDO", "1"}}));

    // A DELETE with no FROM is accepted, and it reports 1 because only the second session's own
    // row matches.
    EXPECT_EQ(second->execute("delete korva.korva_session where name like '*BDE*%'"), 1);
    EXPECT_EQ(rows(*first, read).size(), 2u) << "one session's delete leaves the other's rows";
    auto owner = korva::korvadb::openAsOwner(file);
    EXPECT_TRUE(rows(*owner, read).empty()) << "not even the owner sees another session's rows";

    // Closing the first session must drop its rows, so a new login on the same file sees none of
    // them.
    first->close();
    auto again = korva::korvadb::login(file, kUser, kPassword);
    EXPECT_TRUE(rows(*again, read).empty()) << "the rows end with their session";
}

// A connection opened straight through the engine has no session table until install runs on it,
// and install grants no rights to the plant tables.
TEST_F(SchemaTest, AConnectionOpenedByTheEngineGetsTheSessionTablesFromInstall) {
    const std::string file = folder_.file("instalar.db");
    korva::korvadb::create(file, testCredentials())->close();
    auto connection = korva::engine::Connection::open(file);
    // Before install, any nonzero code counts, since the table is not there for this connection.
    EXPECT_NE(errorCodeOf(*connection, "SELECT COUNT(*) FROM korva.korva_session"), 0);
    // install is applied to a connection that already exists.
    korva::korvadb::install(*connection, false);
    EXPECT_EQ(errorCodeOf(*connection, "SELECT COUNT(*) FROM korva.korva_session"), 0);
    // The session table appears, but the plant tables are still refused for lack of privilege.
    EXPECT_EQ(errorCodeOf(*connection, "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA"),
              korva::engine::kInsufficientPrivileges);
    korva::korvadb::install(*connection, false);  // twice does no harm
    // An insert naming only name succeeds, so the other columns accept being left out.
    EXPECT_EQ(errorCodeOf(*connection, "INSERT INTO korva.korva_session (name) VALUES ('A')"), 0);
}

}  // namespace
}  // namespace korvadb_test
