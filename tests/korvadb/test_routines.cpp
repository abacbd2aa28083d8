// The stored routines, called as the library calls them.
#include <algorithm>
#include <map>

#include "fixture.h"
#include "korva/korvadb/demo.h"

namespace korvadb_test {
namespace {

using korva::engine::Error;
using korva::engine::Value;
using Rows = std::vector<std::vector<std::string>>;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). "é" is 0xC3 0xA9: 0xC3 counts
// and 0xA9 does not, so it gives 1.
std::size_t characters(const std::string& utf8) {
    std::size_t count = 0;
    for (unsigned char c : utf8) {
        count += (c & 0xC0) != 0x80;
    }
    return count;
}

// One demo database is built for the suite and shared. The test that changes accounting data
// builds its own.
class RoutinesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        file_ = folder_->file("demo.db");
        auto owner = korva::korvadb::create(file_, testCredentials());
        korva::korvadb::loadDemoData(*owner);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static TempFolder* folder_;
    static std::string file_;
};

TempFolder* RoutinesTest::folder_ = nullptr;
std::string RoutinesTest::file_;

// Logs in without the role. The date's text form must become dd/mm/yyyy after the call, with
// numbers using a decimal comma and a group point, while a second session keeps the earlier form.
TEST_F(RoutinesTest, SetNlsParametersGivesBrazilianDatesAndNumbers) {
    auto connection = korva::korvadb::login(file_, kUser, kPassword);
    const char* sql = "SELECT TO_DATE('2024-03-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS') || '' X FROM DUAL";
    const std::string before = scalar(*connection, sql).toText();
    connection->execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    EXPECT_EQ(scalar(*connection, sql).toText(), "05/03/2024 14:07:09");
    EXPECT_NE(before, "05/03/2024 14:07:09");
    EXPECT_EQ(connection->session().numericCharacters, ",.");
    auto other = korva::korvadb::login(file_, kUser, kPassword);
    EXPECT_EQ(scalar(*other, sql).toText(), before) << "another session keeps its own settings";
}

struct CompanyCase {
    const char* label;
    Value argument;
    double company;  // expected Get_Empresa afterwards
    int error;       // expected failure code, 0 when none
};

// Each case opens a new session, so the company starts at 1. 2.6 rounds to 3 and "7" is read as a
// number. A null gives 20001 and "abc" gives kInvalidNumber, and both leave the company at 1. The
// result must be an integer in every case.
TEST_F(RoutinesTest, SetEmpresaMakesTheSessionsCompany) {
    const CompanyCase cases[] = {
        {"whole number", Value(2), 2, 0},
        {"fraction rounds", Value(2.6), 3, 0},
        {"number as text", Value("7"), 7, 0},
        {"no company", Value(), 1, 20001},
        {"not a number", Value("abc"), 1, korva::engine::kInvalidNumber},
    };
    for (const CompanyCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto connection = korva::korvadb::login(file_, kUser, kPassword);
        EXPECT_EQ(errorCodeOf(*connection, "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;",
                              {{"empresa", c.argument}}),
                  c.error);
        const Value company = scalar(*connection, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual");
        EXPECT_TRUE(company.isInteger()) << "a whole number";
        EXPECT_EQ(company.toDouble(), c.company);
    }
}

// Setting the company in one session must leave the other session at its default of 1.
TEST_F(RoutinesTest, TheCompanyBelongsToOneSession) {
    auto first = korva::korvadb::login(file_, kUser, kPassword);
    auto second = korva::korvadb::login(file_, kUser, kPassword);
    first->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", 2}});
    EXPECT_EQ(scalar(*first, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual").toDouble(), 2.0);
    EXPECT_EQ(scalar(*second, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual").toDouble(), 1.0);
}

struct MessageCase {
    const char* label;
    Value message;
    Value expected;
};

// Known server codes become operator messages. Codes 20001 and 20100 keep only their own message
// and lose any ORA-06512 call-stack lines. A code is found even inside other text. Unknown codes,
// texts without a code and a code with four digits are returned unchanged, and a null stays null.
TEST_F(RoutinesTest, MensagemErroWordsFailuresForTheOperator) {
    const MessageCase cases[] = {
        {"lost connection", Value("ORA-03114: not connected: the connection to 'x' is closed"),
         Value("Não há conexão com o banco de dados. Verifique a rede e conecte-se novamente.")},
        {"missing table", Value("ORA-00942: table or view does not exist: KORVA_PCP.LOTE_ENTRADA"),
         Value("A tabela ou visão não existe no banco de dados: KORVA_PCP.LOTE_ENTRADA.")},
        {"missing column, server style", Value("ORA-00904: \"L\".\"NUMERO\": invalid identifier"),
         Value("A coluna não existe no banco de dados: L.NUMERO.")},
        {"missing right", Value("ORA-01031: insufficient privileges: KORVA_FIS.EMPRESA"),
         Value("Usuário sem permissão para esta operação em KORVA_FIS.EMPRESA.")},
        {"unique key", Value("ORA-00001: unique constraint (KORVA_PCP.PK_PALLET) violated"),
         Value("Registro duplicado: já existe um registro com esta chave.")},
        {"busy", Value("ORA-00054: resource busy"),
         Value("O registro está em uso por outro usuário. Aguarde alguns instantes e tente novamente.")},
        {"invalid number", Value("ORA-01722: invalid number"),
         Value("Número inválido: o valor informado não é um número.")},
        {"wrong login", Value("ORA-01017: invalid username/password; logon denied"),
         Value("Usuário ou senha inválidos. Acesso negado.")},
        {"message of a routine", Value("ORA-20001: Empresa não informada."), Value("Empresa não informada.")},
        {"routine message with its call stack",
         Value("ORA-20100: CTB_ONLINE - Lançamento sem conta.\nORA-06512: at "
               "\"KORVA_FIS.PKG_CONTABILIZACAO\", line 12"),
         Value("CTB_ONLINE - Lançamento sem conta.")},
        {"code inside other text", Value("Falha ao abrir: ORA-01476: divisor is equal to zero"),
         Value("Divisão por zero.")},
        {"unknown server code", Value("ORA-12345: something else"), Value("ORA-12345: something else")},
        {"no server code", Value("Access violation at address 0040A1B2"),
         Value("Access violation at address 0040A1B2")},
        {"four digits only", Value("ORA-0094: x"), Value("ORA-0094: x")},
        {"null", Value(), Value()},
    };
    auto connection = korva::korvadb::login(file_, kUser, kPassword);
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(scalar(*connection, "select korva.pkg_erro.mensagem_erro(:1) mensagem from dual",
                         {{"1", c.message}}),
                  c.expected);
    }
}

TEST_F(RoutinesTest, MensagemErroWordsTheEnginesOwnFailures) {
    // Without the role, reading KORVA_PCP.LOTE_ENTRADA fails for lack of privileges, which is the
    // case the second statement produces.
    auto connection = korva::korvadb::login(file_, kUser, kPassword);
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT X FROM KORVA_PCP.NAO_EXISTE",
         "A tabela ou visão não existe no banco de dados: KORVA_PCP.NAO_EXISTE."},
        {"SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA",
         "Usuário sem permissão para esta operação em KORVA_PCP.LOTE_ENTRADA."},
        {"SELECT 1 / 0 FROM DUAL", "Divisão por zero."},
        {"SELECT TO_NUMBER('doze') FROM DUAL", "Número inválido: o valor informado não é um número."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        std::string failure;
        try {
            rows(*connection, c.sql);
        } catch (const Error& error) {
            failure = error.what();
        }
        // Guards against a statement that does not fail; the message check below would then
        // compare an empty text.
        ASSERT_FALSE(failure.empty());
        EXPECT_EQ(scalar(*connection, "select korva.pkg_erro.mensagem_erro(:1) mensagem from dual",
                         {{"1", failure}}),
                  Value(c.expected))
            << failure;
    }
}

// Pending entries of company 1 in the demo set that online posting refuses.
constexpr std::size_t kDemoInconsistencies = 76;

// DESCRICAO is DESCRICAO_ERRO cut to its first 250 characters, which lets the test compare the two
// lengths.
const char* kReport =
    "select i.*, substr(i.DESCRICAO_ERRO, 1, 250) DESCRICAO from KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO i "
    "order by DATA, ESPECIE";
// The library's two blocks, texts joined with nothing between.
const char* kRecord = "BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;";
// Runs the package's reset and then empties the table, in one block.
const char* kReset =
    "BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
    "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;";

// Reruns the query and collects one named column as text. Lists from separate calls line up row by
// row because kReport fixes the order.
std::vector<std::string> column(korva::engine::Connection& connection, const char* sql, const char* name) {
    auto cursor = connection.query(sql);
    std::size_t index = 0;
    while (index < cursor->columns().size() && cursor->columns()[index].name != name) {
        ++index;
    }
    EXPECT_LT(index, cursor->columns().size()) << name;
    std::vector<std::string> values;
    while (cursor->next()) {
        values.push_back(cursor->value(index).toText());
    }
    return values;
}

// Recording must give 76 rows, all of company 1, ordered by date and then kind. The four hand-made
// entries must appear in the order given, each with its own fault. Recording again replaces the
// rows, the rows are visible only to the session that recorded them, and kReset removes them.
TEST_F(RoutinesTest, GravaInconsistenciaRecordsTheEntriesThatCannotBePosted) {
    auto connection = loginWithRole(file_);
    connection->execute(kRecord);
    const std::vector<std::string> keys = column(*connection, kReport, "CHAVE");
    const std::vector<std::string> dates = column(*connection, kReport, "DATA");
    const std::vector<std::string> kinds = column(*connection, kReport, "ESPECIE");
    ASSERT_EQ(keys.size(), kDemoInconsistencies) << "sound and posted entries left out";
    for (std::size_t i = 1; i < keys.size(); ++i) {
        EXPECT_LE(std::make_pair(dates[i - 1], kinds[i - 1]), std::make_pair(dates[i], kinds[i]))
            << "row " << i;
    }
    EXPECT_EQ(column(*connection, kReport, "CODIGO_EMPRESA"), std::vector<std::string>(keys.size(), "1"));
    // The hand-made entries of the demo set, each with its own fault.
    const std::vector<std::string> handMade{"45902", "8831", "120455", "8761"};
    std::vector<std::string> found;
    std::map<std::string, std::string> description;
    const std::vector<std::string> descriptions = column(*connection, kReport, "DESCRICAO_ERRO");
    const std::vector<std::string> shown = column(*connection, kReport, "DESCRICAO");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (std::find(handMade.begin(), handMade.end(), keys[i]) != handMade.end()) {
            found.push_back(keys[i]);
            description[keys[i]] = descriptions[i];
        }
        // Lengths are compared in characters, not bytes, because accented letters take two bytes.
        // A 300-character description must show 250 and a 40-character one 40.
        EXPECT_EQ(characters(shown[i]), std::min<std::size_t>(characters(descriptions[i]), 250u)) << keys[i];
    }
    EXPECT_EQ(found, handMade) << "by date, then kind";
    EXPECT_EQ(description["45902"], "Conta contábil a débito não informada.");
    EXPECT_NE(description["8831"].find("1.1.3.09 (ESTOQUE EM TRÂNSITO) está inativa"), std::string::npos);
    EXPECT_NE(description["8831"].find("9.9.9.99 não cadastrada"), std::string::npos);
    EXPECT_NE(description["8831"].find("R$ 1.234,56"), std::string::npos);
    // This description is longer than 250 characters, so its DESCRICAO is cut, which exercises the
    // limit above.
    EXPECT_GT(characters(description["8831"]), 250u);
    EXPECT_NE(description["120455"].find("2.1.1.99 não cadastrada"), std::string::npos);
    EXPECT_NE(description["8761"].find("Valor a débito (R$ 212,50) difere do valor a crédito (R$ 215,00)"),
              std::string::npos);

    connection->execute(kRecord);
    EXPECT_EQ(rows(*connection, kReport).size(), kDemoInconsistencies)
        << "recording again replaces, never adds";
    auto other = loginWithRole(file_);
    EXPECT_TRUE(rows(*other, kReport).empty()) << "one session's recording is its own";

    connection->execute(kReset);
    EXPECT_TRUE(rows(*connection, kReport).empty());
}

// With the session's company set to 2, recording finds only entry 9100, and zera_inconsistencia
// alone is enough to empty the report.
TEST_F(RoutinesTest, GravaInconsistenciaFollowsTheSessionsCompany) {
    auto connection = loginWithRole(file_);
    connection->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", 2}});
    connection->execute(kRecord);
    EXPECT_EQ(column(*connection, kReport, "CHAVE"), (std::vector<std::string>{"9100"}));
    connection->execute("BEGIN KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; END;");
    EXPECT_TRUE(rows(*connection, kReport).empty());
}

// Without the role, each of the three accounting blocks must fail with kInsufficientPrivileges,
// and not with some other error.
TEST_F(RoutinesTest, TheAccountingPackagesNeedTheRole) {
    auto connection = korva::korvadb::login(file_, kUser, kPassword);
    for (const char* sql : {kRecord, "BEGIN KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; END;",
                            "BEGIN KORVA_FIS.PKG_CONTABILIZACAO.VALIDA_LANCAMENTOS; END;"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(errorCodeOf(*connection, sql), korva::engine::kInsufficientPrivileges);
    }
}

// Uses its own database because it rewrites entries. Validation must raise 20100, naming
// CTB_ONLINE and the 76 entries of company 1. Once the owner makes every company 1 entry
// consistent, validation passes and recording finds nothing. The role connection sees the owner's
// update because both connections use the same file.
TEST_F(RoutinesTest, OnlinePostingRaisesTheAccountingFailureUntilTheEntriesAreSound) {
    TempFolder folder;
    const std::string file = folder.file("contabil.db");
    auto owner = korva::korvadb::create(file, testCredentials());
    korva::korvadb::loadDemoData(*owner);
    auto connection = loginWithRole(file);
    const char* validate = "BEGIN KORVA_FIS.PKG_CONTABILIZACAO.VALIDA_LANCAMENTOS; END;";
    try {
        connection->execute(validate);
        FAIL() << "no accounting failure";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), 20100);
        EXPECT_NE(std::string(error.what()).find("CTB_ONLINE"), std::string::npos);
        EXPECT_NE(
            std::string(error.what())
                .find(std::to_string(kDemoInconsistencies) + " lançamentos inconsistentes na empresa 1"),
            std::string::npos)
            << error.what();
    }
    owner->execute(
        "UPDATE KORVA_FIS.LANCAMENTO_CONTABIL SET CONTA_DEBITO = '1.1.3.01', CONTA_CREDITO = '2.1.1.01', "
        "VALOR_CREDITO = VALOR_DEBITO WHERE CODIGO_EMPRESA = 1");
    EXPECT_EQ(errorCodeOf(*connection, validate), 0);
    connection->execute(kRecord);
    EXPECT_TRUE(rows(*connection, kReport).empty());
}

struct OriginCase {
    const char* label;
    Value lot;
    Value origin;
};

// A lot with a known town gives "PROPERTY - Town/UF". A property without a town gives only its
// name, and an unknown lot or a null gives null. The same function, called once per row inside a
// query, must give the same texts, and it needs the role.
TEST_F(RoutinesTest, PropriedadeRuralLoteCidadeGivesTheOriginOfALot) {
    const OriginCase cases[] = {
        {"property with its town", Value(3001), Value("FAZENDA SANTA LUZIA - Rio Verde/GO")},
        {"accented names", Value(3003), Value("SÍTIO BOA ESPERANÇA - Rondonópolis/MT")},
        {"property without a town", Value(3004), Value("ESTÂNCIA SÃO PEDRO")},
        {"unknown lot", Value(99999), Value()},
        {"no lot", Value(), Value()},
    };
    auto connection = loginWithRole(file_);
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(
            scalar(*connection,
                   "select korva_pec.pkg_lote_abate.propriedade_rural_lote_cidade (:id) ORIGEM from dual",
                   {{"id", c.lot}}),
            c.origin);
    }
    // Called row by row inside a query, as the traceability screen does.
    EXPECT_EQ(
        rows(
            *connection,
            "SELECT la.sequencia, korva_pec.pkg_lote_abate.propriedade_rural_lote_cidade (la.id_lote_abate) "
            "PROCEDENCIA FROM korva_pec.lote_abate la WHERE la.codigo_empresa = 1 ORDER BY la.id_lote_abate"),
        (Rows{{"1", "FAZENDA SANTA LUZIA - Rio Verde/GO"},
              {"2", "FAZENDA TRÊS LAGOAS - Dourados/MS"},
              {"1", "SÍTIO BOA ESPERANÇA - Rondonópolis/MT"},
              {"2", "ESTÂNCIA SÃO PEDRO"}}));
    auto withoutRole = korva::korvadb::login(file_, kUser, kPassword);
    EXPECT_EQ(errorCodeOf(*withoutRole,
                          "SELECT korva_pec.pkg_lote_abate.propriedade_rural_lote_cidade(3001) X FROM DUAL"),
              korva::engine::kInsufficientPrivileges);
}

}  // namespace
}  // namespace korvadb_test
