/*
 * Checks how a named TDatabase behaves: it connects lazily through its connect function when a
 * query first needs it, runs AfterConnect once, adopts another session by handle, keeps its
 * parameters fixed while connected, and is found by name in any case. Each test builds its
 * database with makeDatabase, so connects_ and seenServerName_ show whether and how it connected.
 * Queries name the database in mixed case, and every spelling must reach the same object.
 */
#include <gtest/gtest.h>

#include "korva/data/error.h"
#include "temp_database.h"

namespace korva::data {
namespace {

class DatabaseTest : public testing::TempDatabase {};

// Opens a query against the database named here, reading the single count row through the "N"
// alias.
int countRows(const std::string& databaseName, const std::string& table) {
    TQuery query(databaseName);
    query.SQL().Add("select count(*) N from " + table);
    query.Open();
    return query.FieldByName("N").AsInteger();
}

// The first query's Open connects once, runs AfterConnect, then runs its own statement. A second
// query reuses the connection without another AfterConnect.
TEST_F(DatabaseTest, AQueryOnAnUnconnectedDatabaseConnectsWithItsParametersThenRunsAfterConnect) {
    auto database = makeDatabase();
    std::vector<std::string> steps;
    // The handler's own query on the database must run inside the connect without connecting
    // again; connects_ staying at 1 shows that.
    database->AfterConnect = [&](TDatabase& sender) {
        EXPECT_EQ(&sender, database.get());
        EXPECT_TRUE(sender.Connected());
        // The set-up runs its own statements on the database it connected.
        TQuery setup("data_base");
        setup.SQL().Add("update CAIXA set OBS = 'ligada' where ID = 1");
        setup.ExecSQL();
        steps.push_back("after connect");
    };
    EXPECT_FALSE(database->Connected());

    TQuery query("DATA_BASE");
    query.SQL().Add("select OBS from CAIXA where ID = 1");
    query.Open();
    EXPECT_EQ(connects_, 1);
    EXPECT_EQ(seenServerName_, file_);
    EXPECT_EQ(steps, std::vector<std::string>{"after connect"});
    // "ligada" is read only if the update in AfterConnect ran before this select.
    EXPECT_EQ(query.FieldByName("OBS").AsString(), "ligada");  // the set-up ran before the query
    EXPECT_TRUE(database->Connected());
    EXPECT_FALSE(database->IsAdopted());

    TQuery second("Data_Base");
    second.SQL().Add("select 1 X from dual");
    second.Open();
    EXPECT_EQ(connects_, 1);  // connected once
    EXPECT_EQ(steps.size(), 1u);
}

// An error thrown in AfterConnect fails the query that caused the connect, but the connection
// stays up. A second Open does not repeat the set-up.
TEST_F(DatabaseTest, AFailingAfterConnectReachesTheQueryAndTheConnectionStaysOpen) {
    auto database = makeDatabase();
    database->AfterConnect = [](TDatabase&) {
        TQuery role("Data_Base");
        role.SQL().Add("BEGIN KORVA.NAO_EXISTE; END;");
        role.ExecSQL();
    };
    TQuery query("Data_Base");
    query.SQL().Add("select 1 X from dual");
    EXPECT_THROW(query.Open(), engine::Error);
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(database->Connected());
    query.Open();  // no second connect, no second set-up
    EXPECT_EQ(connects_, 1);
}

// The connect function throws a login error; the test expects the query's error text to carry
// "ORA-01017".
TEST_F(DatabaseTest, AFailedConnectLeavesTheDatabaseUnconnected) {
    auto database = makeDatabase();
    database->SetConnectFunction([](const TDatabase&) -> std::shared_ptr<DriverConnection> {
        throw engine::Error(engine::kInvalidUsernamePassword, "invalid username/password; logon denied");
    });
    bool setUp = false;
    database->AfterConnect = [&](TDatabase&) { setUp = true; };
    TQuery query("Data_Base");
    query.SQL().Add("select 1 X from dual");
    testing::expectFailureMentioning([&] { query.Open(); }, "ORA-01017");
    // A failed connect must leave the database unconnected and AfterConnect never run.
    EXPECT_FALSE(database->Connected());
    EXPECT_FALSE(setUp);
}

// SetHandle adopts an engine connection that is already open. The database counts as connected and
// adopted, and the connect function and AfterConnect are never called.
TEST_F(DatabaseTest, AdoptingAHandleSharesTheHostSessionWithoutAfterConnect) {
    auto host = engine::Connection::open(file_);
    host->execute("insert into SESSAO values ('*BDE*USER NAME', 'korva', 4)");
    auto database = makeDatabase();
    bool setUp = false;
    database->AfterConnect = [&](TDatabase&) { setUp = true; };

    database->SetHandle(host->handle());
    EXPECT_TRUE(database->Connected());
    EXPECT_TRUE(database->IsAdopted());
    EXPECT_EQ(database->Handle(), host->handle());
    // The count of 4 includes the row the host inserted, so the adopted database reads through the
    // host's session.
    EXPECT_EQ(countRows("data_base", "SESSAO"), 4);  // sees the host's rows
    EXPECT_EQ(connects_, 0);
    EXPECT_FALSE(setUp);
}

// Dropping an adopted handle with SetHandle(0) closes the database's queries but not the engine
// connection. Destroying the database while it is adopted does not close that connection either.
TEST_F(DatabaseTest, DroppingOrFreeingLeavesTheAdoptedConnectionOpen) {
    auto host = engine::Connection::open(file_);
    const uint32_t handle = host->handle();
    {
        auto database = makeDatabase();
        database->SetHandle(handle);
        TQuery query("Data_Base");
        query.SQL().Add("select ID from CAIXA");
        query.Open();

        database->SetHandle(0);
        EXPECT_FALSE(database->Connected());
        EXPECT_EQ(database->Handle(), 0u);
        EXPECT_FALSE(query.Active());  // its queries were closed
        EXPECT_TRUE(engine::ConnectionRegistry::isOpen(handle));

        database->SetHandle(handle);
        query.Open();
    }  // the database is freed while adopted and a query is open
    EXPECT_TRUE(engine::ConnectionRegistry::isOpen(handle));
    EXPECT_TRUE(host->isOpen());
    auto cursor = host->query("select count(*) from CAIXA");
    ASSERT_TRUE(cursor->next());
    // The host connection still answers, and 5 is the row count it reads from CAIXA.
    EXPECT_EQ(cursor->value(0).toDouble(), 5.0);
}

// A closed handle and an unknown one both throw, and Handle() still names the host's connection
// afterwards.
TEST_F(DatabaseTest, AnInvalidHandleIsRefusedAndTheDatabaseKeepsWhatItHad) {
    auto host = engine::Connection::open(file_);
    auto database = makeDatabase();
    database->SetHandle(host->handle());

    auto closed = engine::Connection::open(file_);
    const uint32_t closedHandle = closed->handle();
    closed->close();
    for (uint32_t bad : {closedHandle, 0xFFFFFFF0u}) {
        EXPECT_THROW(database->SetHandle(bad), engine::Error) << bad;
        EXPECT_EQ(database->Handle(), host->handle());
    }
}

// A connection the database opened itself is its own to close. Close ends its queries and removes
// the handle from the registry.
TEST_F(DatabaseTest, ClosingAConnectionOfItsOwnDisconnectsIt) {
    auto database = makeDatabase();
    database->Open();
    const uint32_t own = database->Handle();
    ASSERT_NE(own, 0u);
    EXPECT_TRUE(engine::ConnectionRegistry::isOpen(own));
    TQuery query("Data_Base");
    query.SQL().Add("select ID from CAIXA");
    query.Open();
    database->Close();
    EXPECT_FALSE(query.Active());
    EXPECT_FALSE(engine::ConnectionRegistry::isOpen(own));
}

// While connected, editing Params throws a ClientError whose text names the database, and the
// parameters stay as they were. Once unconnected, SetText replaces them all.
TEST_F(DatabaseTest, ParametersAreReplacedOnlyWhileUnconnected) {
    auto host = engine::Connection::open(file_);
    auto database = makeDatabase();
    database->SetHandle(host->handle());
    const std::string before = database->Params().Text();
    testing::expectFailureMentioning([&] { database->Params().SetText("LANGUAGE=2\r\n"); }, "Data_Base");
    EXPECT_THROW(database->Params().Add("LANGUAGE=2"), ClientError);
    EXPECT_EQ(database->Params().Text(), before);

    database->SetHandle(0);
    database->Params().SetText("SERVER NAME=X\r\nLANGUAGE=2\r\n");
    database->SetHandle(host->handle());
    EXPECT_EQ(database->Params().Values("language"), "2");
}

// Reads the '*BDE*' session rows through the adopted connection in n_value order. It strips the
// five-character "*BDE*" prefix to make NAME=value lines, deletes those rows, and loads the lines
// as the parameters.
TEST_F(DatabaseTest, TheHandoverSequenceReadsAndDeletesThroughTheAdoptedSession) {
    auto host = engine::Connection::open(file_);
    auto database = makeDatabase();
    database->CloseDataSets();
    database->Close();
    database->SetHandle(host->handle());

    TQuery read("data_base");
    read.SQL().Add("select * from SESSAO where name like '*BDE*%' order by n_value");
    read.Open();
    TStrings lines;
    for (; !read.Eof(); read.Next()) {
        std::string name = read.FieldByName("name").AsString();
        name.erase(0, 5);
        lines.Add(name + "=" + read.FieldByName("c_value").AsString());
    }
    read.SQL().SetText("delete SESSAO where name like '*BDE*%'");
    read.ExecSQL();
    // Two rows matched the prefix, and the one row left afterwards is counted below.
    EXPECT_EQ(read.RowsAffected(), 2);

    database->SetHandle(0);
    database->Params().SetText(lines.Text());
    database->SetHandle(host->handle());
    EXPECT_EQ(database->Params().Text(), "SERVER NAME=X\r\nLANGUAGE=2\r\n");
    EXPECT_EQ(countRows("Data_Base", "SESSAO"), 1);
    EXPECT_EQ(connects_, 0);
}

// Names compare without case for FindDatabase, DatabaseByName and the duplicate check. A rename is
// refused once connected, and destroying the database removes it from the lookup.
TEST_F(DatabaseTest, DatabasesAreFoundByNameInAnyCase) {
    auto database = makeDatabase("Data_Base");
    EXPECT_EQ(FindDatabase("data_base"), database.get());
    EXPECT_EQ(&DatabaseByName("DATA_BASE"), database.get());
    EXPECT_EQ(FindDatabase("Data"), nullptr);
    testing::expectFailureMentioning([] { DatabaseByName("Outra"); }, "Outra");
    // A second database with the same name in other case throws during construction, and the
    // message names it.
    testing::expectFailureMentioning([] { TDatabase duplicate("DATA_base"); }, "DATA_base");

    database->SetDatabaseName("Renomeada");
    EXPECT_EQ(FindDatabase("data_base"), nullptr);
    EXPECT_EQ(FindDatabase("renomeada"), database.get());
    database->Open();
    EXPECT_THROW(database->SetDatabaseName("Outra"), ClientError);
    database.reset();
    EXPECT_EQ(FindDatabase("Renomeada"), nullptr);
}

}  // namespace
}  // namespace korva::data
