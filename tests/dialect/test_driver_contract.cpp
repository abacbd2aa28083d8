// What the client relies on from every driver besides the dialect: handles, parameters,
// transaction steps, statements prepared once.
#include "dialect_fixture.h"

namespace korva::dialect::testing {
namespace {

// Runs COUNT(*) over P under the given condition and returns it as a double, so it compares
// directly with the numeric results in the expectations below. When the cursor yields no row at
// all, it returns -1, which keeps "no answer" apart from a count of zero.
double count(data::DriverConnection& connection, const std::string& where) {
    auto cursor = connection.query("SELECT COUNT(*) FROM P WHERE " + where);
    return cursor->next() ? cursor->value(0).toDouble() : -1;
}

TEST_P(DialectTest, TheHandleNamesTheConnectionUntilItIsClosed) {
    auto adopted = data::adoptConnection(db->handle());
    EXPECT_EQ(adopted->handle(), db->handle());
    adopted->execute("INSERT INTO P (ID, NOME) VALUES (4, 'quatro')");
    EXPECT_EQ(count(*db, "ID = 4"), 1);  // one session: what one sees the other sees

    // This second adoption is made while the connection is still open, so the checks after close()
    // show that closing through one holder ends the session for every other holder of the same
    // handle.
    auto other = data::adoptConnection(db->handle());
    // The number is kept before close() so that the later checks use the value the handle had
    // while it was open.
    const uint32_t handle = db->handle();
    db->close();
    EXPECT_FALSE(other->isOpen());
    EXPECT_FALSE(data::isOpenHandle(handle));
    // Adopting a closed handle fails with kInvalidHandle. Using an object adopted earlier only has
    // to fail with some nonzero code.
    EXPECT_EQ(errorCodeOf([&] { data::adoptConnection(handle); }), engine::kInvalidHandle);
    EXPECT_NE(errorCodeOf([&] { other->query("SELECT 1 FROM DUAL"); }), 0);
}

TEST_P(DialectTest, ParametersAreBoundByNameAndTheEmptyTextIsStoredAsNull) {
    // The names in the map are written in a different case from the placeholders, and 5.5 is bound
    // to ID on the next statement. Both still bind and store, and the WHERE clauses below read
    // them back.
    db->execute("INSERT INTO P (ID, NOME) VALUES (:id, :nome)", {{"ID", Value(4)}, {"NOME", Value("")}});
    db->execute("INSERT INTO P (ID, NOME) VALUES (:id, :nome)",
                {{"id", Value(5.5)}, {"Nome", Value("cinco")}});
    EXPECT_EQ(count(*db, "ID = 4 AND NOME IS NULL"), 1);
    EXPECT_EQ(one("SELECT NOME FROM P WHERE ID = :id", {{"ID", Value(5.5)}}), Value("cinco"));
    // One name, one value, wherever it appears.
    EXPECT_TRUE(
        sameValue(Value(2), one("SELECT COUNT(*) FROM P WHERE ID = :n OR ID + 1 = :n", {{"N", Value(2)}})));
    std::string message;
    // The placeholder is written in lower case, but the message has to name it in upper case.
    EXPECT_EQ(errorCodeOf([&] { db->query("SELECT NOME FROM P WHERE ID = :falta"); }, &message),
              engine::kMissingParameter);
    EXPECT_NE(message.find("FALTA"), std::string::npos) << message;
}

TEST_P(DialectTest, TransactionStepsKeepOrDropTheWork) {
    struct Case {
        const char* name;
        bool begin;
        void (data::DriverConnection::*end)();
        // Kept as a double because count() returns a double.
        double seenAfterEnd;
    } cases[] = {
        {"each statement commits by itself", false, nullptr, 1},
        {"commit keeps the work", true, &data::DriverConnection::commit, 1},
        {"rollback drops it", true, &data::DriverConnection::rollback, 0},
        {"a ROLLBACK statement drops it", true, nullptr, 0},
    };
    // Each case takes the next id (101, 102, and so on), so no case counts a row that an earlier
    // case left behind.
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string row = "ID = " + std::to_string(++id);
        if (c.begin)
            db->begin();
        db->execute("INSERT INTO P (ID, NOME) VALUES (:id, 'x')", {{"ID", Value(id)}});
        // Inside the open transaction the row must already be visible to the same connection,
        // before any end step runs.
        EXPECT_EQ(count(*db, row), 1);
        if (c.end) {
            ((*db).*c.end)();
        } else if (c.begin) {
            // Only the fourth case gets here: a transaction was begun, no member is given, and
            // plain SQL ends the transaction instead.
            db->execute("ROLLBACK");
        }
        EXPECT_EQ(count(*db, row), c.seenAfterEnd);
    }
}

TEST_P(DialectTest, AFailingBlockLeavesNothingOfItsWork) {
    EXPECT_NE(errorCodeOf([&] {
                  db->execute(
                      "BEGIN INSERT INTO P (ID, NOME) VALUES (9, 'nove'); "
                      "INSERT INTO NAO_EXISTE (ID) VALUES (1); END;");
              }),
              0);
    // The second statement of the block names a table that does not exist, so the block fails and
    // the first INSERT must be undone with it.
    EXPECT_EQ(count(*db, "ID = 9"), 0);
    // The affected rows are summed over the block: 1 inserted plus 1 updated gives 2.
    EXPECT_EQ(db->execute("BEGIN INSERT INTO P (ID, NOME) VALUES (9, 'nove'); "
                          "UPDATE P SET NOME = 'x' WHERE ID = 9; END;"),
              2);
    EXPECT_EQ(one("SELECT NOME FROM P WHERE ID = 9"), Value("x"));
}

// 100,000 rows stored in the order of their ids.
void fillLarge(data::DriverConnection& connection) {
    // D holds the ten digits 0 to 9.
    connection.execute("CREATE TABLE D (N NUMBER)");
    for (int n = 0; n < 10; ++n)
        connection.execute("INSERT INTO D (N) VALUES (:n)", {{"N", Value(n)}});
    connection.execute("CREATE TABLE GRANDE (ID NUMBER)");
    // The five-way cross join of D gives 10^5 digit combinations. Each one builds a number from 0
    // to 99999, and the +1 makes it 1 to 100000, each exactly once. For example, all zeros give 1
    // and all nines give 100000. ORDER BY 1 stores the rows in id order.
    connection.execute(
        "INSERT INTO GRANDE (ID) SELECT A.N * 10000 + B.N * 1000 + C.N * 100 + E.N * 10 + F.N + 1 "
        "FROM D A, D B, D C, D E, D F ORDER BY 1");
}

// The last row's division by zero: a driver that read the whole result before the first row
// would fail at once.
TEST_P(DialectTest, ACursorReadsRowsAsTheyAreAskedFor) {
    fillLarge(*db);
    // Rows in the order they were stored, so that no sort needs them all first.
    const char* lastRowFails = "SELECT ID, 1 / (100000 - ID) R FROM GRANDE";
    {
        auto cursor = db->query(lastRowFails);
        // The first ten rows come back as ids 1 to 10, the stored order.
        for (int id = 1; id <= 10; ++id) {
            ASSERT_TRUE(cursor->next());
            EXPECT_TRUE(sameValue(Value(id), cursor->value(0)));
        }
    }  // closed before its end: the rest is never read
    // COUNT(*) divides by nothing, and the cursor that was left early has done no harm.
    EXPECT_TRUE(sameValue(Value(100000), one("SELECT COUNT(*) FROM GRANDE")));

    auto failing = db->query(lastRowFails);
    int read = 0;
    EXPECT_EQ(errorCodeOf([&] {
                  while (failing->next())
                      ++read;
              }),
              engine::kDivisorIsZero);
    // This allows the driver to read rows ahead in batches, as long as the failure comes near the
    // end and not before the first row.
    EXPECT_GE(read, 99000) << "the rows before the failing one are read";
    // After the failed read, the connection still answers queries.
    EXPECT_TRUE(sameValue(Value(1), one("SELECT COUNT(*) FROM GRANDE WHERE ID = 1")));
}

TEST_P(DialectTest, OtherStatementsRunWhileACursorIsOpen) {
    fillLarge(*db);
    auto cursor = db->query("SELECT ID FROM GRANDE WHERE ID <= 20000 ORDER BY ID");
    double sum = 0;
    // At most five rows are read, ids 1 to 5, adding 15 to sum.
    for (int i = 0; i < 5 && cursor->next(); ++i)
        sum += cursor->value(0).toDouble();
    // Only ids 1 to 10 remain in the table, yet the cursor opened earlier must still deliver all
    // of ids 1 to 20000.
    db->execute("DELETE FROM GRANDE WHERE ID > 10");
    EXPECT_TRUE(sameValue(Value(10), one("SELECT COUNT(*) FROM GRANDE")));
    // Starts at 5 because five rows were already read before the DELETE.
    int rows = 5;
    while (cursor->next()) {
        sum += cursor->value(0).toDouble();
        ++rows;
    }
    EXPECT_EQ(rows, 20000) << "the open cursor keeps the rows of its own moment";
    // The sum of 1 to 20000 is 20000 * 20001 / 2 = 200010000.
    EXPECT_DOUBLE_EQ(sum, 20000.0 * 20001.0 / 2);
}

TEST_P(DialectTest, TheServerPreparesAStatementOncePerConnection) {
    if (!onServer())
        GTEST_SKIP() << "the embedded engine keeps its own statement cache (tests/engine)";
    // The pattern is cut in two so that this statement does not match itself.
    const char* prepared =
        "SELECT COUNT(*) FROM PG_PREPARED_STATEMENTS WHERE STATEMENT LIKE '%\"pb' || 'i\" WHERE%'";
    for (int id : {10, 11, 12, 10}) {
        EXPECT_EQ(rows("SELECT QTD FROM PBI WHERE ID = :id", {{"ID", Value(id)}}).size(), 1u);
    }
    EXPECT_TRUE(sameValue(Value(1), one(prepared)));
    // Another connection prepares its own.
    auto second = data::connect({serverUri(), "", ""});
    auto cursor = second->query(prepared);
    ASSERT_TRUE(cursor->next());
    // The new connection has prepared nothing yet, so it sees no such statement.
    EXPECT_TRUE(sameValue(Value(0), cursor->value(0)));
}

}  // namespace
}  // namespace korva::dialect::testing
