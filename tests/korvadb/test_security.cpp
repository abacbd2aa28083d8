// Logins, the application role, the rights of a session and how secrets are kept.
#include <sqlite3.h>

#include <stdexcept>

#include "fixture.h"

namespace korvadb_test {
namespace {

using korva::engine::Connection;
using korva::engine::Error;

// Most tests in this suite share one database made once for the whole suite; tests that lock
// accounts, add users or change passwords build their own file in a local TempFolder so the shared
// file stays as created.
class SecurityTest : public ::testing::Test {
protected:
    // Google Test calls this once before the suite's first test; the owner connection is closed so
    // every test starts from logins.
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        file_ = folder_->file("seguranca.db");
        korva::korvadb::create(file_, testCredentials())->close();
    }
    // Called once after the suite's last test; folder_ is reset to nullptr so it is not left
    // pointing at a deleted object.
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Static so every test's fixture object sees the same folder and file.
    static TempFolder* folder_;
    static std::string file_;
};

TempFolder* SecurityTest::folder_ = nullptr;
std::string SecurityTest::file_;

// accepted tells whether the login is expected to succeed.
struct LoginCase {
    const char* label;
    const char* user;
    const char* password;
    bool accepted;
};

TEST_F(SecurityTest, LoginChecksNameAndPassword) {
    // The user name is matched without regard to case, the password with it, and a name holding
    // quotes is refused like any other unknown user.
    const LoginCase cases[] = {
        {"right name and password", "OPERADOR", kPassword, true},
        {"name in lower case", "operador", kPassword, true},
        {"wrong password", "OPERADOR", "senha-errada", false},
        {"password in another case", "OPERADOR", "SENHA-DO-OPERADOR", false},
        {"empty password", "OPERADOR", "", false},
        {"unknown user", "VISITANTE", kPassword, false},
        {"name that is no identifier", "OPERADOR' OR '1'='1", kPassword, false},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            auto connection = korva::korvadb::login(file_, c.user, c.password);
            EXPECT_TRUE(c.accepted);
            // An accepted login reports the name in upper case, whatever case was typed, and is
            // never an owner session.
            EXPECT_EQ(connection->session().user, "OPERADOR");
            EXPECT_FALSE(connection->session().isOwner);
        } catch (const Error& error) {
            EXPECT_FALSE(c.accepted);
            // Every refusal carries the same code and message, so a wrong password cannot be told
            // from an unknown user.
            EXPECT_EQ(error.code(), korva::engine::kInvalidUsernamePassword);
            EXPECT_STREQ(error.what(), "ORA-01017: invalid username/password; logon denied");
        }
    }
}

// login fails on a missing file instead of creating one.
TEST_F(SecurityTest, LoginToAMissingFileFailsWithoutCreatingIt) {
    const std::string missing = folder_->file("nao-existe.db");
    try {
        korva::korvadb::login(missing, kUser, kPassword);
        FAIL() << "logged in to a missing file";
    } catch (const Error& error) {
        // The refusal reports kNotConnected rather than the invalid-password code.
        EXPECT_EQ(error.code(), korva::engine::kNotConnected);
    }
    // The file must still not exist after the failed login.
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(SecurityTest, ALockedAccountIsRefused) {
    TempFolder folder;
    const std::string file = folder.file("bloqueado.db");
    auto owner = korva::korvadb::create(file, testCredentials());
    // ATIVO = 0 on the user's row must stop the login even though the password is right.
    owner->execute("UPDATE KORVA_SYS.USUARIO SET ATIVO = 0 WHERE NOME_USUARIO = 'OPERADOR'");
    try {
        korva::korvadb::login(file, kUser, kPassword);
        FAIL() << "a locked account logged in";
    } catch (const Error& error) {
        // The expected code is 28000, not kInvalidUsernamePassword.
        EXPECT_EQ(error.code(), 28000);
    }
}

// Without SET ROLE, a login is refused each plant table with a privilege error naming that table.
TEST_F(SecurityTest, WithoutTheRoleThePlantSchemasAreRefusedNamingTheTable) {
    auto connection = korva::korvadb::login(file_, kUser, kPassword);
    const char* tables[] = {"KORVA_PCP.LOTE_ENTRADA", "KORVA_PCP.LOTE_ENTRADA_ESTORNO",
                            "KORVA_FIS.EMPRESA",      "KORVA_VEN.PRODUTO",
                            "KORVA.VERSAO_ESQUEMA",   "KORVA_NFE.NOTA_FISCAL"};
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        try {
            // The query is expected to throw, so reaching FAIL means the table was readable
            // without the role.
            rows(*connection, std::string("SELECT COUNT(*) FROM ") + table);
            FAIL() << "read without the role";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), korva::engine::kInsufficientPrivileges);
            // The table's name must appear in the error text.
            EXPECT_NE(std::string(error.what()).find(table), std::string::npos) << error.what();
        }
    }
    // The handover table, DUAL and the session routines need no role.
    EXPECT_EQ(errorCodeOf(*connection, "SELECT 1 FROM DUAL"), 0);
    EXPECT_EQ(
        errorCodeOf(*connection,
                    "INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ('*BDE*X', 'Y', 1)"),
        0);
    EXPECT_EQ(rows(*connection, "select * from korva.korva_session where name like '*BDE*%' order by n_value")
                  .size(),
              1u);
    EXPECT_EQ(errorCodeOf(*connection, "delete korva.korva_session where name like '*BDE*%'"), 0);
    // A BEGIN ... END block calling the session routine also runs without the role.
    EXPECT_EQ(errorCodeOf(*connection, "BEGIN KORVA.SET_NLS_PARAMETERS; END;"), 0);
    // With the suite's testCredentials() the user's company reads back as 1.
    EXPECT_EQ(scalar(*connection, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual").toDouble(), 1.0);
}

// statement is a std::string so cases can be built by joining kRolePassword onto the SET ROLE
// text.
struct RoleCase {
    const char* label;
    std::string statement;
    bool enabled;
};

TEST_F(SecurityTest, SetRoleNeedsTheRolePassword) {
    // A wrong password, a role password in the wrong case and an unknown role all fail; the role
    // name itself may be written in any case.
    const RoleCase cases[] = {
        {"wrong password", "SET ROLE KORVA_USER IDENTIFIED BY ERRADA", false},
        {"password in another case",
         std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + "papel7teste9korva3user5x2q8w", false},
        {"unknown role", std::string("SET ROLE KORVA_ADMIN IDENTIFIED BY ") + kRolePassword, false},
        {"right password", std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword, true},
        {"role name in lower case", std::string("set role korva_user identified by ") + kRolePassword, true},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh login for each case, so a role enabled in one case cannot carry over into the
        // next.
        auto connection = korva::korvadb::login(file_, kUser, kPassword);
        const int code = errorCodeOf(*connection, c.statement);
        // Every refusal gives kRoleNotGranted, and the read that follows confirms whether the role
        // is really active.
        EXPECT_EQ(code, c.enabled ? 0 : static_cast<int>(korva::engine::kRoleNotGranted));
        EXPECT_EQ(errorCodeOf(*connection, "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA"),
                  c.enabled ? 0 : static_cast<int>(korva::engine::kInsufficientPrivileges));
    }
}

// With the role, reads succeed and writes to plant and parameter tables are refused; a delete on
// KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO is allowed.
TEST_F(SecurityTest, TheRoleReadsButWritesOnlyTheSessionWorkTables) {
    auto connection = loginWithRole(file_);
    EXPECT_EQ(errorCodeOf(*connection, "SELECT COUNT(*) FROM KORVA_PCP.PARAMETRO_CODIGO_BARRAS"), 0);
    const char* writes[] = {
        "INSERT INTO KORVA_PCP.PALLET (ID_PALLET, SITUACAO, CODIGO_EMPRESA) VALUES (1, 'I', 1)",
        "UPDATE KORVA_FIS.EMPRESA SET RAZAO_SOCIAL = 'X'",
        "DELETE FROM KORVA_PCP.LOTE_ENTRADA",
        "UPDATE KORVA.PARAMETRO_SERVIDOR SET VALOR_NUMERO = 0",
    };
    for (const char* write : writes) {
        SCOPED_TRACE(write);
        EXPECT_EQ(errorCodeOf(*connection, write), korva::engine::kInsufficientPrivileges);
    }
    // A DELETE with no FROM or WHERE clears the table for this session without a privilege error.
    EXPECT_EQ(errorCodeOf(*connection, "DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
}

// Even with the role, the KORVA_SYS tables report kTableNotFound rather than a privilege error, so
// a session cannot tell they exist.
TEST_F(SecurityTest, TheSecurityTablesAreNeverReadableByALoggedInSession) {
    auto connection = loginWithRole(file_);
    for (const char* sql : {"SELECT COUNT(*) FROM KORVA_SYS.USUARIO", "SELECT COUNT(*) FROM KORVA_SYS.PAPEL",
                            "SELECT COUNT(*) FROM KORVA_SYS.PAPEL_USUARIO"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(errorCodeOf(*connection, sql), korva::engine::kTableNotFound);
    }
    auto owner = korva::korvadb::openAsOwner(file_);
    // The owner can read KORVA_SYS.USUARIO and sees the single user that create added.
    EXPECT_EQ(scalar(*owner, "SELECT COUNT(*) FROM KORVA_SYS.USUARIO").toDouble(), 1.0);
}

// The file is opened read-only with SQLite directly, looking past the engine at what is actually
// stored.
TEST_F(SecurityTest, PasswordsAreKeptOnlyAsSaltedHashes) {
    TempFolder folder;
    const std::string file = folder.file("hashes.db");
    auto owner = korva::korvadb::create(file, testCredentials());
    korva::korvadb::addUser(*owner, "CONFERENTE", kPassword, 2);
    owner->close();

    sqlite3* db = nullptr;
    // ASSERT stops the test here, so nothing later uses a null handle.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Flattens every column of every row into one vector, turning NULL into an empty string.
    auto texts = [db](const char* sql) {
        std::vector<std::string> values;
        sqlite3_stmt* stmt = nullptr;
        // EXPECT rather than ASSERT, because Google Test's ASSERT macros can only be used in
        // functions returning void and this lambda returns a vector.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                values.push_back(text ? text : "");
            }
        }
        sqlite3_finalize(stmt);
        return values;
    };
    // The table name is quoted because in the SQLite file it is one identifier containing a dot.
    const auto users =
        texts("SELECT NOME_USUARIO, ALGORITMO, SAL, HASH_SENHA FROM \"KORVA_SYS.USUARIO\" ORDER BY 1");
    // Two users times four columns gives 8. ORDER BY 1 puts CONFERENTE first, so [0..3] is
    // CONFERENTE and [4..7] is OPERADOR; [2] and [6] are their salts and [3] and [7] their hashes.
    ASSERT_EQ(users.size(), 8u);
    EXPECT_EQ(users[1], "PBKDF2-SHA256");
    EXPECT_NE(users[2], users[6]) << "each user has a salt of its own";
    // Both users have kPassword, so differing hashes show the salt is part of the hash.
    EXPECT_NE(users[3], users[7]) << "the same password hashes differently under two salts";
    // Each stored hash is 64 characters long.
    EXPECT_EQ(users[3].size(), 64u);
    const auto role = texts("SELECT SAL, HASH_SENHA FROM \"KORVA_SYS.PAPEL\"");
    // One role row times two columns gives 2.
    ASSERT_EQ(role.size(), 2u);
    // No stored text anywhere in the file holds a password.
    std::string everything;
    // Every value of both security tables is joined with '|' so one search can scan them all for
    // the plain passwords.
    for (const char* table : {"KORVA_SYS.USUARIO", "KORVA_SYS.PAPEL"}) {
        for (const auto& value : texts((std::string("SELECT * FROM \"") + table + "\"").c_str())) {
            everything += value + "|";
        }
    }
    EXPECT_EQ(everything.find(kPassword), std::string::npos);
    EXPECT_EQ(everything.find(kRolePassword), std::string::npos);
    sqlite3_close(db);
}

// A new session starts in the company given for its user: 2 for OPERADOR through
// testCredentials(2) and 1 for EXPEDIDOR, while the owner's session gives 1.
TEST_F(SecurityTest, ASessionStartsWithItsUsersDefaultCompany) {
    TempFolder folder;
    const std::string file = folder.file("empresas.db");
    auto owner = korva::korvadb::create(file, testCredentials(2));
    korva::korvadb::addUser(*owner, "EXPEDIDOR", "outra-senha", 1);
    EXPECT_EQ(scalar(*owner, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual").toDouble(), 1.0);
    auto operador = korva::korvadb::login(file, kUser, kPassword);
    EXPECT_EQ(scalar(*operador, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual").toDouble(), 2.0);
    // The lower-case name works here too, since logins match names without regard to case.
    auto expedidor = korva::korvadb::login(file, "expedidor", "outra-senha");
    EXPECT_EQ(scalar(*expedidor, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual").toDouble(), 1.0);
}

// A logged-in session, even with the role, cannot add users, change the role password or set the
// clock offset.
TEST_F(SecurityTest, OnlyTheOwnerManagesUsers) {
    auto connection = loginWithRole(file_);
    try {
        korva::korvadb::addUser(*connection, "INTRUSO", "x", 1);
        FAIL() << "a logged-in session added a user";
    } catch (const Error& error) {
        // addUser refuses with kInsufficientPrivileges.
        EXPECT_EQ(error.code(), korva::engine::kInsufficientPrivileges);
    }
    EXPECT_THROW(korva::korvadb::setRolePassword(*connection, "NOVA"), Error);
    EXPECT_THROW(korva::korvadb::setClockOffset(*connection, 60), Error);
}

TEST_F(SecurityTest, ChangingTheRolePasswordRetiresTheOldOne) {
    TempFolder folder;
    const std::string file = folder.file("papel.db");
    auto owner = korva::korvadb::create(file, testCredentials());
    // The one rule of role passwords holds where a password is set.
    EXPECT_THROW(korva::korvadb::setRolePassword(*owner, "NOVA\" SENHA"), std::invalid_argument);
    // The temporary login lives only for this check, which shows that after the refused change the
    // old role password still works.
    EXPECT_EQ(errorCodeOf(*korva::korvadb::login(file, kUser, kPassword),
                          std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword),
              0)
        << "a refused password retires nothing";
    // After a valid change, a new session must be refused the old password and accept the new one.
    korva::korvadb::setRolePassword(*owner, "NOVASENHADOPAPEL2024");
    auto connection = korva::korvadb::login(file, kUser, kPassword);
    EXPECT_EQ(errorCodeOf(*connection, std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword),
              korva::engine::kRoleNotGranted);
    EXPECT_EQ(errorCodeOf(*connection, "SET ROLE KORVA_USER IDENTIFIED BY NOVASENHADOPAPEL2024"), 0);
}

// label doubles as the database file name for the case.
struct CredentialCase {
    const char* label;
    korva::korvadb::Credentials credentials;
};

// create checks credentials before writing anything and refuses with std::invalid_argument.
TEST_F(SecurityTest, NoPasswordHasABuiltInValue) {
    // Builds Credentials with only user, password and role password set; other fields keep their
    // defaults.
    auto with = [](const char* user, const char* password, const char* role) {
        korva::korvadb::Credentials c;
        c.user = user;
        c.password = password;
        c.rolePassword = role;
        return c;
    };
    // Empty password, empty role password, empty user, a quote in the name, a name over 30
    // characters, a role password with a double quote, and one with a blank.
    const CredentialCase cases[] = {
        {"no login password", with("OPERADOR", "", "PAPEL")},
        {"no role password", with("OPERADOR", "senha", "")},
        {"no user", with("", "senha", "PAPEL")},
        {"a user name with a quote", with("O'PERADOR", "senha", "PAPEL")},
        {"a user name over 30 characters", with("OPERADOR_COM_UM_NOME_LONGO_DEMAIS", "senha", "PAPEL")},
        {"a role password that could end its quoted name", with("OPERADOR", "senha", "PAPEL\" OR \"X")},
        {"a role password with a blank", with("OPERADOR", "senha", "PAPEL NOVO")},
    };
    TempFolder folder;
    for (const CredentialCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Labels are distinct, so each case gets its own file and one case's leftover cannot hide
        // another's.
        const std::string file = folder.file(std::string(c.label) + ".db");
        EXPECT_THROW(korva::korvadb::create(file, c.credentials), std::invalid_argument);
        // A refused create must leave no file behind.
        EXPECT_FALSE(fs::exists(file)) << "nothing is created for refused credentials";
    }
}

}  // namespace
}  // namespace korvadb_test
