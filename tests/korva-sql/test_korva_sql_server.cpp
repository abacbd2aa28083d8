// korva-sql on the plant's server: the same command line and output as on a file, as the URI's
// user, and no password ever in what it prints.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "korva_sql_fixture.h"
#include "server_test_support.h"

namespace {

using korva::server::testing::ScratchDatabase;
using korva_sql_testing::KorvaSqlTest;
using korva_sql_testing::Outcome;

// Built through the program's own script reading. CODIGO is text so that '00012' keeps its zeros,
// row 2's NOME holds a real tab, and row 3 comes from a block ended by '/'.
constexpr const char* kScript = R"(create table PRODUTO (ID number, NOME varchar2(40), PRECO number(8,2), CODIGO varchar2(10));
insert into PRODUTO (ID, NOME, PRECO, CODIGO) values (1, 'Picanha', 59.9, '00012');
insert into PRODUTO (ID, NOME, PRECO, CODIGO) values (2, 'Lombo	"especial"', null, '7');
begin
  insert into PRODUTO (ID, NOME, PRECO, CODIGO) values (3, 'Fraldinha', 32, '42');
end;
/
)";

// The owner's password, from the file the test server keeps it in.
std::string ownerPassword() {
    // Takes the first line and keeps what follows its last colon: a line "a:b:c:d:pw" gives "pw".
    std::ifstream in(std::string(std::getenv("KORVA_TEST_SERVER_DIR")) + "/pgpass");
    std::string line;
    std::getline(in, line);
    return line.substr(line.rfind(':') + 1);
}

class KorvaSqlOnServer : public KorvaSqlTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so folder_ exists for run's files; without a server the test
        // is skipped before any script runs.
        KorvaSqlTest::SetUp();
        if (!server_.available())
            GTEST_SKIP() << "no test server (ctest starts one)";
        const Outcome made = run({server_.uri()}, kScript);
        ASSERT_EQ(made.status, 0) << made.err;
    }
    // Puts the server URI where a database path would go, ahead of the test's arguments.
    Outcome onServer(const std::vector<std::string>& args) {
        std::vector<std::string> all{server_.uri()};
        all.insert(all.end(), args.begin(), args.end());
        return run(all);
    }
    ScratchDatabase server_;
};

// Each format must give the same bytes as the file tests. ID < 3 leaves two rows, and the tab in
// row 2's name shows as a space in the table, as \t in tsv and as \t in json.
TEST_F(KorvaSqlOnServer, PrintsEachFormatAsOnAFile) {
    const char* query = "select ID, NOME, PRECO from PRODUTO where ID < 3 order by ID";
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"table",
         " ID | NOME             | PRECO\n"
         "----+------------------+-------\n"
         "  1 | Picanha          |  59.9\n"
         "  2 | Lombo \"especial\" |\n"
         "(2 rows)\n"},
        {"tsv", "ID\tNOME\tPRECO\n1\tPicanha\t59.9\n2\tLombo\\t\"especial\"\t\n"},
        {"json", "[\"ID\",\"NOME\",\"PRECO\"]\n[1,\"Picanha\",59.9]\n[2,\"Lombo\\t\\\"especial\\\"\",null]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const Outcome r = onServer({"-e", query, "--format", c.format});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
    }
}

TEST_F(KorvaSqlOnServer, BindsParamsAsNumbersOrText) {
    // '00012' stays text, so it matches CODIGO; id=3 binds as a number, and --param-text keeps 42
    // as text for the concatenation.
    Outcome r = onServer({"-e", "select NOME from PRODUTO where CODIGO = :c", "--param", "c=00012", "--format", "tsv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "NOME\nPicanha\n");
    r = onServer({"-e", "select NOME from PRODUTO where ID = :id", "--param", "id=3", "--format", "tsv"});
    EXPECT_EQ(r.out, "NOME\nFraldinha\n") << r.err;
    r = onServer({"-e", "select :t || 'x' T from DUAL", "--param-text", "t=42", "--format", "json"});
    EXPECT_EQ(r.out, "[\"T\"]\n[\"42x\"]\n") << r.err;
}

TEST_F(KorvaSqlOnServer, ReadsAScriptAndCountsChangedRows) {
    // PRECO is set in rows 1 and 3, so 2 rows change. They become 60.9 and 33, and both exceed
    // 32.5, giving 2.
    const Outcome r = run({server_.uri()}, "update PRODUTO set PRECO = PRECO + 1 where PRECO is not null;\n"
                                           "select count(*) N from PRODUTO where PRECO > 32.5;\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "(2 rows changed)\n\n N\n---\n 2\n(1 row)\n");
}

TEST_F(KorvaSqlOnServer, TranslatePrintsTheServersTextWithoutRunningIt) {
    Outcome r = onServer({"--translate", "-e", "select NVL(NOME, 'x') N from PRODUTO", "-e",
                          "begin delete PRODUTO; commit; end;"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("COALESCE"), std::string::npos) << r.out;
    // The block's statements come out one per line, with the table name quoted in lower case.
    // Since nothing ran, the count below stays 3.
    EXPECT_NE(r.out.find("DELETE FROM \"produto\"\nCOMMIT\n"), std::string::npos) << r.out;
    r = onServer({"-e", "select count(*) N from PRODUTO", "--format", "tsv"});
    EXPECT_EQ(r.out, "N\n3\n") << "the statements must not run";
}

TEST_F(KorvaSqlOnServer, RunsAsTheUrisUser) {
    // The session's user must be korva, the user named in the URI.
    const Outcome r = onServer({"-e", "select current_setting('session_authorization') U from DUAL", "--format", "tsv"});
    EXPECT_EQ(r.out, "U\nkorva\n") << r.err;
}

TEST_F(KorvaSqlOnServer, AFailureGoesToStandardErrorAndTheScriptStopsThere) {
    // The first result is kept on standard output, the third statement never runs, and standard
    // error gets the error plus the line where the failing statement starts.
    const Outcome r = run({server_.uri()}, "select 1 X from DUAL;\nselect * from KORVA_PCP.LOTE;\nselect 2 X from DUAL;\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, " X\n---\n 1\n(1 row)\n");
    EXPECT_EQ(r.err,
              "ORA-00942: table or view does not exist: KORVA_PCP.LOTE\n"
              "korva-sql: in the statement starting at line 2\n");
}

// A URI's password logs in and never shows, right or wrong, wherever it is written.
TEST_F(KorvaSqlOnServer, APasswordInTheUriIsNeverPrinted) {
    const std::string uri = server_.uri();
    const std::string right = ownerPassword();
    // Cuts the passfile parameter and everything after it, so only the password written into each
    // URI can log in. afterScheme is the rest after the scheme, used to put a password before the
    // host.
    const std::string withoutPassFile = uri.substr(0, uri.find("&passfile="));
    const std::string afterScheme = withoutPassFile.substr(std::string("postgresql://").size());
    const struct {
        std::string name;
        std::string uri;
        std::string password;
        int status;
        const char* err;
    } cases[] = {
        {"right, as a query parameter", withoutPassFile + "&password=" + right, right, 1, "ORA-00942"},
        {"right, before the host", "postgresql://korva:" + right + "@" + afterScheme, right, 1, "ORA-00942"},
        {"wrong, as a query parameter", withoutPassFile + "&password=Errada123", "Errada123", 1, "ORA-01017"},
        {"wrong, before the host", "postgresql://korva:Errada123@" + afterScheme, "Errada123", 1, "ORA-01017"},
        {"badly encoded", "postgresql://korva:Err%zzada@" + afterScheme, "Err%zzada", 1, "ORA-12154"},
    };
    // The right password connects, so the error is the missing table (ORA-00942). A wrong one
    // gives ORA-01017 and a bad percent escape ORA-12154, and in no case does the password text
    // appear on either stream.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run({c.uri, "-e", "select ID from NAO_EXISTE"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.password), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find(c.password), std::string::npos) << r.out;
    }
}

TEST_F(KorvaSqlOnServer, AServerThatIsNotThereIsNamedClearly) {
    const std::string uri = server_.uri();
    // Replaces the port parameter with port 1 and keeps everything from &user= on.
    const std::string elsewhere = uri.substr(0, uri.find("&port=")) + "&port=1" + uri.substr(uri.find("&user="));
    const Outcome r = run({elsewhere, "-e", "select 1 X from DUAL"});
    EXPECT_EQ(r.status, 1);
    // rfind at position 0 checks that standard error starts with this text, and the next check
    // makes it the only line.
    EXPECT_EQ(r.err.rfind("ORA-12541: cannot connect to the database server: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

}  // namespace
