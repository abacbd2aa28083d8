// Faults between the client and the server: each told by one clear message, none a crash; a
// server restarted under an open session costs the statement in flight and nothing more.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "korva/data/driver.h"
#include "korva/engine/role_password.h"
#include "korva/korvadb/server_plant.h"
#include "server_test_support.h"

namespace korva::server::testing {
namespace {

using engine::Value;

// Runs f and gives back the engine::Error it throws; without one it gives code 0 and "no error",
// so the code checks fail with a readable message. Other exception types pass through.
template <typename F>
engine::Error errorOf(F&& f) {
    try {
        f();
    } catch (const engine::Error& e) {
        return e;
    }
    return engine::Error(0, "no error");
}

// Requires a number as well as an equal value, so text holding the same digits does not pass.
bool sameValueAs(const Value& value, double number) {
    return value.isNumber() && value.toDouble() == number;
}

TEST(ServerFaults, EachFaultAtLoginHasOneClearMessage) {
    ScratchDatabase database;
    ASSERT_TRUE(database.available()) << "no test server (ctest starts one)";
    const std::string uri = database.uri();
    const std::string withoutPassFile = uri.substr(0, uri.find("&passfile="));
    // Keeps the URI up to "&port=", puts "&port=1", and appends the rest from "&user=", which
    // assumes the port comes before the user; nothing is expected to listen on port 1.
    const std::string noListener = uri.substr(0, uri.find("&port=")) + "&port=1" + uri.substr(uri.find("&user="));
    const struct {
        const char* name;
        data::LoginRequest request;
        int code;
        const char* says;
    } cases[] = {
        {"the server down", {noListener, "", ""}, engine::kServerUnreachable, "cannot connect to the database server"},
        {"a wrong login", {withoutPassFile, "korva", "Errada123"}, engine::kInvalidUsernamePassword,
         "invalid username/password; logon denied"},
        {"a database the server has not", {withDatabase(uri, "nao_existe"), "", ""}, engine::kServerUnreachable,
         "database \"nao_existe\" does not exist"},
        {"an address that cannot be read", {uri + "&port=abc", "", ""}, engine::kBadServerAddress,
         "invalid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Error error = errorOf([&] { data::connect(c.request); });
        EXPECT_EQ(error.code(), c.code) << error.what();
        // Each detail names the fault, fits on one line and never repeats the password.
        EXPECT_NE(error.detail().find(c.says), std::string::npos) << error.what();
        EXPECT_EQ(error.detail().find('\n'), std::string::npos) << error.what();
        EXPECT_EQ(error.detail().find("Errada123"), std::string::npos) << error.what();
    }
}

TEST(ServerFaults, ADatabaseWithoutThePlantSchemasSaysWhatIsMissing) {
    ScratchDatabase database;
    ASSERT_TRUE(database.available()) << "no test server (ctest starts one)";
    auto connection = data::connect({database.uri(), "", ""});
    // The scratch database is empty, so the plant table cannot be found.
    const engine::Error error = errorOf([&] { connection->query("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA"); });
    EXPECT_EQ(error.code(), engine::kTableNotFound);
    EXPECT_STREQ(error.what(), "ORA-00942: table or view does not exist: KORVA_PCP.LOTE_ENTRADA");
    // The failed statement does not end the session.
    EXPECT_TRUE(first(*connection, "SELECT 1 FROM DUAL").isNumber()) << "the session goes on";
}

// A private server of this program's own, over TCP on the loopback, to be stopped and started.
class RestartedServer : public ::testing::Test {
protected:
    // Runs once for the whole suite: makes the folder, picks a port, starts a server listening on
    // TCP there and reads back the URI it wrote. folder_ lives on the heap until
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        folder_ = new std::filesystem::path(serverReachableFolder("korva-restart-"));
        port_ = freePort();
        ASSERT_EQ(cluster("start", " --tcp " + std::to_string(port_)), 0);
        std::ifstream in(*folder_ / "uri");
        std::getline(in, uri_);
    }
    static void TearDownTestSuite() {
        // Stops the suite's server and deletes its folder.
        cluster("remove");
        delete folder_;
    }

    static int cluster(const std::string& action, const std::string& extra = "") {
        return pgCluster(action, *folder_, extra);
    }
    // Stops and starts the same folder, so the server comes back on the same port; an ASSERT
    // failing here returns only from restart, not from the calling test.
    static void restart() {
        ASSERT_EQ(cluster("stop"), 0);
        ASSERT_EQ(cluster("start"), 0);
    }
    static int freePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port field is zero, so bind lets the kernel choose a free port, which getsockname
        // then reads back before the socket is closed.
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(s);
        return ntohs(address.sin_port);
    }
    // The owner's URI over TCP, with its sslmode.
    static std::string tcpUri(const std::string& sslmode) {
        // The same owner over TCP to the postgres database, with the password from the folder's
        // pgpass file.
        return "postgresql://korva@127.0.0.1:" + std::to_string(port_) + "/postgres?sslmode=" + sslmode +
               "&passfile=" + (*folder_ / "pgpass").string();
    }

    static std::filesystem::path* folder_;
    static int port_;
    static std::string uri_;
};
std::filesystem::path* RestartedServer::folder_ = nullptr;
int RestartedServer::port_ = 0;
std::string RestartedServer::uri_;

TEST_F(RestartedServer, TheUrisSslModeIsHonouredOverTcp) {
    // This server offers no TLS: a URI that requires it is refused, one that allows it connects.
    const engine::Error refused = errorOf([] { data::connect({tcpUri("require"), "", ""}); });
    EXPECT_EQ(refused.code(), engine::kServerUnreachable);
    EXPECT_NE(refused.detail().find("SSL was required"), std::string::npos) << refused.what();
    // Both modes connect over plain TCP, so the server's ssl setting reads off.
    for (const char* mode : {"prefer", "disable"}) {
        SCOPED_TRACE(mode);
        auto connection = data::connect({tcpUri(mode), "", ""});
        EXPECT_EQ(first(*connection, "SELECT current_setting('ssl') FROM DUAL"), Value("off"));
    }
}

// The session's own set-up, as the plant's routines make it: language settings and a company.
constexpr const char* kSessionRoutines = R"(
CREATE SCHEMA IF NOT EXISTS korva;
CREATE OR REPLACE PROCEDURE korva.set_nls_parameters() LANGUAGE sql
  AS $$ SELECT set_config('korva.date_format', 'DD/MM/YYYY', false) $$;
CREATE OR REPLACE PROCEDURE korva."pkg_korva.set_empresa"(e numeric) LANGUAGE sql
  AS $$ SELECT set_config('korva.empresa', e::text, false) $$;
)";

TEST_F(RestartedServer, TheStatementInFlightFailsAndTheNextOneFindsTheSessionAsItWas) {
    // Creates the two procedures that the BEGIN ... END blocks below call.
    ownerCommand(uri_, kSessionRoutines);
    auto connection = data::connect({uri_, "", ""});
    // Kept to show that the reconnected session keeps the same handle.
    const uint32_t handle = connection->handle();
    connection->execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    // Company 7 then 9: after the restart only the last value, 9, must come back.
    for (int company : {7, 9})
        connection->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:e); END;", {{"E", Value(company)}});
    const char* company = "SELECT current_setting('korva.empresa') FROM DUAL";
    // '05012024' read as DDMMYYYY is 5 January 2024, shown as 05/01/2024 only while the date
    // format that SET_NLS_PARAMETERS set is in force.
    const char* dateText = "SELECT 'em ' || TO_DATE('05012024', 'DDMMYYYY') FROM DUAL";
    const char* withParameter = "SELECT :n + 1 FROM DUAL";
    ASSERT_EQ(first(*connection, dateText), Value("em 05/01/2024"));
    ASSERT_TRUE(first(*connection, withParameter, {{"N", Value(1)}}).isNumber());

    // Restarts the server 500 ms in, while the main thread is inside the 20-second pg_sleep.
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        restart();
    });
    const engine::Error inFlight = errorOf([&] { first(*connection, "SELECT pg_sleep(20) FROM DUAL"); });
    stopper.join();
    EXPECT_EQ(inFlight.code(), engine::kConnectionLost) << inFlight.what();
    // rfind with position 0 checks that the message starts with the ORA-03135 text.
    EXPECT_EQ(std::string(inFlight.what()).rfind("ORA-03135: connection lost contact", 0), 0u) << inFlight.what();

    // Session state comes back after the restart: company 9, the date format and parameter binding
    // (41 + 1 = 42).
    EXPECT_EQ(first(*connection, company), Value("9"));
    EXPECT_EQ(first(*connection, dateText), Value("em 05/01/2024"));
    EXPECT_TRUE(sameValueAs(first(*connection, withParameter, {{"N", Value(41)}}), 42));
    // The caller's handle is unchanged and still open.
    EXPECT_EQ(connection->handle(), handle);
    EXPECT_TRUE(data::isOpenHandle(handle));
}

TEST_F(RestartedServer, WhileTheServerIsDownEachStatementSaysSoAndTheFirstAfterItWorks) {
    auto connection = data::connect({uri_, "", ""});
    ASSERT_EQ(cluster("stop"), 0);
    // The first statement after the stop reports the lost connection; the next one, whose
    // reconnect fails, reports an unreachable server.
    const engine::Error lost = errorOf([&] { first(*connection, "SELECT 1 FROM DUAL"); });
    EXPECT_EQ(lost.code(), engine::kConnectionLost) << lost.what();
    const engine::Error down = errorOf([&] { first(*connection, "SELECT 1 FROM DUAL"); });
    EXPECT_EQ(down.code(), engine::kServerUnreachable) << down.what();
    ASSERT_EQ(cluster("start"), 0);
    // Once the server is back, the next statement reconnects and runs.
    EXPECT_TRUE(sameValueAs(first(*connection, "SELECT 1 FROM DUAL"), 1));
}

TEST_F(RestartedServer, ATransactionLostWithTheServerIsNotSilentlyGoneOn) {
    auto connection = data::connect({uri_, "", ""});
    connection->execute("CREATE TABLE PESAGEM (ID NUMBER)");
    // An explicit transaction whose first insert dies with the server.
    connection->begin();
    connection->execute("INSERT INTO PESAGEM (ID) VALUES (1)");
    restart();
    EXPECT_EQ(errorOf([&] { connection->execute("INSERT INTO PESAGEM (ID) VALUES (2)"); }).code(),
              engine::kConnectionLost);
    // Statements go on failing with a request to roll back, instead of reconnecting and running
    // outside the lost transaction.
    const engine::Error after = errorOf([&] { connection->execute("INSERT INTO PESAGEM (ID) VALUES (3)"); });
    EXPECT_EQ(after.code(), engine::kConnectionLost);
    EXPECT_NE(after.detail().find("roll it back"), std::string::npos) << after.what();
    connection->rollback();
    connection->execute("INSERT INTO PESAGEM (ID) VALUES (4)");
    // Only row 4 is in the table, so rows 1 to 3 were not kept: the sum is 4.
    EXPECT_TRUE(sameValueAs(first(*connection, "SELECT SUM(ID) FROM PESAGEM"), 4));
    // Removes the table from the suite's server.
    connection->execute("DROP TABLE PESAGEM");
}

TEST_F(RestartedServer, APlantSessionComesBackWithItsRoleAndCompany) {
    // A plant of its own on this server, and a terminal's session on it: login, role, company.
    ASSERT_EQ(std::system(("psql '" + uri_ + "' -qc 'CREATE DATABASE planta' >/dev/null").c_str()), 0);
    std::string plantUri = uri_;
    // "/postgres?" is 10 characters, replaced by "/planta?" to point at the new database.
    plantUri.replace(plantUri.find("/postgres?"), 10, "/planta?");
    korva::korvadb::create(*data::connect({plantUri, "", ""}),
                           korva::korvadb::Credentials{"TERMINAL_REINICIO", "senha-de-teste-1", "PAPELTESTE9", 1});
    auto session = data::connect({plantUri, "TERMINAL_REINICIO", "senha-de-teste-1"});
    // Enables KORVA_USER with the plant's role password, as a terminal's session would.
    session->execute(engine::setRoleStatement("KORVA_USER", "PAPELTESTE9"));
    session->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:e); END;", {{"E", Value(2)}});
    const char* plantRows = "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA";
    const char* company = "SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL";
    // The new plant has no boxes and the session's company is 2.
    ASSERT_TRUE(sameValueAs(first(*session, plantRows), 0));
    ASSERT_TRUE(sameValueAs(first(*session, company), 2));

    restart();
    EXPECT_EQ(errorOf([&] { first(*session, plantRows); }).code(), engine::kConnectionLost);
    // Logged in again: the plant is still readable only because the role was enabled again.
    EXPECT_TRUE(sameValueAs(first(*session, plantRows), 0));
    // The company set before the restart is set again on the new session.
    EXPECT_TRUE(sameValueAs(first(*session, company), 2));
}

}  // namespace
}  // namespace korva::server::testing
