// The shared database connecting by itself (a query before DBSync): login from the settings and
// secrets, then the after-connect set-up of role, NLS and company.
#include "korva/data/database.h"
#include "korva/library/data_module.h"
#include "korva/library/session_utilities.h"
#include "library_test_support.h"
#include "korva/korvadb/embedded_driver.h"

namespace korva::library::testing {
namespace {

// Tests the plug-in's Database1 connecting on its own when a session utility runs before DBSync.
// It logs in from the settings, then enables the role, sets the NLS formats and sets the company,
// in that order. The fixture builds a PlantDatabase, captures messages and loads the plug-in, so
// DataModule_Library exists in every test. sessionCompany reads the company straight from the
// session, and setDefaultCompanyLine rewrites the DEFAULT COMPANY parameter before a reopen. A
// failing step stops the later ones but keeps the login.
class OwnConnection : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(DataModule_Library, nullptr); }

    data::TDatabase& database1() { return DataModule_Library->Database1(); }
    // The company the session of Database1's connection holds, read past the library.
    double sessionCompany() {
        // Asks the package directly, so the check does not go through EmpresaAtual; -1 marks an
        // empty result.
        auto cursor = database1().Connection()->query("select KORVA.PKG_KORVA.Get_Empresa from dual");
        return cursor->next() ? cursor->value(0).toDouble() : -1;
    }
    void setDefaultCompanyLine(const std::optional<std::string>& value) {
        data::TStrings& params = database1().Params();
        // The old line is removed before adding, so a reopen reads only the new value, and with no
        // value no line remains.
        params.Delete(params.IndexOfName("DEFAULT COMPANY"));
        if (value) {
            params.Add("DEFAULT COMPANY=" + *value);
        }
    }

    PlantDatabase plant_;
    MessageLog messages_;
    LoadedPlugin plugin_;
};

TEST_F(OwnConnection, AQueryBeforeDBSyncLogsInAndSetsTheSessionUp) {
    // The user's own company is 3; the library's list says 1.
    EXPECT_EQ(EmpresaAtual(), engine::Value(1));

    ASSERT_TRUE(database1().Connected());
    // Not adopted: the library opened this connection itself instead of receiving it through
    // DBSync.
    EXPECT_FALSE(database1().IsAdopted());
    const engine::Session& session = korvadb::engineConnection(*database1().Connection())->session();
    EXPECT_EQ(session.user, kUser);
    EXPECT_EQ(session.enabledRoles.count("KORVA_USER"), 1u);
    EXPECT_EQ(session.dateFormat, "DD/MM/YYYY HH24:MI:SS");
    EXPECT_EQ(session.numericCharacters, ",.");
    // The role opens the plant schemas.
    EXPECT_EQ(NomeEmpresa(42), QString());
    // The password must not stay in the connection's parameters after the login.
    EXPECT_EQ(database1().Params().Text().find(kPassword), std::string::npos);
    EXPECT_EQ(messages_.texts(), "");
}

// DEFAULT COMPANY is read with the locale's decimal separator and rounded, so 4.6 gives 5. The
// values 4,6, text, empty and a missing line all fall back to 1.
TEST_F(OwnConnection, DefaultCompanyIsReadWithTheWorkstationsSeparatorOrIsOne) {
    struct Case {
        std::optional<std::string> line;
        double company;
    };
    // The tests run with the C locale: "." separates decimals.
    const Case cases[] = {{"7", 7},   {" 8 ", 8}, {"4.6", 5},       {"4,6", 1},
                          {"abc", 1}, {"", 1},    {std::nullopt, 1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line.value_or("(no line)"));
        // Closing and reopening runs the after-connect steps again with the changed line.
        database1().Close();
        setDefaultCompanyLine(test.line);
        database1().Open();
        EXPECT_EQ(sessionCompany(), test.company);
    }
}

TEST_F(OwnConnection, MissingLoginPasswordNamesTheSettingToFill) {
    // With the password unset, the error names both the variable and the db-password setting, and
    // no connection is left open.
    ScopedEnvironment environment{{"KORVA_DB_PASSWORD", std::nullopt}};
    try {
        EmpresaAtual();
        FAIL() << "connected without a password";
    } catch (const SettingError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("KORVA_DB_PASSWORD"), std::string::npos) << text;
        EXPECT_NE(text.find("db-password"), std::string::npos) << text;
    }
    EXPECT_FALSE(database1().Connected());
}

TEST_F(OwnConnection, AFailingSetUpStepStopsTheRestAndKeepsTheConnection) {
    struct Case {
        const char* title;
        std::optional<std::string> rolePassword;
        const char* mentioned;
    };
    // A value with quotes that would change the statement is refused by naming the variable. The
    // messages must never contain the password given.
    const Case cases[] = {
        {"no role password", std::nullopt, "KORVA_ROLE_PASSWORD"},
        {"wrong role password", std::string("WRONGPASSWORD"), "ORA-01924"},
        {"a role password that would change the statement", std::string("X\" IDENTIFIED BY \"Y"),
         "KORVA_ROLE_PASSWORD"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        // Closing forces a fresh login, so the role step runs again under this case's environment.
        database1().Close();
        ScopedEnvironment environment{{"KORVA_ROLE_PASSWORD", test.rolePassword}};
        try {
            EmpresaAtual();
            ADD_FAILURE() << "the set-up did not fail";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(test.mentioned), std::string::npos) << error.what();
            if (test.rolePassword) {
                EXPECT_EQ(std::string(error.what()).find(*test.rolePassword), std::string::npos)
                    << error.what();
            }
        }
        // Logged in, but neither the NLS nor the company step ran.
        ASSERT_TRUE(database1().Connected());
        EXPECT_TRUE(korvadb::engineConnection(*database1().Connection())->session().enabledRoles.empty());
        // The date format is still DD-MON-RR, not the one the NLS step sets, so that step was
        // skipped.
        EXPECT_EQ(korvadb::engineConnection(*database1().Connection())->session().dateFormat, "DD-MON-RR");
        // The company is still the login's default, not the library's 1.
        EXPECT_EQ(sessionCompany(), kUserDefaultCompany);
    }
}

// SetEmpresa changes the session's company at once. With the connection closed and a wrong
// password, the reconnect's engine::Error reaches the caller.
TEST_F(OwnConnection, SetEmpresaSwitchesTheCompanyAndPassesFailuresOn) {
    DataModule_Library->SetEmpresa(6);
    EXPECT_EQ(EmpresaAtual(), engine::Value(6));
    DataModule_Library->SetEmpresa(2);
    EXPECT_EQ(sessionCompany(), 2);

    database1().Close();
    ScopedEnvironment environment{{"KORVA_DB_PASSWORD", std::string("wrong")}};
    EXPECT_THROW(DataModule_Library->SetEmpresa(4), engine::Error);
}

}  // namespace
}  // namespace korva::library::testing
