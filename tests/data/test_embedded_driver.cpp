/*
 * Tests logging in through the embedded driver against a plant file made with korvadb::create. It
 * uses the SERVER NAME and USER NAME parameters, with the password passed to connectDatabase or
 * read from the PASSWORD parameter. Each case that is refused must leave the database unconnected.
 */
#include <gtest/gtest.h>

#include <random>

#include "korva/korvadb/korvadb.h"
#include "temp_database.h"
#include "korva/korvadb/embedded_driver.h"

namespace korva::data {
namespace {

// Does not derive from TempDatabase: its file is created with login credentials rather than from
// the SQL fixture.
class EmbeddedDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() / ("korva-driver-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        file_ = (folder_ / "plant.db").string();
        korvadb::Credentials credentials;
        credentials.user = "OPERADOR";
        credentials.password = "senha-de-teste";
        credentials.rolePassword = "PAPEL0TESTE";
        credentials.defaultCompany = 3;
        korvadb::create(file_, credentials)->close();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path folder_;
    std::string file_;
};

// The user is given in lower case, yet the session's user reads "OPERADOR". The password reaches
// connectDatabase from the caller, not from Params.
TEST_F(EmbeddedDriverTest, LogsInWithServerAndUserNameAndTheCallersPassword) {
    TDatabase database("Data_Base");
    database.Params().SetText("SERVER NAME=" + file_ + "\r\nUSER NAME=operador\r\n");
    database.SetConnectFunction([](const TDatabase& db) { return connectDatabase(db, "senha-de-teste"); });
    TQuery query("Data_Base");
    query.SQL().Add("select 1 X from DUAL");
    query.Open();
    EXPECT_EQ(query.FieldByName("X").AsInteger(), 1);
    EXPECT_FALSE(database.IsAdopted());
    EXPECT_EQ(korvadb::engineConnection(*database.Connection())->session().user, "OPERADOR");
    // Logging in adds no PASSWORD entry to the parameters.
    EXPECT_EQ(database.Params().IndexOfName("PASSWORD"), -1);  // the password is not kept
}

TEST_F(EmbeddedDriverTest, RefusesAWrongPasswordAndMissingParameters) {
    struct Case {
        bool withFile;
        const char* user;
        const char* password;
        const char* mentions;
    } cases[] = {
        {true, "USER NAME=OPERADOR", "errada", "ORA-01017"},
        {true, "USER NAME=NINGUEM", "senha-de-teste", "ORA-01017"},
        {false, "USER NAME=OPERADOR", "senha-de-teste", "SERVER NAME"},
        {true, "USER NAME=", "senha-de-teste", "USER NAME"},
    };
    // Each case makes a fresh database under the same name. The previous one is destroyed at the
    // end of its iteration, so the name is free again.
    for (const auto& c : cases) {
        TDatabase database("Data_Base");
        if (c.withFile) {
            database.Params().Add("SERVER NAME=" + file_);
        }
        database.Params().Add(c.user);
        // Copied into a std::string so the lambda owns its text for as long as the database keeps
        // the function.
        const std::string password = c.password;
        database.SetConnectFunction(
            [password](const TDatabase& db) { return connectDatabase(db, password); });
        testing::expectFailureMentioning([&] { database.Open(); }, c.mentions);
        EXPECT_FALSE(database.Connected()) << c.user;
    }
}

// With no connect function set, Open logs in using the PASSWORD parameter.
TEST_F(EmbeddedDriverTest, TheDefaultConnectFunctionTakesThePasswordParameter) {
    TDatabase database("Data_Base");
    database.Params().SetText("SERVER NAME=" + file_ +
                              "\r\nUSER NAME=OPERADOR\r\nPASSWORD=senha-de-teste\r\n");
    database.Open();
    EXPECT_TRUE(database.Connected());
}

}  // namespace
}  // namespace korva::data
