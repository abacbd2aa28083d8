// The driver table and the handle registry, with the embedded driver as it is linked in.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "korva/data/driver.h"
#include "korva/korvadb/embedded_driver.h"
#include "korva/korvadb/korvadb.h"
#include "temp_database.h"

namespace korva::data {
namespace {

class DriverTest : public testing::TempDatabase {
protected:
    std::shared_ptr<DriverConnection> open() {
        return korvadb::driverConnection(engine::Connection::open(file_));
    }
    static double count(DriverConnection& connection, const std::string& where) {
        auto cursor = connection.query("select count(*) from CAIXA where " + where);
        return cursor->next() ? cursor->value(0).toDouble() : -1;
    }
};

TEST_F(DriverTest, TheServerNameChoosesTheDriver) {
    korvadb::Credentials credentials{"OPERADOR", "senha-de-teste", "PAPEL0TESTE", 1};
    const std::string plant = (folder_ / "planta.db").string();
    korvadb::create(plant, credentials)->close();

    auto connection = connect({plant, "OPERADOR", "senha-de-teste"});
    EXPECT_EQ(connection->driverName(), korvadb::kEmbeddedDriverName);
    EXPECT_TRUE(connection->isOpen());
    EXPECT_TRUE(isOpenHandle(connection->handle()));

    struct Refused {
        LoginRequest request;
        const char* mentions;
    } refused[] = {
        {{"", "OPERADOR", "x"}, "No database server or file"},
        {{"unknown://host/db", "OPERADOR", "x"}, "No database driver for 'unknown://host/db'"},
        {{plant, "OPERADOR", "errada"}, "ORA-01017"},
    };
    for (const auto& c : refused) {
        testing::expectFailureMentioning([&] { connect(c.request); }, c.mentions);
    }
}

TEST_F(DriverTest, AHandleNamesTheSameSessionUntilItIsClosed) {
    auto host = engine::Connection::open(file_);
    host->execute("insert into CAIXA (ID) values (6)");

    auto adopted = adoptConnection(host->handle());
    EXPECT_EQ(adopted->handle(), host->handle());
    EXPECT_EQ(count(*adopted, "ID = 6"), 1);

    adopted->close();  // closing through the client ends the engine's session too
    EXPECT_FALSE(host->isOpen());
    EXPECT_FALSE(isOpenHandle(host->handle()));
    for (const uint32_t bad : {host->handle(), 0u}) {
        testing::expectFailureMentioning([&] { adoptConnection(bad); }, "ORA-03113");
    }
}

TEST_F(DriverTest, TransactionStepsKeepOrDropTheWork) {
    auto writer = open();
    auto reader = open();
    struct Case {
        const char* name;
        bool begin;
        void (DriverConnection::*end)();
        double seenBeforeEnd;
        double seenAfterEnd;
    } cases[] = {
        {"each statement commits by itself", false, nullptr, 1, 1},
        {"commit keeps the work", true, &DriverConnection::commit, 0, 1},
        {"rollback drops it", true, &DriverConnection::rollback, 0, 0},
    };
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string row = "ID = " + std::to_string(++id);
        if (c.begin) {
            writer->begin();
        }
        writer->execute("insert into CAIXA (ID, NUMERO_CAIXA) values (:id, 'x')",
                        {{"id", engine::Value(id)}});
        EXPECT_EQ(count(*writer, row), 1);
        EXPECT_EQ(count(*reader, row), c.seenBeforeEnd);
        if (c.end) {
            ((*writer).*c.end)();
        }
        EXPECT_EQ(count(*reader, row), c.seenAfterEnd);
    }
}

TEST_F(DriverTest, ATransactionThatReadsBeforeItWritesWaitsForNoOneAndLosesNothing) {
    // Two recording terminals: the first opens a transaction and reads; the second commits a
    // write meanwhile; the first then writes. Both writes must land: the second waits for the
    // first's transaction instead of turning the first's write into a "resource busy" failure.
    auto first = open();
    auto second = open();
    first->begin();
    EXPECT_EQ(count(*first, "ID = 300"), 0);
    std::thread other([&] {
        second->execute("insert into CAIXA (ID, NUMERO_CAIXA) values (301, 'b')");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the other write has had its chance
    EXPECT_NO_THROW(first->execute("insert into CAIXA (ID, NUMERO_CAIXA) values (300, 'a')"));
    first->commit();
    other.join();
    EXPECT_EQ(count(*second, "ID IN (300, 301)"), 2);
}

}  // namespace
}  // namespace korva::data
