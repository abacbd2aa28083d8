// What the server driver does not take yet is refused with a message naming it, and the
// connection goes on working.
#include <gtest/gtest.h>

#include "korva/data/driver.h"
#include "server_test_support.h"

namespace korva::server::testing {
namespace {

TEST(ServerRefusals, UnsupportedStatementsAreNamedAndTheSessionGoesOn) {
    ScratchDatabase database;
    ASSERT_TRUE(database.available()) << "no test server (ctest starts one)";
    auto connection = data::connect({database.uri(), "", ""});
    connection->execute("CREATE TABLE P (ID NUMBER, NOME VARCHAR2(20))");
    connection->execute("CREATE TABLE Q (ID NUMBER, P_ID NUMBER)");
    const struct {
        const char* sql;
        int code;
        const char* named;
    } cases[] = {
        {"SELECT P.ID FROM P, Q WHERE ID(+) = P.ID", engine::kSyntax,
         "outer-join mark on a column not qualified"},
        // A database without the plant grants no role.
        {"SET ROLE KORVA_USER IDENTIFIED BY SEGREDO123", engine::kRoleNotGranted, "KORVA_USER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            connection->execute(c.sql);
            ADD_FAILURE() << "accepted";
        } catch (const engine::Error& error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find("SEGREDO123"), std::string::npos) << error.what();
        }
    }
    connection->execute("INSERT INTO P (ID, NOME) VALUES (1, 'um')");
    auto cursor = connection->query("SELECT NOME FROM P");
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->value(0), engine::Value("um"));
}

}  // namespace
}  // namespace korva::server::testing
