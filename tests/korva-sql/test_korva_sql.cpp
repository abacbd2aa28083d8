/*
 * Drives the korva-sql program end to end against the fixture's own database file. Each test
 * spawns it through run or runSql and checks the exit status and the exact bytes on standard
 * output and error. The tests cover the table, tsv and json formats, how --param values are bound,
 * scripts read from standard input, --translate, and error reports. Failures exit with status 1
 * and a bad command line with status 2. Other tests cover missing, unusable, read-only and locked
 * files. Some tests change the database first through korva::engine::Connection or the SQLite C
 * API, and the login tests compile only with KORVA_HAVE_KORVADB.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "korva/engine/connection.h"

#ifdef KORVA_HAVE_KORVADB
#include "korva/korvadb/korvadb.h"
#endif

#include "korva_sql_fixture.h"

namespace {

using korva_sql_testing::KorvaSqlTest;
using korva_sql_testing::Outcome;
using korva_sql_testing::readFile;

// Each column is as wide as its widest header or value, counted in characters: "Coxão mole" has 11
// bytes but is padded as 10, so it gets 7 spaces where "Picanha" gets 10. Numbers are
// right-aligned, a NULL last cell leaves nothing after the bar, and the separator is each width
// plus 2.
TEST_F(KorvaSqlTest, TableFormatAlignsColumnsAndCountsRows) {
    const Outcome r = runSql("select ID, NOME, PRECO from PRODUTO order by ID");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              " ID | NOME             | PRECO\n"
              "----+------------------+-------\n"
              "  1 | Picanha          |  59.9\n"
              "  2 | Lombo \"especial\" |\n"
              "  3 | Coxão mole       |  1000\n"
              "(3 rows)\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(KorvaSqlTest, TableFormatOfAnEmptyResultAndOfOneRow) {
    // An empty result still prints the header and separator: 4 for NOME plus 2 gives 6 dashes. One
    // row of "Picanha" widens that to 9, and the footer then says "row" rather than "rows". The
    // second call shows that --format table gives the same layout.
    EXPECT_EQ(runSql("select NOME from PRODUTO where ID = 0").out, " NOME\n------\n(0 rows)\n");
    EXPECT_EQ(runSql("select NOME from PRODUTO where ID = 1", {"--format", "table"}).out,
              " NOME\n---------\n Picanha\n(1 row)\n");
}

// A NULL becomes an empty field, which is why row 2 ends in two tabs. Quotes pass unescaped, a tab
// inside a value comes out as backslash and t, and the --format=tsv spelling is also accepted.
TEST_F(KorvaSqlTest, TsvFormatEscapesTabsAndLeavesNullsEmpty) {
    Outcome r = runSql("select ID, NOME, PRECO, CRIADO from PRODUTO order by ID", {"--format", "tsv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "ID\tNOME\tPRECO\tCRIADO\n"
              "1\tPicanha\t59.9\t2024-01-02 03:04:05\n"
              "2\tLombo \"especial\"\t\t\n"
              "3\tCoxão mole\t1000\t2024-12-31 00:00:00\n");
    r = runSql("select TEXTO from NOTA", {"--format=tsv"});
    EXPECT_EQ(r.out, "TEXTO\ncom\\ttab\n");
}

// The first line holds the column names. Numbers are unquoted, date-times become quoted text, NULL
// becomes null, and quotes and tabs inside text are escaped.
TEST_F(KorvaSqlTest, JsonFormatGivesOneArrayPerRowWithTheNamesFirst) {
    Outcome r = runSql("select ID, NOME, PRECO, CRIADO from PRODUTO order by ID", {"--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[\"ID\",\"NOME\",\"PRECO\",\"CRIADO\"]\n"
              "[1,\"Picanha\",59.9,\"2024-01-02 03:04:05\"]\n"
              "[2,\"Lombo \\\"especial\\\"\",null,null]\n"
              "[3,\"Coxão mole\",1000,\"2024-12-31 00:00:00\"]\n");
    r = runSql("select TEXTO from NOTA", {"--format", "json"});
    EXPECT_EQ(r.out, "[\"TEXTO\"]\n[\"com\\ttab\"]\n");
}

TEST_F(KorvaSqlTest, JsonFormatReplacesBytesThatAreNotUtf8) {
    const struct {
        const char* stored;
        const char* json;
    } cases[] = {
        {"ok\xff", "ok\\ufffd"},
        {"cut \xc3", "cut \\ufffd"},                       // a character cut short
        {"\xc0\xaf", "\\ufffd\\ufffd"},                   // an overlong form of '/'
        {"\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},         // a surrogate
        {"\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"}, // past U+10FFFF
        {"\xe9t\xe9", "\\ufffdt\\ufffd"},                 // Latin-1
        {"Coxão \xf0\x9f\x90\x84 \xef\xbf\xbf", "Coxão \xf0\x9f\x90\x84 \xef\xbf\xbf"},
    };
    // Every case is stored first, under ids 101 onward, through one connection that is closed
    // before the program reads them.
    auto writer = korva::engine::Connection::open(database_);
    int id = 100;
    for (const auto& c : cases) {
        writer->execute("insert into NOTA (ID, TEXTO) values (:id, :t)",
                        {{"ID", korva::engine::Value(++id)}, {"T", korva::engine::Value(std::string(c.stored))}});
    }
    writer->close();
    // Reset so that the second loop's ++id gives back the same ids: 101 for the first case, 102
    // for the second, and so on.
    id = 100;
    for (const auto& c : cases) {
        const Outcome r = runSql("select TEXTO from NOTA where ID = " + std::to_string(++id), {"--format", "json"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "[\"TEXTO\"]\n[\"" + std::string(c.json) + "\"]\n") << c.stored;
    }
}

// The option defaults to --param, which binds a value as a number only when it survives as one.
// For example, 9007199254740993 is above 2^53, where doubles lose whole numbers, yet it stays
// exact. -2.5e3 prints as -2500. The forms "V=1.25" and ":id=3" show that a name binds in either
// case and with a leading colon.
TEST_F(KorvaSqlTest, ParamValuesAreNumbersWhenTheyReadAsNumbers) {
    struct Case {
        const char* sql;
        const char* param;
        const char* json;
        const char* option = "--param";
    } cases[] = {
        // Digit strings that a number would change keep every character.
        {"select :v X from DUAL", "v=20020115032401845203371000000001000114052437",
         "[\"20020115032401845203371000000001000114052437\"]"},
        {"select :v X from DUAL", "v=12345678901234567890123", "[\"12345678901234567890123\"]"},
        {"select :v X from DUAL", "v=00012", "[\"00012\"]"},
        {"select :v X from DUAL", "v=-007", "[\"-007\"]"},
        {"select :v X from DUAL", "v=0.1234567890123456789", "[\"0.1234567890123456789\"]"},
        {"select :v X from DUAL", "v=0x1A", "[\"0x1A\"]"},
        {"select :v X from DUAL", "v=1e", "[\"1e\"]"},
        // Numbers that survive stay numbers, up to the 64-bit whole numbers.
        {"select :v X from DUAL", "v=9007199254740993", "[9007199254740993]"},
        {"select :v X from DUAL", "v=0.5", "[0.5]"},
        {"select :v X from DUAL", "v=-2.5e3", "[-2500]"},
        // Text on request, whatever it looks like.
        {"select :v || '' X from DUAL", "v=41", "[\"41\"]", "--param-text"},
        {"select length(:v) X from DUAL", "v=007", "[3]", "--param-text"},
        {"select :v + 1 X from DUAL", "v=41", "[42]"},
        {"select :v * 2 X from DUAL", "V=1.25", "[2.5]"},
        {"select :t || 'x' X from DUAL", "t=abc", "[\"abcx\"]"},
        {"select :t X from DUAL", "t=12abc", "[\"12abc\"]"},
        {"select NOME from PRODUTO where ID = :id", ":id=3", "[\"Coxão mole\"]"},
        {"select count(*) N from PRODUTO where NOME = :nome", "nome=Picanha", "[1]"},
    };
    for (const auto& c : cases) {
        const Outcome r = runSql(c.sql, {c.option, c.param, "--format", "json"});
        EXPECT_EQ(r.status, 0) << c.sql << ": " << r.err;
        // Drops the header line of names, so only the single result row is compared.
        const std::string lastLine = r.out.substr(r.out.find('\n') + 1);
        EXPECT_EQ(lastLine, std::string(c.json) + "\n") << c.sql << " " << c.param;
    }
}

// Statements end with ';', and a BEGIN...END block runs as one unit, closed by '/' on its own
// line. Here row 2 is inserted, updated to 'bloco', and row 1 is deleted.
TEST_F(KorvaSqlTest, ReadsAScriptWithBlocksEndedBySlash) {
    const std::string script =
        "insert into NOTA values (2, 'dois');\n"
        "BEGIN\n"
        "  update NOTA set TEXTO = 'bloco' where ID = 2;\n"
        "  delete NOTA where ID = 1;\n"
        "END;\n"
        "/\n"
        "select ID, TEXTO\n"
        "  from NOTA\n"
        " order by ID;\n";
    const Outcome r = run({database_, "--format", "tsv"}, script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ID\tTEXTO\n2\tbloco\n");

    // Changes persist between runs: NOTA is left with one row. In table format, a change prints
    // "(2 rows changed)" and a blank line separates it from the next result.
    const Outcome table =
        run({database_}, "update PRODUTO set PRECO = 1 where ID <= 2;\nselect count(*) N from NOTA;\n");
    EXPECT_EQ(table.out, "(2 rows changed)\n\n N\n---\n 1\n(1 row)\n");
}

TEST_F(KorvaSqlTest, RunsSeveralStatementsInOrder) {
    // The -e statements run in the order given, so the select sees the insert. The insert itself
    // prints nothing in json.
    const Outcome r = run({database_, "-e", "insert into NOTA values (5, 'cinco')", "-e",
                           "select TEXTO from NOTA where ID = 5", "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[\"TEXTO\"]\n[\"cinco\"]\n");
}

TEST_F(KorvaSqlTest, TranslatePrintsTheSqliteTextWithoutRunningIt) {
    // --translate prints the translated text: NVL appears as coalesce, and no row data shows
    // because nothing runs. The delete is only printed, so the count stays 3.
    Outcome r = runSql("select NVL(NOME, 'x') N from PRODUTO", {"--translate"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("coalesce"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Picanha"), std::string::npos) << "the query must not run";

    r = runSql("delete PRODUTO", {"--translate"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("DELETE"), std::string::npos) << r.out;
    EXPECT_EQ(runSql("select count(*) N from PRODUTO", {"--format", "tsv"}).out, "N\n3\n");
}

TEST_F(KorvaSqlTest, AServerFailureGoesToStandardErrorWithANonZeroStatus) {
    // The error goes to standard error with its ORA- code, and standard output stays empty.
    Outcome r = runSql("select * from NAO_EXISTE");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("ORA-00942"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // A syntax error is reported even when only translating.
    r = runSql("select ID from PRODUTO where", {"--translate"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("ORA-"), std::string::npos) << r.err;
}

TEST_F(KorvaSqlTest, AFailingScriptStopsAtTheStatementAndNamesItsLine) {
    const std::string script =
        "insert into NOTA values (7, 'antes');\n"
        "\n"
        "select *\n"
        "  from NAO_EXISTE;\n"
        "insert into NOTA values (8, 'depois');\n";
    const Outcome r = run({database_}, script);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ORA-00942"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_EQ(runSql("select ID from NOTA order by ID", {"--format", "tsv"}).out, "ID\n1\n7\n");
}

TEST_F(KorvaSqlTest, ABadCommandLineIsRefusedWithUsage) {
    // Each bad command line exits with status 2 and prints usage. --param needs a name=value whose
    // name is non-empty and free of '-' and spaces. A second file, an -e without SQL, and no
    // arguments are all refused.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {database_, "--format", "xml"},
        {database_, "--param", "semigual"},
        {database_, "--param", "=1"},
        {database_, "--param", "a-b=1"},
        {database_, "--param", "my name=1"},
        {database_, "--param-text", ":=x"},
        {database_, "--bogus"},
        {database_, "outro.db"},
        {database_, "-e"},
        // A dash is no file name: nothing is made under it.
        {"-", "-e", "select 1 from dual"},
    };
    for (const auto& args : cases) {
        const Outcome r = run(args);
        // The last argument labels which case failed.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args.back());
        EXPECT_NE(r.err.find("Usage: korva-sql"), std::string::npos);
    }
    // Refusing "-" must not leave a file of that name in the working directory.
    EXPECT_FALSE(std::filesystem::exists("-"));
    // --help alone succeeds, and the usage goes to standard output rather than error.
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: korva-sql DB"), std::string::npos);
}

// A path that does not exist becomes a new database, and the table made in the first run is there
// in the second.
TEST_F(KorvaSqlTest, AMissingFileIsCreatedEmpty) {
    const std::string fresh = (folder_ / "nova.db").string();
    ASSERT_FALSE(std::filesystem::exists(fresh));
    Outcome r = run({fresh, "-e", "create table T (A NUMBER)", "-e", "insert into T values (9)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(fresh));
    r = run({fresh, "-e", "select A from T", "--format", "json"});
    EXPECT_EQ(r.out, "[\"A\"]\n[9]\n");
}

// What cannot be a database gets one clear message, a non-zero status, and stays as it was.
TEST_F(KorvaSqlTest, AFileThatIsNoDatabaseIsRefusedAndKept) {
    // Writes `bytes` to a file in the test folder and returns its path.
    const auto write = [this](const char* name, const std::string& bytes) {
        const auto file = folder_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    };
    const auto folder = folder_ / "pasta.db";
    std::filesystem::create_directory(folder);
    struct Case {
        std::filesystem::path path;
        const char* says;
    } cases[] = {
        {folder, "is a folder"},
        {write("vazio.db", ""), "is an empty file"},
        {write("texto.db", std::string(5000, 'x')), "ORA-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        // Only regular files are read, so the folder case compares nothing.
        const std::string before = std::filesystem::is_regular_file(c.path) ? readFile(c.path) : "";
        const Outcome r = run({c.path.string(), "-e", "select 1 X from DUAL"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Exactly one newline means exactly one message line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message: " << r.err;
        if (std::filesystem::is_regular_file(c.path)) {
            EXPECT_EQ(readFile(c.path), before);
        }
        // No SQLite write-ahead log file may appear beside the path.
        EXPECT_FALSE(std::filesystem::exists(c.path.string() + "-wal"));
    }
}

TEST_F(KorvaSqlTest, AReadOnlyFileIsReadWithoutBeingChanged) {
    // 0444 removes the write bits. Reads still succeed, while the insert must fail with status 1
    // and leave both the bytes and the modification time unchanged.
    ASSERT_EQ(chmod(database_.c_str(), 0444), 0);
    const std::string before = readFile(database_);
    const auto modified = std::filesystem::last_write_time(database_);
    Outcome r = runSql("select count(*) N from PRODUTO", {"--format", "tsv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "N\n3\n");
    r = runSql("insert into PRODUTO (ID, NOME) values (9, 'X')");
    EXPECT_EQ(r.status, 1) << "a read-only file took a write";
    EXPECT_NE(r.err.find("ORA-"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(database_), before);
    EXPECT_EQ(std::filesystem::last_write_time(database_), modified);
}

// Another program holds a write transaction: reading goes on; a write waits the busy timeout and
// then fails saying the database is busy, never hangs.
TEST_F(KorvaSqlTest, AWriteWaitsForAnotherWriterThenFailsClearly) {
    // BEGIN IMMEDIATE plus an uncommitted CREATE TABLE holds the write lock in this process while
    // the program runs.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; CREATE TABLE CADEADO (A);", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer);
    const Outcome read = runSql("select count(*) N from PRODUTO", {"--format", "tsv"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "N\n3\n");
    const auto started = std::chrono::steady_clock::now();
    const Outcome write = runSql("insert into NOTA (ID, TEXTO) values (1, 'x')");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The rollback and close come only after the timing, so the lock lasts through the whole write
    // attempt.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(write.status, 1);
    EXPECT_NE(write.err.find("ORA-00054"), std::string::npos) << write.err;
    // The lower bound shows the write waited for the lock, and the upper bound shows it gave up
    // rather than hanging.
    EXPECT_GE(waited, 4.0) << "the write did not wait for the other writer";
    EXPECT_LT(waited, 30.0);
}

TEST_F(KorvaSqlTest, UserLoginNeedsThePasswordFromTheEnvironment) {
    // Cleared because the child inherits this environment: --user without it exits with status 1,
    // naming the variable.
    unsetenv("KORVA_DB_PASSWORD");
    const Outcome r = runSql("select 1 X from DUAL", {"--user", "OPERADOR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("KORVA_DB_PASSWORD"), std::string::npos) << r.err;
}

#ifdef KORVA_HAVE_KORVADB
TEST_F(KorvaSqlTest, UserLoginChecksThePassword) {
    const std::string plant = makePlantDatabase();

    setenv("KORVA_DB_PASSWORD", "senha-de-teste", 1);
    // "operador" is given in lower case yet logs in as OPERADOR.
    Outcome r = run({plant, "--user", "operador", "-e", "select 1 X from DUAL", "--format", "tsv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "X\n1\n");

    setenv("KORVA_DB_PASSWORD", "errada", 1);
    r = run({plant, "--user", "operador", "-e", "select 1 X from DUAL"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ORA-01017"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("errada"), std::string::npos) << "the password must not be shown";
    // Cleared so later tests in this process do not inherit the password.
    unsetenv("KORVA_DB_PASSWORD");
}

TEST_F(KorvaSqlTest, ADatabaseOfANewerSchemaIsRefusedAndKept) {
    const std::string plant = makePlantDatabase();
    {
        auto owner = korva::korvadb::openAsOwner(plant);
        // A version row of 99 makes the program refuse the file, naming that version and leaving
        // its bytes unchanged.
        owner->execute("insert into KORVA.VERSAO_ESQUEMA (VERSAO, DATA_APLICACAO) values (99, SYSDATE)");
        owner->close();
    }
    const std::string before = readFile(plant);
    const Outcome r = run({plant, "-e", "select 1 X from DUAL"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("schema version 99"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(plant), before);
}

// With no role password the query on KORVA_FIS.EMPRESA is refused (ORA-01031), and with the right
// one it succeeds. A wrong one gives ORA-01924, and one holding quotes and spaces fails the
// program's own character check.
TEST_F(KorvaSqlTest, UserLoginEnablesTheRoleWhenItsPasswordIsInTheEnvironment) {
    const std::string plant = makePlantDatabase();
    setenv("KORVA_DB_PASSWORD", "senha-de-teste", 1);
    struct Case {
        const char* rolePassword;  // null: not set
        int status;
        const char* mentions;
    } cases[] = {
        {nullptr, 1, "ORA-01031"},
        {"PAPEL0TESTE", 0, "N\n"},
        {"OUTRA0SENHA", 1, "ORA-01924"},
        {"X\" OR \"Y", 1, "may hold only letters, digits, _, $ and #"},
    };
    for (const auto& c : cases) {
        if (c.rolePassword) {
            setenv("KORVA_ROLE_PASSWORD", c.rolePassword, 1);
        } else {
            unsetenv("KORVA_ROLE_PASSWORD");
        }
        const Outcome r = run({plant, "--user", "OPERADOR", "-e", "select count(*) N from KORVA_FIS.EMPRESA",
                               "--format", "tsv"});
        const char* label = c.rolePassword ? c.rolePassword : "(unset)";
        EXPECT_EQ(r.status, c.status) << label << ": " << r.err;
        // Searched in out and err together because the success case mentions its header on
        // standard output.
        EXPECT_NE((r.out + r.err).find(c.mentions), std::string::npos) << label << ": " << r.out << r.err;
        if (c.rolePassword) {
            EXPECT_EQ(r.err.find(c.rolePassword), std::string::npos) << "the role password must not be shown";
        }
    }
    unsetenv("KORVA_ROLE_PASSWORD");
    unsetenv("KORVA_DB_PASSWORD");
}
#endif

}  // namespace
