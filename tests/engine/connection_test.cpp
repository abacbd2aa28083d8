// Connections: opening files, the registry of handles, parameters, cursors, caches, access
// checks, failures as server errors, several processes on one file.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

#include "engine_test_support.h"
#include "korva/engine/routines.h"

#if defined(__SANITIZE_ADDRESS__)
// Set when either GCC's predefined macro or Clang's __has_feature reports the address sanitizer.
// It turns on the shadow lookup and the no_sanitize attribute further down.
#define KORVA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(KORVA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace korva::engine::test {
namespace {

// Reads the cursor to its end, one vector per row holding every column in order.
std::vector<std::vector<Value>> rowsOf(Cursor& cursor) {
    std::vector<std::vector<Value>> rows;
    while (cursor.next()) {
        std::vector<Value> row;
        for (std::size_t i = 0; i < cursor.columns().size(); ++i) {
            row.push_back(cursor.value(i));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Returns the first column of the first row, or a default Value when the query gives no row.
Value scalar(Connection& c, std::string_view sql, const Params& params = {}) {
    auto cursor = c.query(sql, params);
    if (!cursor->next()) {
        return {};
    }
    return cursor->value(0);
}

TEST_F(EngineTest, OpenPutsTheFileInWalModeWithCaseSensitiveLikeAndNoForeignKeys) {
    EXPECT_EQ(rawScalar(*db, "PRAGMA journal_mode").toText(), "wal");
    // 'abc' LIKE 'ABC' gives 0, while the pattern 'a%' still matches, so LIKE compares
    // case-sensitively.
    EXPECT_EQ(rawScalar(*db, "SELECT 'abc' LIKE 'ABC'").toDouble(), 0);
    EXPECT_EQ(rawScalar(*db, "SELECT 'abc' LIKE 'a%'").toDouble(), 1);
    EXPECT_EQ(rawScalar(*db, "PRAGMA foreign_keys").toDouble(), 0);
    EXPECT_TRUE(db->isOpen());
    EXPECT_EQ(db->path(), folder.file("test.db"));
}

TEST(OpenTest, FilesThatCannotServeAreRefusedNamingTheFile) {
    TempFolder folder;
    const std::string notADatabase = folder.file("notes.txt");
    {
        std::ofstream out(notADatabase, std::ios::binary);
        // 4096 bytes of 'x': a file that exists and can be read but is not a database.
        out << std::string(4096, 'x');
    }
    // With create set to false, a missing file has to fail instead of being made.
    OpenOptions noCreate;
    noCreate.create = false;
    const struct {
        std::string path;
        OpenOptions options;
    } cases[] = {
        {folder.file("missing.db"), noCreate},
        {notADatabase, OpenOptions{}},
        {folder.file("no-such-folder/x.db"), OpenOptions{}},
    };
    for (const auto& c : cases) {
        std::string message;
        // Each of the three ways to fail must give kIo and a message that contains the path.
        EXPECT_EQ(errorCodeOf([&] { Connection::open(c.path, c.options); }, &message), kIo) << c.path;
        EXPECT_NE(message.find(c.path), std::string::npos) << message;
    }
    // The refused open must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing.db")));
}

TEST_F(EngineTest, HandlesNameOpenConnectionsOnly) {
    auto second = Connection::open(folder.file("test.db"));
    EXPECT_NE(db->handle(), 0u);
    EXPECT_NE(second->handle(), 0u);
    EXPECT_NE(db->handle(), second->handle());
    // adopt() returns the same object, compared as a pointer, rather than a second connection.
    EXPECT_EQ(ConnectionRegistry::adopt(db->handle()), db);
    EXPECT_EQ(ConnectionRegistry::adopt(second->handle()), second);
    EXPECT_TRUE(ConnectionRegistry::isOpen(second->handle()));

    const uint32_t closed = second->handle();
    second->close();
    // The second close() must do nothing and must not throw.
    second->close();  // idempotent
    EXPECT_FALSE(second->isOpen());
    EXPECT_FALSE(ConnectionRegistry::isOpen(closed));
    // The bad handles are one just closed, zero, an open handle plus 7919, and the largest 32-bit
    // value. All must fail the same way, naming the number in decimal.
    for (const uint32_t bad : {closed, 0u, db->handle() + 7919u, 0xFFFFFFFFu}) {
        std::string message;
        EXPECT_EQ(errorCodeOf([&] { ConnectionRegistry::adopt(bad); }, &message), kInvalidHandle) << bad;
        EXPECT_NE(message.find("handle " + std::to_string(bad) + " names no open connection"),
                  std::string::npos)
            << message;
    }
    // A closed object fails with kNotConnected, not with the registry's kInvalidHandle.
    EXPECT_EQ(errorCodeOf([&] { second->query("SELECT 1 FROM DUAL"); }), kNotConnected);
    EXPECT_EQ(errorCodeOf([&] { second->execute("COMMIT"); }), kNotConnected);
}

TEST_F(EngineTest, AnAdoptedHandleSharesTheSessionAndItsUncommittedRows) {
    db->execute("CREATE TABLE T (ID NUMBER)");
    // The transaction is opened outside the engine, so that only the adopted handle's ROLLBACK and
    // COMMIT below end it.
    rawExec(*db, "BEGIN");
    db->execute("INSERT INTO T (ID) VALUES (1)");
    auto adopted = ConnectionRegistry::adopt(db->handle());
    EXPECT_EQ(scalar(*adopted, "SELECT COUNT(*) FROM T").toDouble(), 1);
    auto other = Connection::open(folder.file("test.db"));
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM T").toDouble(), 0);  // not committed yet
    // A ROLLBACK sent through the adopted object ends the transaction begun on db.
    adopted->execute("ROLLBACK");
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM T").toDouble(), 0);

    rawExec(*db, "BEGIN");
    db->execute("INSERT INTO T (ID) VALUES (2)");
    adopted->execute("COMMIT");
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM T").toDouble(), 1);
    EXPECT_NO_THROW(db->execute("COMMIT"));  // nothing open: nothing to do
    other->close();
}

TEST_F(EngineTest, ParametersBindByNameOnceForEveryUse) {
    db->execute("CREATE TABLE T (ID NUMBER, NAME VARCHAR2(20), WHEN_DONE DATE)");
    // afternoon has a fractional day part, while midnight is a whole number of days.
    const double afternoon = daysFromCivil(2024, 3, 9, 15, 4, 5);
    const double midnight = daysFromCivil(2024, 3, 10);
    db->execute("INSERT INTO T (ID, NAME, WHEN_DONE) VALUES (:id, :name, :d)",
                {{"ID", Value(1)}, {"name", Value("um")}, {"D", Value(Date{afternoon})}});
    db->execute("INSERT INTO T (ID, NAME, WHEN_DONE) VALUES (:id, :name, :d)",
                {{"ID", Value(2)}, {"name", Value("")}, {"D", Value(Date{midnight})}});
    // The empty text bound to name is stored as SQL NULL.
    EXPECT_EQ(rawScalar(*db, "SELECT typeof(NAME) FROM T WHERE ID = 2").toText(), "null");
    // Dates are stored as a real number of days.
    EXPECT_EQ(rawScalar(*db, "SELECT typeof(WHEN_DONE) FROM T WHERE ID = 1").toText(), "real");

    // :x appears twice and is bound once, so the clause reads ID = 1 OR ID = 2 and matches both
    // rows.
    auto cursor = db->query("SELECT ID, NAME, WHEN_DONE FROM T WHERE ID = :x OR ID = :x + 1 ORDER BY ID",
                            {{"X", Value(1)}});
    const auto rows = rowsOf(*cursor);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], Value(Date{afternoon}));
    EXPECT_EQ(rows[1][2], Value(Date{midnight}));  // stored as a whole number, still a date
    EXPECT_TRUE(rows[1][1].isNull());
    // The column type comes from the declared DATE, not from the stored value.
    EXPECT_EQ(cursor->columns()[2].type, SqlType::Date);

    std::string message;
    EXPECT_EQ(errorCodeOf([&] { db->query("SELECT ID FROM T WHERE ID = :missing_one"); }, &message),
              kMissingParameter);
    // The missing name is reported upper-cased.
    EXPECT_NE(message.find("not all variables bound: MISSING_ONE"), std::string::npos) << message;
}

TEST_F(EngineTest, ABusyStatementIsNotSharedWithASecondCursor) {
    db->execute("CREATE TABLE T (ID NUMBER)");
    for (int i = 1; i <= 3; ++i) {
        db->execute("INSERT INTO T (ID) VALUES (:id)", {{"ID", Value(i)}});
    }
    const std::string_view sql = "SELECT ID FROM T ORDER BY ID";
    auto first = db->query(sql);
    ASSERT_TRUE(first->next());
    EXPECT_EQ(first->value(0).toDouble(), 1);
    {
        // The same SQL while the first cursor is still in the middle of its rows: the second
        // cursor gets a statement of its own and reads all 3 rows.
        auto second = db->query(sql);
        EXPECT_EQ(rowsOf(*second).size(), 3u);
    }
    auto third = db->query(sql);  // reuses the statement the second cursor gave back
    ASSERT_TRUE(third->next());
    // The first cursor goes on at row 2, untouched by the cursors opened after it.
    ASSERT_TRUE(first->next());
    EXPECT_EQ(first->value(0).toDouble(), 2);
    EXPECT_EQ(third->value(0).toDouble(), 1);
    ASSERT_TRUE(first->next());
    EXPECT_EQ(first->value(0).toDouble(), 3);
    EXPECT_FALSE(first->next());
    // next() after the end keeps returning false.
    EXPECT_FALSE(first->next());
    // Reading a value once the cursor has passed its end fails with this code.
    EXPECT_EQ(errorCodeOf([&] { first->value(0); }), 1002);
}

TEST_F(EngineTest, SchemaChangesReachTheCachedTranslations) {
    db->execute("CREATE TABLE T (ID NUMBER)");
    db->execute("INSERT INTO T (ID) VALUES (1)");
    EXPECT_EQ(db->query("SELECT * FROM T")->columns().size(), 1u);
    db->execute("DROP TABLE T");
    // Dropping and recreating the table through the engine updates the cached column list without
    // any further call.
    db->execute("CREATE TABLE T (ID NUMBER, NOTE VARCHAR2(10))");
    auto cursor = db->query("SELECT * FROM T");
    ASSERT_EQ(cursor->columns().size(), 2u);
    EXPECT_EQ(cursor->columns()[1].name, "NOTE");

    // A change made behind the engine is seen after clearCaches().
    rawExec(*db, "ALTER TABLE T ADD COLUMN EXTRA NUMBER");
    db->clearCaches();
    EXPECT_EQ(db->query("SELECT * FROM T")->columns().size(), 3u);
}

TEST_F(EngineTest, TheCatalogSeesViewsAndSurvivesABrokenOne) {
    db->execute("CREATE TABLE T (ID NUMBER, QUANDO DATE)");
    db->execute("CREATE TABLE GONE (ID NUMBER)");
    rawExec(*db, "CREATE VIEW V_T AS SELECT ID, QUANDO FROM T");
    // V_GONE is left pointing at a dropped table.
    rawExec(*db, "CREATE VIEW V_GONE AS SELECT ID FROM GONE");
    rawExec(*db, "DROP TABLE GONE");
    db->execute("INSERT INTO T (ID, QUANDO) VALUES (1, TO_DATE('2024-03-01', 'YYYY-MM-DD'))");
    // V_T still answers while a broken view sits in the same schema, and it reports Date because
    // of the declared type of T.
    auto cursor = db->query("SELECT * FROM V_T");
    ASSERT_EQ(cursor->columns().size(), 2u);
    EXPECT_EQ(cursor->columns()[1].type, SqlType::Date);
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->value(1), Value(Date{daysFromCivil(2024, 3, 1)}));
    // The broken view fails, either at query() or at the first next().
    EXPECT_NE(errorCodeOf([&] { db->query("SELECT * FROM V_GONE")->next(); }), 0);
}

TEST_F(EngineTest, TranslateGivesTheSqliteTextWithoutRunningIt) {
    db->execute("CREATE TABLE T (ID NUMBER, NOME VARCHAR2(10))");
    const std::string text = db->translate("INSERT INTO T (ID, NOME) VALUES (:id, 'a' || :id)");
    // Both uses of :id become the numbered parameter ?1.
    EXPECT_NE(text.find("?1"), std::string::npos) << text;
    // translate() did not run the INSERT.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM T").toDouble(), 0);
    sqlite3_stmt* stmt = nullptr;
    // The translated text must prepare as-is on the underlying SQLite handle.
    EXPECT_EQ(sqlite3_prepare_v2(db->raw(), text.c_str(), -1, &stmt, nullptr), SQLITE_OK) << text;
    sqlite3_finalize(stmt);
}

TEST_F(EngineTest, ACursorOutlivingItsConnectionFailsCleanly) {
    db->execute("CREATE TABLE T (ID NUMBER)");
    db->execute("INSERT INTO T (ID) VALUES (1)");
    db->execute("INSERT INTO T (ID) VALUES (2)");
    auto cursor = db->query("SELECT ID FROM T");
    ASSERT_TRUE(cursor->next());
    db->close();
    EXPECT_EQ(errorCodeOf([&] { cursor->next(); }), kNotConnected);
    // The cursor is dropped before the file is reopened.
    cursor.reset();
    db = Connection::open(folder.file("test.db"));  // the file was left whole
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM T").toDouble(), 2);
}

TEST_F(EngineTest, SqliteFailuresBecomeServerErrors) {
    rawExec(
        *db,
        "CREATE TABLE T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20) NOT NULL, QTY NUMBER CHECK (QTY >= 0))");
    db->execute("INSERT INTO T (ID, NAME, QTY) VALUES (1, 'a', 1)");
    const struct {
        const char* sql;
        int code;
        const char* named;
    } cases[] = {
        {"SELECT * FROM NO_SUCH_TABLE", kTableNotFound, "NO_SUCH_TABLE"},
        {"SELECT NO_SUCH_COLUMN FROM T", kInvalidIdentifier, "NO_SUCH_COLUMN"},
        {"INSERT INTO T (ID, NAME, QTY) VALUES (1, 'b', 1)", kUniqueConstraint, "unique constraint"},
        {"INSERT INTO T (ID, NAME, QTY) VALUES (2, NULL, 1)", kNullConstraint, "NAME"},
        {"INSERT INTO T (ID, NAME, QTY) VALUES (3, '', 1)", kNullConstraint, "NAME"},
        {"INSERT INTO T (ID, NAME, QTY) VALUES (4, 'd', -1)", kIntegrityConstraint, "integrity constraint"},
    };
    for (const auto& c : cases) {
        std::string message;
        const int code = errorCodeOf(
            [&] {
                // A SELECT may fail only when its first row is fetched, so it is run through
                // query() and next(). Every other statement goes through execute().
                if (std::string_view(c.sql).substr(0, 6) == "SELECT") {
                    db->query(c.sql)->next();
                } else {
                    db->execute(c.sql);
                }
            },
            &message);
        EXPECT_EQ(code, c.code) << c.sql << ": " << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM T").toDouble(), 1);  // nothing half done
}

TEST_F(EngineTest, AWriterBlockedByAnotherConnectionGetsResourceBusy) {
    db->execute("CREATE TABLE T (ID NUMBER)");
    OpenOptions impatient;
    // 50 ms keeps the wait for the write lock short.
    impatient.busyTimeoutMs = 50;
    auto other = Connection::open(folder.file("test.db"), impatient);
    // BEGIN IMMEDIATE takes the write lock at once, so the other connection's INSERT cannot get
    // it.
    rawExec(*db, "BEGIN IMMEDIATE");
    db->execute("INSERT INTO T (ID) VALUES (1)");
    std::string message;
    EXPECT_EQ(errorCodeOf([&] { other->execute("INSERT INTO T (ID) VALUES (2)"); }, &message), kBusy);
    EXPECT_NE(message.find("test.db"), std::string::npos) << message;
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM T").toDouble(), 0);  // readers still read
    db->execute("COMMIT");
    // Once db has committed, the other connection's INSERT goes through and reports one row.
    EXPECT_EQ(other->execute("INSERT INTO T (ID) VALUES (2)"), 1);
    other->close();
}

// The policy notes every (table, access) pair it is asked about in asked. It refuses SECRET as not
// found unless the session has the READER role, refuses deletes from SECRET even with the role,
// and lets everything else through.
class AccessPolicyTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->execute("CREATE TABLE SECRET (ID NUMBER)");
        db->execute("CREATE TABLE OPEN_TABLE (ID NUMBER)");
        db->execute("INSERT INTO SECRET (ID) VALUES (1)");
        db->setAccessPolicy([this](const Session& s, const std::string& table, Access access) {
            asked.emplace_back(table, access);
            if (table == "SECRET" && s.enabledRoles.count("READER") == 0) {
                return std::optional<Error>(Error(kTableNotFound, "table or view does not exist: " + table));
            }
            if (table == "SECRET" && access == Access::Delete) {
                return std::optional<Error>(Error(kInsufficientPrivileges, "insufficient privileges"));
            }
            return std::optional<Error>();
        });
    }
    std::vector<std::pair<std::string, Access>> asked;
};

TEST_F(AccessPolicyTest, RefusalsFailTheStatementWithThePolicysError) {
    std::string message;
    EXPECT_EQ(errorCodeOf([&] { db->query("SELECT ID FROM SECRET")->next(); }, &message), kTableNotFound);
    // The engine prefixes the policy's text with the error code, and the whole message must match
    // exactly.
    EXPECT_EQ(message, "ORA-00942: table or view does not exist: SECRET");
    EXPECT_EQ(errorCodeOf([&] { db->execute("INSERT INTO SECRET (ID) VALUES (2)"); }), kTableNotFound);
    EXPECT_EQ(db->execute("INSERT INTO OPEN_TABLE (ID) VALUES (2)"), 1);
    EXPECT_NE(
        std::find(asked.begin(), asked.end(), std::make_pair(std::string("OPEN_TABLE"), Access::Insert)),
        asked.end());
}

// Without READER, a direct read of SECRET would be refused. Here the view is checked under its own
// name, and SECRET is never asked about.
TEST_F(AccessPolicyTest, AViewIsCheckedInsteadOfTheTablesBehindIt) {
    rawExec(*db, "CREATE VIEW SECRET_COUNT AS SELECT COUNT(*) AS N FROM SECRET");
    asked.clear();
    EXPECT_EQ(scalar(*db, "SELECT N FROM SECRET_COUNT").toDouble(), 1);
    EXPECT_NE(
        std::find(asked.begin(), asked.end(), std::make_pair(std::string("SECRET_COUNT"), Access::Read)),
        asked.end());
    EXPECT_EQ(std::find(asked.begin(), asked.end(), std::make_pair(std::string("SECRET"), Access::Read)),
              asked.end());
}

// Whether [first, first + size) is the address sanitizer's own record of the memory (its shadow):
// that holds no program data and is mostly reserved, not backed, so it is not read.
bool isSanitizerShadow(unsigned long first, unsigned long size) {
#if defined(KORVA_ADDRESS_SANITIZER)
    std::size_t scale = 0;
    std::size_t offset = 0;
    // The sanitizer reports where its shadow starts (offset) and how many bytes of memory each
    // shadow byte covers, as a power of two (scale).
    __asan_get_shadow_mapping(&scale, &offset);
    // ~0UL >> 17 is 2^47 - 1 for a 64-bit unsigned long. With a scale of 3 the shadow spans (2^47
    // - 1 >> 3) + 1 = 2^44 bytes from offset.
    const unsigned long shadowEnd = offset + ((~0UL >> 17) >> scale) + 1;  // of a 47-bit user space
    return first >= offset && first + size <= shadowEnd;
#else
    (void)first;
    (void)size;
    // Without the sanitizer no range is shadow, so every mapping is searched.
    return false;
#endif
}

// Looks for `text` byte by byte in raw memory. Freed blocks and the sanitizer's red zones are
// read on purpose: that is where a forgotten copy would be, so the sanitizer does not check it.
#if defined(KORVA_ADDRESS_SANITIZER)
__attribute__((no_sanitize("address")))
#endif
bool rangeHolds(const char* first, std::size_t size, std::string_view text) {
    // An empty text, or a range shorter than the text, never matches.
    if (text.empty() || size < text.size()) {
        return false;
    }
    // Tries every start offset. The loop bound keeps first[at + same] inside the range.
    for (std::size_t at = 0; at + text.size() <= size; ++at) {
        std::size_t same = 0;
        while (same < text.size() && first[at + same] == text[same]) {
            ++same;
        }
        if (same == text.size()) {
            return true;
        }
    }
    return false;
}

// Whether the process's heap and anonymous memory hold the text anywhere, freed memory included.
bool heapHolds(std::string_view text) {
    // Each line reads "begin-end perms offset device inode [path]". Anonymous mappings have no
    // path.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long begin = 0;
        unsigned long end = 0;
        char perms[5] = {};
        char path[256] = {};
        // The result is 4 when a path is present, and 3 for an anonymous mapping. For example,
        // "7f00-7f10 rw-p 00000000 00:00 0" gives 3.
        const int read = std::sscanf(line.c_str(), "%lx-%lx %4s %*s %*s %*s %255s", &begin, &end, perms, path);
        // Mappings with no path count as anonymous, and so does the heap. File mappings and named
        // regions such as the stack do not.
        const bool anonymous = read < 4 || std::string_view(path) == "[heap]";
        // Skips lines that did not parse, mappings that are not both readable and writable, named
        // mappings, and the sanitizer's shadow.
        if (read < 3 || perms[0] != 'r' || perms[1] != 'w' || !anonymous ||
            isSanitizerShadow(begin, end - begin)) {
            continue;
        }
        if (rangeHolds(reinterpret_cast<const char*>(begin), end - begin, text)) {
            return true;
        }
    }
    return false;
}

TEST_F(AccessPolicyTest, SetRoleLeavesNoCopyOfThePasswordInMemory) {
    // Made on the stack from pieces, so that only the statement puts it on the heap.
    char password[13] = {'Q', 'w', '7', 'z', 'K', 'p', '2', 'x', 'V', 'm', '9', 'j', 0};
    // An upper-cased copy is kept too, so that a copy the engine upper-cased would also be found.
    char upper[13];
    for (int i = 0; i < 13; ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(password[i])));
    }
    // Accepts any role and password, so the SET ROLE statements below succeed.
    db->setRoleVerifier([](Connection&, const std::string&, const std::string&) {});
    {
        std::string statement;
        // The text is 31 + 12 + 1 = 44 bytes, so reserving 64 means the appends never reallocate
        // or leave partial copies in freed blocks.
        statement.reserve(64);
        statement += "SET ROLE READER IDENTIFIED BY \"";
        statement += password;
        statement += '"';
        db->execute(statement);
        std::string reused = statement;
        db->execute(reused);  // a second run of the same text: no cache hit keeps it either
        // Clears the test's own two buffers, so that any copy still found afterwards can only come
        // from the engine.
        explicit_bzero(statement.data(), statement.size());
        explicit_bzero(reused.data(), reused.size());
    }
    EXPECT_EQ(db->session().enabledRoles.count("READER"), 1u);
    // Later statements go on as usual.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM SECRET").toDouble(), 1);
    // Length 12 leaves out the terminating zero.
    EXPECT_FALSE(heapHolds(std::string_view(password, 12)));
    EXPECT_FALSE(heapHolds(std::string_view(upper, 12)));
}

TEST_F(AccessPolicyTest, SetRoleNeedsTheVerifierAndReauthorisesStatements) {
    const std::string_view sql = "SELECT COUNT(*) FROM SECRET";
    EXPECT_EQ(errorCodeOf([&] { db->query(sql); }), kTableNotFound);
    // With no verifier set, SET ROLE is refused and no role is enabled.
    EXPECT_EQ(errorCodeOf([&] { db->execute("SET ROLE READER IDENTIFIED BY s3cret"); }), kRoleNotGranted);
    EXPECT_TRUE(db->session().enabledRoles.empty());

    db->setRoleVerifier([](Connection&, const std::string& role, const std::string& password) {
        if (role != "READER" || password != "s3cret") {
            throw Error(kRoleNotGranted, "role '" + role + "' not granted or does not exist");
        }
    });
    // A wrong password must leave the session without the role.
    EXPECT_EQ(errorCodeOf([&] { db->execute("SET ROLE READER IDENTIFIED BY wrong"); }), kRoleNotGranted);
    EXPECT_TRUE(db->session().enabledRoles.empty());
    db->execute("SET ROLE READER IDENTIFIED BY s3cret");
    EXPECT_EQ(db->session().enabledRoles.count("READER"), 1u);
    EXPECT_EQ(scalar(*db, sql).toDouble(), 1);
    EXPECT_EQ(errorCodeOf([&] { db->execute("DELETE FROM SECRET"); }), kInsufficientPrivileges);

    // A role dropped from the session takes its rights along, also from prepared statements.
    db->session().enabledRoles.clear();
    EXPECT_EQ(errorCodeOf([&] { db->query(sql); }), kTableNotFound);
    db->session().enabledRoles.insert("READER");
    EXPECT_EQ(scalar(*db, sql).toDouble(), 1);

    // Dropping the policy lifts every check.
    db->session().enabledRoles.clear();
    db->setAccessPolicy(nullptr);
    // With the policy removed, DELETE on SECRET removes its one row.
    EXPECT_EQ(db->execute("DELETE FROM SECRET"), 1);
}

TEST(MultiProcessTest, AReaderNeverFailsWhileAnotherProcessWrites) {
    TempFolder folder;
    const std::string path = folder.file("shared.db");
    {
        auto setup = Connection::open(path);
        setup->execute("CREATE TABLE T (ID NUMBER, PAYLOAD VARCHAR2(200))");
        setup->close();
    }
    constexpr int kWrites = 400;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child process writes.
    if (child == 0) {
        int status = 0;
        try {
            auto writer = Connection::open(path);
            for (int i = 0; i < kWrites; ++i) {
                writer->execute("INSERT INTO T (ID, PAYLOAD) VALUES (:id, :p)",
                                {{"ID", Value(i)}, {"P", Value(std::string(150, 'x'))}});
                // Every 50th insert also rewrites the payload of the earlier rows. At i = 0 it
                // matches no row.
                if (i % 50 == 0) {
                    writer->execute("UPDATE T SET PAYLOAD = 'y' WHERE ID < :id", {{"ID", Value(i)}});
                }
            }
            writer->close();
        } catch (...) {
            status = 1;
        }
        // _exit ends the child at once, without running exit handlers or the destructors of state
        // copied from the parent. Its status is 1 if anything threw.
        _exit(status);
    }
    auto reader = Connection::open(path);
    double lastCount = 0;
    int failures = 0;
    int status = 0;
    std::string firstFailure;
    // waitpid with WNOHANG returns 0 while the child is still running, so the reader keeps polling
    // until the writer has finished.
    while (waitpid(child, &status, WNOHANG) == 0) {
        try {
            auto cursor = reader->query("SELECT COUNT(*), MAX(ID) FROM T");
            ASSERT_TRUE(cursor->next());
            const double count = cursor->value(0).toDouble();
            EXPECT_GE(count, lastCount);  // each read sees a committed state, never going back
            lastCount = count;
        } catch (const std::exception& e) {
            // Every failure is counted, but only the first message is kept for the report.
            if (failures++ == 0) {
                firstFailure = e.what();
            }
        }
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer failed";
    EXPECT_EQ(failures, 0) << firstFailure;
    // After the writer exits, all 400 inserted rows are visible.
    EXPECT_EQ(scalar(*reader, "SELECT COUNT(*) FROM T").toDouble(), kWrites);
    reader->close();
}

}  // namespace
}  // namespace korva::engine::test
