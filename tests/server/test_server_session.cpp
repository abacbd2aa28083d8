// What the server keeps per database for the dialect's session: the plant's clock offset that
// SYSDATE follows and the date format of implicit conversions.
#include <gtest/gtest.h>

#include "korva/data/driver.h"
#include "server_test_support.h"

namespace korva::server::testing {
namespace {

TEST(ServerSession, SysdateFollowsThePlantsClockOffset) {
    ScratchDatabase database;
    ASSERT_TRUE(database.available()) << "no test server (ctest starts one)";
    const std::string& name = database.name();
    for (const double offset : {0.0, -7200.0, 86400.0 * 3}) {
        ownerCommand(ownerUri(), "ALTER DATABASE " + name + " SET korva.clock_offset = '" +
                                     std::to_string(static_cast<long>(offset)) + "'");
        auto connection = data::connect({database.uri(), "", ""});  // settings apply to new sessions
        const engine::Value now = first(*connection, "SELECT SYSDATE FROM DUAL");
        ASSERT_TRUE(now.isDate());
        // The server's clock is this machine's: its time zone is the session's.
        EXPECT_NEAR(now.date().days, localDays(offset), 2.0 / 86400.0) << offset;
        connection->close();
    }
}

TEST(ServerSession, ImplicitDateTextFollowsTheSessionsDateFormat) {
    ScratchDatabase database;
    ASSERT_TRUE(database.available()) << "no test server (ctest starts one)";
    const std::string& name = database.name();
    const char* sql = "SELECT 'Em ' || TO_DATE('05/01/2024 08:30', 'DD/MM/YYYY HH24:MI') FROM DUAL";
    auto defaults = data::connect({database.uri(), "", ""});
    EXPECT_EQ(first(*defaults, sql), engine::Value("Em 05-JAN-24"));
    defaults->close();
    ownerCommand(ownerUri(), "ALTER DATABASE " + name + " SET korva.date_format = 'DD/MM/YYYY HH24:MI'");
    auto plant = data::connect({database.uri(), "", ""});
    EXPECT_EQ(first(*plant, sql), engine::Value("Em 05/01/2024 08:30"));
}

// A name qualified by no table in reach is a routine called without parentheses; one qualified
// by a table of the statement, or of a statement around it, is that table's column.
TEST(ServerSession, RoutinesAreCalledWithOrWithoutParentheses) {
    ScratchDatabase database;
    ASSERT_TRUE(database.available()) << "no test server (ctest starts one)";
    ownerCommand(database.uri(),
                 "CREATE SCHEMA korva; CREATE FUNCTION korva.\"pkg_korva.get_empresa\"() RETURNS numeric "
                 "LANGUAGE sql RETURN 7; CREATE FUNCTION korva.versao() RETURNS text LANGUAGE sql RETURN 'v2'");
    auto connection = data::connect({database.uri(), "", ""});
    // The session's own schema comes first in its path: the table is KORVA.PKG_KORVA too.
    connection->execute("CREATE TABLE PKG_KORVA (GET_EMPRESA NUMBER, ID NUMBER)");
    connection->execute("INSERT INTO PKG_KORVA (GET_EMPRESA, ID) VALUES (3, 1)");
    connection->execute("INSERT INTO PKG_KORVA (GET_EMPRESA, ID) VALUES (4, 2)");
    const struct {
        const char* sql;
        engine::Value expected;
    } cases[] = {
        {"SELECT KORVA.PKG_KORVA.Get_Empresa EMPRESA FROM DUAL", engine::Value(7)},
        {"SELECT KORVA.PKG_KORVA.GET_EMPRESA() FROM DUAL", engine::Value(7)},
        {"SELECT KORVA.VERSAO || '!' FROM DUAL", engine::Value("v2!")},
        {"SELECT KORVA.PKG_KORVA.GET_EMPRESA + PKG_KORVA.GET_EMPRESA FROM PKG_KORVA WHERE ID = 1",
         engine::Value(10)},
        {"SELECT X.GET_EMPRESA FROM PKG_KORVA X WHERE X.ID = (SELECT MIN(Y.ID) + 1 FROM PKG_KORVA Y WHERE Y.ID < X.ID)",
         engine::Value(4)},
        {"SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM KORVA.PKG_KORVA WHERE KORVA.PKG_KORVA.ID = 2", engine::Value(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const engine::Value value = first(*connection, c.sql);
        EXPECT_EQ(value.toText(), c.expected.toText());
    }
    EXPECT_EQ(connection->execute("UPDATE PKG_KORVA P SET GET_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA WHERE P.ID = 1"), 1);
    EXPECT_EQ(connection->execute("DELETE FROM PKG_KORVA WHERE PKG_KORVA.ID = 2"), 1);
    EXPECT_EQ(first(*connection, "SELECT SUM(GET_EMPRESA) FROM PKG_KORVA").toText(), "7");
}

}  // namespace
}  // namespace korva::server::testing
