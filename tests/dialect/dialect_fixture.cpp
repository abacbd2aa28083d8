/*
 * Implements the shared DialectTest fixture. SetUp opens either a scratch server database or a
 * fresh embedded file in a randomly named temporary folder, then loads the P, PBI and B tables
 * through script. one and rows run a query and collect its first value or all of its rows.
 * expectValues and expectRows run tables of cases through them, skip listed server gaps and
 * compare each value with sameValue. TearDown closes the connection before dropping the scratch
 * database and removing the folder.
 */
#include "dialect_fixture.h"

namespace korva::dialect::testing {

// The map is empty, so knownGap finds no statement and every case runs on both drivers.
const std::map<std::string, std::string>& serverGaps() {
    static const std::map<std::string, std::string> gaps = {};
    return gaps;
}

namespace {

// Renders values for failure messages with their kind shown: null, quoted text, ISO dates, and
// numbers labelled integer or real, so 5 and '5' do not look alike.
std::string describe(const Value& v) {
    if (v.isNull())
        return "null";
    if (v.isText())
        return "'" + v.text() + "'";
    if (v.isDate())
        return "date " + engine::formatIsoDate(v.date().days);
    return (v.isInteger() ? "integer " : "real ") + v.toText();
}

// PBI row 12 points at B_ID 999, which B does not hold, and P row 3 has no PBI rows; the
// outer-join tests rely on both.
constexpr const char* kFixture = R"(
CREATE TABLE P (ID NUMBER, NOME VARCHAR2(20));
CREATE TABLE PBI (ID NUMBER, P_ID NUMBER, B_ID NUMBER, QTD NUMBER, TIPO VARCHAR2(5));
CREATE TABLE B (ID NUMBER, DESCR VARCHAR2(20), ATIVO NUMBER);
INSERT INTO P (ID, NOME) VALUES (1, 'um');
INSERT INTO P (ID, NOME) VALUES (2, 'dois');
INSERT INTO P (ID, NOME) VALUES (3, 'tres');
INSERT INTO PBI (ID, P_ID, B_ID, QTD, TIPO) VALUES (10, 1, 100, 5, 'A');
INSERT INTO PBI (ID, P_ID, B_ID, QTD, TIPO) VALUES (11, 1, 101, 7, 'B');
INSERT INTO PBI (ID, P_ID, B_ID, QTD, TIPO) VALUES (12, 2, 999, 3, 'A');
INSERT INTO B (ID, DESCR, ATIVO) VALUES (100, 'cem', 1);
INSERT INTO B (ID, DESCR, ATIVO) VALUES (101, 'cento e um', 0);
)";

}  // namespace

::testing::AssertionResult sameValue(const Value& expected, const Value& actual) {
    // Two numbers compare as doubles, so integer 5 and real 5.0 are equal; any other pair,
    // including a number against text, must be equal as Values.
    const bool same = (expected.isNumber() && actual.isNumber()) ? expected.toDouble() == actual.toDouble()
                                                                 : expected == actual;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << describe(expected) << ", got " << describe(actual);
}

void DialectTest::SetUp() {
    if (onServer()) {
        scratch_ = std::make_unique<server::testing::ScratchDatabase>();
        // Skipping returns from SetUp; TearDown still runs and finds db null.
        if (!scratch_->available())
            GTEST_SKIP() << "no test server (ctest starts one)";
        db = data::connect({scratch_->uri(), "", ""});
    } else {
        std::random_device random;
        // The random suffix keeps folders of separate runs apart.
        folder_ = std::filesystem::temp_directory_path() / ("korva-dialect-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        // The embedded connection is wrapped as a DriverConnection, so the tests use the same
        // interface on both drivers.
        db = korvadb::driverConnection(engine::Connection::open((folder_ / "test.db").string()));
    }
    script(kFixture);
}

void DialectTest::TearDown() {
    // Closing and resetting first ends the connection before the server database or the files
    // under it go away.
    if (db)
        db->close();
    db.reset();
    scratch_.reset();
    if (!folder_.empty()) {
        std::error_code ignored;
        // Removal errors are caught in the error code, so a failed cleanup does not throw.
        std::filesystem::remove_all(folder_, ignored);
    }
}

void DialectTest::script(const std::string& text) {
    std::size_t from = 0;
    while (from < text.size()) {
        // A statement ends at a semicolon followed by a newline. After the last ";\n", from
        // reaches the end and the loop stops, and pieces made only of spaces and newlines are not
        // executed.
        std::size_t end = text.find(";\n", from);
        if (end == std::string::npos)
            end = text.size();
        const std::string statement = text.substr(from, end - from);
        if (statement.find_first_not_of(" \n") != std::string::npos)
            db->execute(statement);
        from = end + 2;
    }
}

Value DialectTest::one(std::string_view sql, const Params& params) {
    auto cursor = db->query(sql, params);
    // A query with no rows gives a null Value, the same as a null in the first column.
    return cursor->next() ? cursor->value(0) : Value();
}

Rows DialectTest::rows(std::string_view sql, const Params& params) {
    auto cursor = db->query(sql, params);
    Rows out;
    while (cursor->next()) {
        std::vector<Value> row;
        for (std::size_t i = 0; i < cursor->columns().size(); ++i)
            row.push_back(cursor->value(i));
        out.push_back(std::move(row));
    }
    return out;
}

// Returns false on the embedded driver; on the server, a listed statement is printed with its
// reason and reported as true.
bool DialectTest::knownGap(const std::string& sql) {
    if (!onServer())
        return false;
    const auto gap = serverGaps().find(sql);
    if (gap == serverGaps().end())
        return false;
    std::cout << "[ NOT YET  ] on the server: " << sql << "\n             " << gap->second << "\n";
    return true;
}

void DialectTest::expectValues(const std::vector<QueryCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        if (knownGap(c.sql))
            continue;
        Value actual;
        // ASSERT_NO_THROW ends the remaining cases at the first statement that throws, while a
        // value mismatch fails only its own case.
        ASSERT_NO_THROW(actual = one(c.sql));
        EXPECT_TRUE(sameValue(c.expected, actual));
    }
}

void DialectTest::expectRows(const std::vector<RowsCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        if (knownGap(c.sql))
            continue;
        Rows actual;
        ASSERT_NO_THROW(actual = rows(c.sql));
        // The row count and each row's width must match before values are compared, so the
        // indexing below stays in range.
        ASSERT_EQ(actual.size(), c.expected.size());
        for (std::size_t r = 0; r < actual.size(); ++r) {
            ASSERT_EQ(actual[r].size(), c.expected[r].size()) << "row " << r;
            for (std::size_t k = 0; k < actual[r].size(); ++k) {
                EXPECT_TRUE(sameValue(c.expected[r][k], actual[r][k])) << "row " << r << " column " << k;
            }
        }
    }
}

}  // namespace korva::dialect::testing
