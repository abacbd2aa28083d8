// The runtime schema korva_rt: its functions mean the same whatever the caller's search path,
// and the planner writes them into the statement rather than calling them row by row.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

#include "korva/data/driver.h"
#include "korva/engine/server_dialect.h"
#include "server_test_support.h"

namespace korva::server::testing {
namespace {

// The rows of a statement run on its own session, one line each, columns joined by '|'.
std::string lines(PGconn* conn, const std::string& sql) {
    // Runs on the raw libpq connection, not the driver, so the SQL reaches the server
    // untranslated.
    PGresult* result = PQexec(conn, sql.c_str());
    std::string out;
    // A failed statement yields "failed: " plus the server's message, so a comparison with ""
    // shows the reason; a command without rows yields "". Two rows of two columns give
    // "a|b\nc|d\n".
    if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK) {
        out = std::string("failed: ") + PQresultErrorMessage(result);
    }
    for (int r = 0; r < PQntuples(result); ++r) {
        for (int c = 0; c < PQnfields(result); ++c)
            out += (c > 0 ? "|" : "") + std::string(PQgetvalue(result, r, c));
        out += "\n";
    }
    PQclear(result);
    return out;
}

class ServerRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        if (!database_.available())
            GTEST_SKIP() << "no test server (ctest starts one)";
        // Opening and closing a driver connection installs korva_rt before the raw connection
        // inspects it.
        data::connect({database_.uri(), "", ""})->close();  // installs the runtime
        conn_ = PQconnectdb(database_.uri().c_str());
        ASSERT_EQ(PQstatus(conn_), CONNECTION_OK) << PQerrorMessage(conn_);
    }
    void TearDown() override { PQfinish(conn_); }

    ScratchDatabase database_;
    PGconn* conn_ = nullptr;
};

TEST_F(ServerRuntime, EveryFunctionIsBoundWhenCreatedOrPinsItsPath) {
    // Lists runtime functions with no SQL-standard body whose settings do not pin search_path to
    // pg_catalog, pg_temp; the list must be empty.
    EXPECT_EQ(lines(conn_,
                    "SELECT p.oid::regprocedure FROM pg_proc p WHERE p.pronamespace = 'korva_rt'::regnamespace "
                    "AND p.prosqlbody IS NULL AND NOT COALESCE('search_path=pg_catalog, pg_temp' = ANY(p.proconfig), "
                    "false)"),
              "");
    // Requires a nonzero count, so the check above is not passed vacuously by an empty schema.
    EXPECT_NE(lines(conn_, "SELECT count(*) FROM pg_proc WHERE pronamespace = 'korva_rt'::regnamespace"), "0\n");
}

TEST_F(ServerRuntime, AHostileSearchPathChangesNothing) {
    const char* shadows =
        "CREATE SCHEMA sombra;"
        "CREATE FUNCTION sombra.char_length(text) RETURNS integer LANGUAGE sql AS 'SELECT 999';"
        "CREATE FUNCTION sombra.strpos(text, text) RETURNS integer LANGUAGE sql AS 'SELECT 0';"
        "CREATE FUNCTION sombra.replace(text, text, text) RETURNS text LANGUAGE sql AS 'SELECT ''x''';";
    ASSERT_EQ(lines(conn_, shadows), "");
    const char* calls =
        "SELECT korva_rt.length('abc'), korva_rt.instr('abcabc', 'c', 1, 2), korva_rt.substr('abcdef', -2), "
        "korva_rt.to_char(timestamp '2024-01-05 08:30', 'DD/MM/RRRR')";
    const std::string expected = "3|6|ef|05/01/2024\n";
    EXPECT_EQ(lines(conn_, calls), expected);
    // With the shadow schema first in the path, bare char_length answers 999, which proves the
    // shadows are active; the korva_rt calls must still give the same answers.
    ASSERT_EQ(lines(conn_, "SET search_path = sombra, pg_catalog"), "");
    EXPECT_EQ(lines(conn_, "SELECT char_length('abc')"), "999\n") << "the shadows are in the way";
    EXPECT_EQ(lines(conn_, calls), expected);
}

TEST_F(ServerRuntime, ThePlannerInlinesTheFunctionsOfAStatement) {
    ASSERT_EQ(lines(conn_, "CREATE TABLE p (id numeric, nome varchar(20), criado timestamp(0))"), "");
    const engine::ServerTranslation t = engine::translateForServer(
        "SELECT SUBSTR(NOME, 2, 3) || ' ' || TO_CHAR(CRIADO, 'DD/MM/YYYY') || ID, ID + 1, CRIADO + 1, "
        "NVL(LENGTH(NOME), 0), TRUNC(CRIADO), TO_CHAR(ID, '9990.00') FROM P WHERE NOME = :nome");
    ASSERT_EQ(lines(conn_, "PREPARE q(text) AS " + t.sql), "");
    // EXPLAIN VERBOSE prints the Output expressions; none may name korva_rt., which shows that
    // every call was inlined into the plan.
    const std::string plan = lines(conn_, "EXPLAIN (VERBOSE, COSTS OFF) EXECUTE q('x')");
    EXPECT_NE(plan.find("Output:"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("korva_rt."), std::string::npos) << plan;
}

}  // namespace
}  // namespace korva::server::testing
