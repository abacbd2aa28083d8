// The plant database installed on the server from the same dialect files as the embedded file:
// its rights (logins, the application role and its password), its session-private tables and
// its stored routines, which answer as the embedded ones do.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "korva/data/driver.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/embedded_driver.h"
#include "korva/korvadb/korvadb.h"
#include "korva/korvadb/server_plant.h"
#include "korva/server/server_driver.h"
#include "server_test_support.h"

namespace korva::server::testing {
namespace {

using engine::Value;

// The role's password, sent inside SET ROLE on both drivers and also given as the role password in
// the Credentials the suite installs with, so both plants take the same one.
constexpr const char* kRolePassword = "PAPEL2024X";
// Any password other than kRolePassword, used where the role must be refused; like the other two,
// it must never appear in an error message, the server's activity or its log.
constexpr const char* kWrongRolePassword = "OUTRA2024X";
constexpr const char* kUserPassword = "senha-do-operador";

// The password is written into the statement text itself, so every SET ROLE a test sends carries
// the secret; the leak checks below depend on this.
std::string setRole(const char* password) {
    return std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + password;
}

// Numbers compare by value whatever their storage.
bool same(const Value& a, const Value& b) {
    // A count read as an integer on one driver and as a floating value on the other still match
    // here; any pair that is not both numbers uses Value's own ==.
    return (a.isNumber() && b.isNumber()) ? a.toDouble() == b.toDouble() : a == b;
}
// Row and column counts are checked with ASSERT first, so a shape mismatch stops before indexing
// past the shorter side; then every cell is compared with same(), and each differing cell is
// reported with both texts.
void expectSameRows(const Rows& embedded, const Rows& server) {
    ASSERT_EQ(embedded.size(), server.size());
    for (std::size_t r = 0; r < embedded.size(); ++r) {
        ASSERT_EQ(embedded[r].size(), server[r].size());
        for (std::size_t c = 0; c < embedded[r].size(); ++c)
            EXPECT_TRUE(same(embedded[r][c], server[r][c]))
                << "row " << r << " column " << c << ": " << embedded[r][c].toText() << " | " << server[r][c].toText();
    }
}

// Runs f and returns the engine::Error it throws, so tests can compare codes and messages across
// drivers; if f returns normally the result has code 0, which fails every check for a nonzero
// code. Other exception types are not caught.
template <typename F>
engine::Error failureOf(F&& f) {
    try {
        f();
    } catch (const engine::Error& error) {
        return error;
    }
    return engine::Error(0, "no failure");
}

// One plant with the demo set on the server and the same on a file, for the whole suite.
class ServerPlant : public ::testing::Test {
protected:
    // Builds both plants once from the same Credentials and demo data: the server one through the
    // owner connection (empty user and password), the file one in a new temporary folder. ready_
    // is set only after every step returns, so a throw partway leaves it false and SetUp fails
    // each test instead of running against a half-made plant. With no server, it returns early and
    // SetUp skips.
    static void SetUpTestSuite() {
        database_ = new ScratchDatabase;
        if (!database_->available())
            return;
        std::random_device random;
        // A random suffix makes it unlikely that the login name matches one already on the server,
        // since logins belong to the whole server and not to the scratch database.
        user_ = "OPERADOR_" + std::to_string(random() % 1000000);
        const korvadb::Credentials credentials{user_, kUserPassword, kRolePassword, 1};
        auto owner = data::connect({database_->uri(), "", ""});
        korvadb::create(*owner, credentials);
        korvadb::loadDemoData(*owner);
        owner->close();

        // A random folder name under the system temp directory; TearDownTestSuite removes the
        // whole folder.
        folder_ = std::filesystem::temp_directory_path() / ("korva-plant-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        auto file = korvadb::create((folder_ / "plant.db").string(), credentials);
        korvadb::loadDemoData(*file);
        file->close();
        ready_ = true;
    }
    // Runs once after the last test; remove_all with an error_code reports failures through the
    // code instead of throwing, so cleanup goes on even when the folder was never made.
    static void TearDownTestSuite() {
        delete database_;
        database_ = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // database_ exists even without a server, so available() can be asked here; a missing server
    // skips, and an unfinished setup fails.
    void SetUp() override {
        if (!database_->available())
            GTEST_SKIP() << "no test server (ctest starts one)";
        ASSERT_TRUE(ready_) << "the plants could not be made";
    }

    // A login of the plant's user on the server, without the role yet.
    static std::shared_ptr<data::DriverConnection> serverLogin() {
        // Each call opens a new session of the same login without the role, so tests can hold
        // several independent sessions side by side.
        return data::connect({database_->uri(), user_, kUserPassword});
    }
    static std::shared_ptr<data::DriverConnection> fileLogin() {
        // The file plant is opened with the same user and password, so both drivers are logged
        // into the same way.
        return data::connect({(folder_ / "plant.db").string(), user_, kUserPassword});
    }
    // A session as the library sets one up after its own login.
    static void setUpSession(data::DriverConnection& connection, int company = 1) {
        // Taking the role comes first, as the library does after its own login; the company is
        // bound as a parameter and defaults to 1.
        connection.execute(setRole(kRolePassword));
        connection.execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
        connection.execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", company}});
    }
    // The same owner connection (empty user and password) that installed the plant; tests use it
    // to read catalog views and to change database settings.
    static std::shared_ptr<data::DriverConnection> owner() { return data::connect({database_->uri(), "", ""}); }

    // Static state shared by every test: set in SetUpTestSuite and released in TearDownTestSuite.
    static ScratchDatabase* database_;
    static bool ready_;
    static std::string user_;
    static std::filesystem::path folder_;
};
ScratchDatabase* ServerPlant::database_ = nullptr;
bool ServerPlant::ready_ = false;
std::string ServerPlant::user_;
std::filesystem::path ServerPlant::folder_;

TEST_F(ServerPlant, WithoutTheRoleNothingOfThePlantIsReadable) {
    auto login = serverLogin();
    // Each statement touches a different plant schema or a plant routine; every one must fail with
    // kInsufficientPrivileges, not with some other error such as a missing object.
    for (const char* sql : {"SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA", "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA",
                            "SELECT COUNT(*) FROM KORVA.CIDADE", "SELECT COUNT(*) FROM KORVA_SYS.PAPEL",
                            "SELECT KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE(801) FROM DUAL"}) {
        SCOPED_TRACE(sql);
        // first() throws when refused; failureOf turns that into the Error checked below, or into
        // code 0 if the query succeeded.
        const engine::Error error = failureOf([&] { first(*login, sql); });
        EXPECT_EQ(error.code(), engine::kInsufficientPrivileges) << error.what();
    }
    // The session's own table and the session routines are there before the role.
    login->execute("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE) VALUES ('x', 'y')");
    // The count is 1 because a session sees only its own rows, so rows left by other tests'
    // sessions are not counted.
    EXPECT_TRUE(same(first(*login, "SELECT COUNT(*) FROM KORVA.KORVA_SESSION"), Value(1)));
    // A new login, with no SET_EMPRESA called, still gets an answer from the session routine.
    EXPECT_TRUE(same(first(*login, "SELECT KORVA.PKG_KORVA.Get_Empresa EMPRESA FROM DUAL"), Value(1)));
}

TEST_F(ServerPlant, TheRoleOpensThePlantAndCannotBeTakenAgainWithoutItsPassword) {
    auto login = serverLogin();
    login->execute(setRole(kRolePassword));
    // With the role taken, the demo set's EMPRESA table reads two rows.
    EXPECT_TRUE(same(first(*login, "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA"), Value(2)));
    // Read-only: the plant's tables are not the session's to change.
    EXPECT_EQ(failureOf([&] { login->execute("DELETE FROM KORVA_FIS.EMPRESA"); }).code(),
              engine::kInsufficientPrivileges);
    // The membership that let the session take the role is gone: another session of the same
    // login has no way to the role but the password.
    auto other = serverLogin();
    // A second session of the same login is refused even while the first one holds the role.
    EXPECT_EQ(failureOf([&] { first(*other, "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA"); }).code(),
              engine::kInsufficientPrivileges);
    // The login is not a member of korva_user in the second session either; same() compares the
    // answer numerically with 0.
    EXPECT_TRUE(same(first(*other, "SELECT pg_has_role('korva_user', 'MEMBER') FROM DUAL"), Value(0)));
    // Through the owner connection, the catalog shows no member of korva_user at all, so no login
    // keeps a lasting grant.
    EXPECT_TRUE(same(first(*owner(), "SELECT COUNT(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.roleid "
                                     "WHERE r.rolname = 'korva_user'"),
                     Value(0)));
}

TEST_F(ServerPlant, AWrongRolePasswordIsRefusedAsOnTheFile) {
    auto server = serverLogin();
    auto file = fileLogin();
    const engine::Error onServer = failureOf([&] { server->execute(setRole(kWrongRolePassword)); });
    const engine::Error onFile = failureOf([&] { file->execute(setRole(kWrongRolePassword)); });
    // The server must refuse with kRoleNotGranted and match the file driver's code and message
    // exactly.
    EXPECT_EQ(onServer.code(), engine::kRoleNotGranted);
    EXPECT_EQ(onServer.code(), onFile.code());
    EXPECT_STREQ(onServer.what(), onFile.what());
    // The refusal must not echo the password that was sent.
    EXPECT_EQ(std::string(onServer.what()).find(kWrongRolePassword), std::string::npos);
    // The session goes on, and the right password still works.
    server->execute(setRole(kRolePassword));
    // A refused SET ROLE leaves the session usable.
    EXPECT_TRUE(same(first(*server, "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA"), Value(2)));
}

TEST_F(ServerPlant, ThePasswordsNeverShowInTheServersActivityNorItsLog) {
    auto login = serverLogin();
    // A refused attempt comes first, so the log checked below holds a refusal.
    EXPECT_NE(failureOf([&] { login->execute(setRole(kWrongRolePassword)); }).code(), 0);
    login->execute(setRole(kRolePassword));
    auto admin = owner();
    // Every session's current statement, as the owner sees it; none may contain any of the three
    // passwords, even though the role passwords were just sent inside SET ROLE.
    const Rows activity = rowsOf(*admin, "SELECT query FROM pg_stat_activity WHERE query IS NOT NULL");
    EXPECT_FALSE(activity.empty());
    for (const auto& row : activity) {
        const std::string text = row[0].toText();
        for (const char* secret : {kRolePassword, kWrongRolePassword, kUserPassword})
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
    // The server's log lives under the directory named by KORVA_TEST_SERVER_DIR.
    std::ifstream log(std::string(std::getenv("KORVA_TEST_SERVER_DIR")) + "/data/server.log");
    ASSERT_TRUE(log.good()) << "the server's log cannot be read";
    std::stringstream text;
    text << log.rdbuf();
    // Finding the refusal's code shows this is the log the server is writing to, so the absence of
    // passwords below means something.
    EXPECT_NE(text.str().find("ORA-01924"), std::string::npos) << "the refusal is not in the log read";
    for (const char* secret : {kRolePassword, kWrongRolePassword, kUserPassword})
        EXPECT_EQ(text.str().find(secret), std::string::npos) << secret;
}

TEST_F(ServerPlant, SessionTablesShowEachSessionItsOwnRows) {
    auto a = serverLogin();
    auto b = serverLogin();
    setUpSession(*a);
    // Both sessions insert the same NAME; if the table were shared, each query below would see two
    // rows.
    a->execute("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*USER NAME', 'a', 1)");
    b->execute("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*USER NAME', 'b', 1)");
    EXPECT_EQ(first(*a, "select c_value from korva.korva_session where name like '*BDE*%'"), Value("a"));
    EXPECT_EQ(first(*b, "select c_value from korva.korva_session where name like '*BDE*%'"), Value("b"));
    // Session a deletes exactly one row, its own, and b's row is still there afterwards.
    EXPECT_EQ(a->execute("delete korva.korva_session where name like '*BDE*%'"), 1);
    EXPECT_EQ(first(*b, "select c_value from korva.korva_session where name like '*BDE*%'"), Value("b"));
    // Nor does a third session of the same login see either.
    EXPECT_TRUE(same(first(*serverLogin(), "SELECT COUNT(*) FROM KORVA.KORVA_SESSION"), Value(0)));
}

// A session's private rows outlive it on the server until a later session clears them: those of
// an ended session go, those of a session still open stay.
TEST_F(ServerPlant, RowsOfEndedSessionsAreClearedByTheNextSession) {
    // Each call opens a fresh owner connection.
    auto rows = [] {  // the owner, a superuser here, sees every session's rows
        return first(*owner(), "SELECT COUNT(*) FROM KORVA.KORVA_SESSION WHERE NAME LIKE 'FIM*%'");
    };
    auto ended = serverLogin();
    auto open = serverLogin();
    ended->execute("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE) VALUES ('FIM*1', 'a')");
    ended->execute("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE) VALUES ('FIM*2', 'a')");
    open->execute("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE) VALUES ('FIM*1', 'b')");
    // Three rows across two live sessions, seen together only by the owner.
    ASSERT_TRUE(same(rows(), Value(3)));

    ended->close();
    // The server ends the backend a moment after the client leaves; each new session clears.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 50 ms for up to 10 s; each pass opens and closes a new login, because clearing
    // happens when a session starts, and the ended backend may linger. The expected final count is
    // 1, the open session's row.
    while (!same(rows(), Value(1)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        serverLogin()->close();
    }
    EXPECT_TRUE(same(rows(), Value(1))) << "the ended session's rows are still there";
    // The open session's FIM*1 row, with value 'b', survives the clearing.
    EXPECT_EQ(first(*open, "SELECT C_VALUE FROM KORVA.KORVA_SESSION WHERE NAME = 'FIM*1'"), Value("b"));
}

// A client newer than the database's runtime schema: the first session of the plant's installer (a
// superuser) brings it up to date; a login cannot, and says who can.
TEST_F(ServerPlant, AnOlderRuntimeIsBroughtUpToDateByASuperuserAlone) {
    // Replaces the runtime's version function so that it answers 1, making the installed runtime
    // look older than the client expects.
    ownerCommand(database_->uri(), "CREATE OR REPLACE FUNCTION korva_rt.runtime_version() RETURNS integer "
                                   "LANGUAGE sql IMMUTABLE RETURN 1");
    // A login now fails at connect with kInsufficientPrivileges and a message naming a superuser.
    const engine::Error refused = failureOf([] { serverLogin(); });
    EXPECT_EQ(refused.code(), engine::kInsufficientPrivileges) << refused.what();
    EXPECT_NE(std::string(refused.what()).find("superuser"), std::string::npos) << refused.what();

    // Opening and closing an owner connection brings the runtime up to date; after that, the same
    // login connects and works.
    owner()->close();
    auto login = serverLogin();
    setUpSession(*login);
    EXPECT_TRUE(same(first(*login, "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"), Value(1)));
}

TEST_F(ServerPlant, SessionRoutinesAnswerAsOnTheFile) {
    // The same steps run on the file plant first, then on the server; SCOPED_TRACE names the
    // driver when a check fails.
    for (auto connection : {fileLogin(), serverLogin()}) {
        SCOPED_TRACE(connection->driverName());
        // A fresh session answers 1; after setUpSession(…, 2), it answers 2.
        EXPECT_TRUE(same(first(*connection, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"), Value(1)));
        setUpSession(*connection, 2);
        EXPECT_TRUE(same(first(*connection, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"), Value(2)));
        // A company of 1.6 raises no error here, yet Get_Empresa still answers 2 afterwards.
        connection->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", 1.6}});
        EXPECT_TRUE(same(first(*connection, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"), Value(2)));
        // The expected text shows the date format the session has after setUpSession:
        // day/month/year with time and seconds.
        EXPECT_EQ(first(*connection, "SELECT 'Em ' || TO_DATE('05/01/2024 08:30', 'DD/MM/YYYY HH24:MI') FROM DUAL"),
                  Value("Em 05/01/2024 08:30:00"));
        // A null company raises user error 20001 with this exact message on both drivers; the text
        // 'dois' fails with kInvalidNumber.
        const engine::Error none = failureOf(
            [&] { connection->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", Value()}}); });
        EXPECT_EQ(none.code(), 20001);
        EXPECT_STREQ(none.what(), "ORA-20001: Empresa não informada.");
        EXPECT_EQ(failureOf([&] {
                      connection->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", "dois"}});
                  }).code(),
                  engine::kInvalidNumber);
    }
}

TEST_F(ServerPlant, ErrorWordingIsTheFilesOne) {
    auto file = fileLogin();
    auto server = serverLogin();
    // Inputs include codes with trailing text, the bare form, quoted identifiers, a two-line
    // stack, padded spaces, a code with too few digits before a full one, and text with no code.
    const char* messages[] = {
        "ORA-00942: table or view does not exist: KORVA_PCP.LOTE_X",
        "ORA-00942: table or view does not exist",
        "ORA-00904: \"L\".\"COLUNA\": invalid identifier",
        "ORA-06550: identifier 'PKG.X' must be declared",
        "ORA-01031: insufficient privileges: KORVA_FIS.EMPRESA",
        "ORA-01476: divisor is equal to zero",
        "ORA-20100: CTB_ONLINE - Contabilização online não realizada\nORA-06512: at line 1",
        "ORA-20001:   Empresa não informada.  ",
        "ORA-01924: role 'KORVA_USER' not granted or invalid password",
        "ORA-12345: something the plant never words",
        "ORA-123: too short, then ORA-01400: cannot insert NULL into (\"A\".\"B\")",
        "a failure without a code",
        "ORA-01400: cannot insert NULL into 'X'.'Y'.'Z' and more",
    };
    const char* sql = "select korva.pkg_erro.mensagem_erro(:msg) texto from dual";
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        // The file's answer is the reference; the server must return an equal Value, whatever that
        // value is.
        const Value expected = first(*file, sql, {{"msg", message}});
        EXPECT_EQ(first(*server, sql, {{"msg", message}}), expected) << expected.toText();
    }
    // A null message yields null on the server.
    EXPECT_TRUE(first(*server, sql, {{"msg", Value()}}).isNull());
}

TEST_F(ServerPlant, AccountingRoutinesRecordAndRefuseAsOnTheFile) {
    // Index 0 holds the file's results and index 1 the server's, following the loop's order.
    Rows recorded[2];
    std::string refusals[2];
    int i = 0;
    for (auto connection : {fileLogin(), serverLogin()}) {
        SCOPED_TRACE(connection->driverName());
        setUpSession(*connection);
        // The recorded rows are read back ordered by ID_LANCAMENTO, so both drivers list them in
        // the same order for expectSameRows.
        connection->execute("BEGIN KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
        recorded[i] = rowsOf(*connection,
                             "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO, ID_LANCAMENTO "
                             "FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO ORDER BY ID_LANCAMENTO");
        // VALIDA_LANCAMENTOS must refuse with 20100; its full message is kept and compared across
        // drivers after the loop.
        const engine::Error refusal =
            failureOf([&] { connection->execute("BEGIN KORVA_FIS.PKG_CONTABILIZACAO.VALIDA_LANCAMENTOS; END;"); });
        EXPECT_EQ(refusal.code(), 20100);
        refusals[i] = refusal.what();
        // zera_inconsistencia must leave the table empty.
        connection->execute("BEGIN KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; END;");
        EXPECT_TRUE(same(first(*connection, "SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"), Value(0)));
        ++i;
    }
    // At least four rows, so the comparison is not trivially between two empty sets.
    EXPECT_GE(recorded[0].size(), 4u);
    expectSameRows(recorded[0], recorded[1]);
    EXPECT_EQ(refusals[0], refusals[1]);
}

TEST_F(ServerPlant, SlaughterLotOriginIsTheFilesOne) {
    const char* sql =
        "SELECT ID_LOTE_ABATE, korva_pec.pkg_lote_abate.propriedade_rural_lote_cidade(ID_LOTE_ABATE) ORIGEM "
        "FROM KORVA_PEC.LOTE_ABATE ORDER BY ID_LOTE_ABATE";
    auto file = fileLogin();
    auto server = serverLogin();
    setUpSession(*file);
    setUpSession(*server);
    // The file's rows are the reference and must not be empty, or the comparison would prove
    // nothing.
    const Rows expected = rowsOf(*file, sql);
    EXPECT_FALSE(expected.empty());
    expectSameRows(expected, rowsOf(*server, sql));
    // A null lot id yields null.
    EXPECT_TRUE(first(*server, "SELECT korva_pec.pkg_lote_abate.propriedade_rural_lote_cidade(NULL) FROM DUAL").isNull());
}

TEST_F(ServerPlant, ASecondInstallIsRefusedAndTheClockOffsetReachesNewSessions) {
    auto admin = owner();
    // The plant made in SetUpTestSuite reports the current schema version.
    EXPECT_EQ(korvadb::schemaVersion(*admin), korvadb::kSchemaVersion);
    // A second install on the same database throws invalid_argument.
    EXPECT_THROW(korvadb::create(*admin, {user_, kUserPassword, kRolePassword, 1}), std::invalid_argument);
    // Five hours back in seconds: -3600 × 5 = -18000.
    const double offset = -3600.0 * 5;
    korvadb::setClockOffset(*admin, offset);
    // The owner's session and a new login session both read SYSDATE shifted by the offset.
    const Value ownerNow = first(*admin, "SELECT SYSDATE FROM DUAL");
    const Value loginNow = first(*serverLogin(), "SELECT SYSDATE FROM DUAL");
    // The offset is reset before the asserts, so a failing check cannot leave it in place for
    // later tests.
    korvadb::setClockOffset(*admin, 0);
    ASSERT_TRUE(ownerNow.isDate() && loginNow.isDate());
    // The tolerance of 2/86400 days is two seconds.
    EXPECT_NEAR(ownerNow.date().days, localDays(offset), 2.0 / 86400.0);
    EXPECT_NEAR(loginNow.date().days, localDays(offset), 2.0 / 86400.0);
    // After the reset, a new session reads the present local time again.
    EXPECT_NEAR(first(*serverLogin(), "SELECT SYSDATE FROM DUAL").date().days, localDays(0), 2.0 / 86400.0);
}

// A server role of the test's own, dropped at the end (roles belong to the whole server).
class ServerRole {
public:
    // CREATE ROLE runs at construction, with attributes appended verbatim.
    ServerRole(const std::string& name, const std::string& attributes) : name_(name) {
        ownerCommand(ownerUri(), "CREATE ROLE " + name_ + " " + attributes);
    }
    // DROP ROLE IF EXISTS runs at destruction; copying is deleted, so each role is dropped by one
    // object only.
    ~ServerRole() { ownerCommand(ownerUri(), "DROP ROLE IF EXISTS " + name_); }
    ServerRole(const ServerRole&) = delete;
    ServerRole& operator=(const ServerRole&) = delete;

private:
    std::string name_;
};

// Logins and their settings belong to the whole server: a database owner who is not a superuser
// is told so before anything is tried, and the database is left as it was.
TEST(ServerPlantInstall, AnOwnerWhoIsNotASuperuserIsToldBeforeAnythingIsMade) {
    std::random_device random;
    const std::string name = "dono_" + std::to_string(random() % 1000000);
    const std::string password = "senha-do-dono-" + std::to_string(random());
    // Declared before the database, so C++ destroys the ScratchDatabase first and drops the role,
    // which owns it, last.
    ServerRole role(name, "LOGIN CREATEROLE PASSWORD '" + password + "'");
    ScratchDatabase database;
    ASSERT_TRUE(database.available()) << "no test server (ctest starts one)";
    // The new role gets LOGIN and CREATEROLE but not superuser, and becomes the scratch database's
    // owner.
    ownerCommand(ownerUri(), "ALTER DATABASE " + database.name() + " OWNER TO " + name);

    auto owner = data::connect({database.uri(), name, password});
    const korvadb::Credentials credentials{"OPERADOR_" + std::to_string(random() % 1000000), kUserPassword,
                                           kRolePassword, 1};
    // Each step must be refused with kInsufficientPrivileges and a message naming a superuser.
    struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"install", [&] { korvadb::create(*owner, credentials); }},
        {"a login", [&] { korvadb::addUser(*owner, credentials.user, kUserPassword, 1); }},
        {"the clock", [&] { korvadb::setClockOffset(*owner, 60); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const engine::Error refused = failureOf(step.run);
        EXPECT_EQ(refused.code(), engine::kInsufficientPrivileges) << refused.what();
        EXPECT_NE(std::string(refused.what()).find("superuser"), std::string::npos) << refused.what();
    }
    // No schema version afterwards shows that none of the steps left part of the plant behind.
    EXPECT_FALSE(korvadb::schemaVersion(*owner).has_value()) << "part of the plant was made";
    owner->close();
}

}  // namespace
}  // namespace korva::server::testing
