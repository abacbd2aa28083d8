// korva-demo-db as a program: its command line, its refusals and what it leaves behind.
#ifdef KORVA_DEMO_DB_PROGRAM
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <sstream>

#include "fixture.h"

namespace korvadb_test {
namespace {

// Result of one run: status is the program's exit code, or -1 when the shell did not end normally
// (for example, it was stopped by a signal); out and err hold everything the program wrote to each
// stream.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Makes text one POSIX shell word. It wraps the text in single quotes and turns each embedded
// quote into '\'' (close the quote, add an escaped quote, reopen), so it's becomes 'it'\''s'. No
// other character needs escaping inside single quotes.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// Reads the whole file as bytes. A file that cannot be opened gives nothing to copy, so the result
// is an empty string rather than an exception.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own TempFolder. run writes out.txt and err.txt into it, and
// expectNoScratchFiles scans the same folder, which works because those two names hold no ".tmp-".
class DemoToolTest : public ::testing::Test {
protected:
    // Runs the program with only the given KORVA_* variables set, after the shell's `limits`
    // (such as "ulimit -f 64").
    ToolRun run(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
                const std::string& limits = {}) {
        // env -u drops the three credential variables the test process may have, so the program
        // sees only the map passed in. The refusal cases rely on this to leave one variable out.
        std::string command = (limits.empty() ? std::string() : limits + "; ") +
                              "env -u KORVA_DB_USER -u KORVA_DB_PASSWORD -u KORVA_ROLE_PASSWORD";
        // Only the values are quoted. The names are fixed KORVA_* identifiers that the shell takes
        // as they are.
        for (const auto& [name, value] : environment) {
            command += " " + name + "=" + quoted(value);
        }
        command += " " + quoted(KORVA_DEMO_DB_PROGRAM);
        for (const std::string& arg : args) {
            command += " " + quoted(arg);
        }
        // Both streams go to files, not pipes, so a long output cannot block the program. Each run
        // overwrites the previous run's files.
        const fs::path out = folder_.path() / "out.txt";
        const fs::path err = folder_.path() / "err.txt";
        command += " > " + quoted(out.string()) + " 2> " + quoted(err.string());
        ToolRun result;
        // The parentheses run everything in a subshell, so a `limits` such as ulimit -f lowers the
        // limit only for that subshell and its child, never for the test process that calls
        // std::system.
        const int raw = std::system(("(" + command + ")").c_str());
        // A program killed by a signal, such as the one sent for passing ulimit -f, reports -1
        // here. The file-size test expects 1, so it passes only if the program ends on its own
        // with that code.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = slurp(out);
        result.err = slurp(err);
        return result;
    }

    // The fixture's standard user, login password and role password, given the way a user would
    // give them: through the environment.
    std::map<std::string, std::string> credentials() const {
        return {{"KORVA_DB_USER", kUser},
                {"KORVA_DB_PASSWORD", kPassword},
                {"KORVA_ROLE_PASSWORD", kRolePassword}};
    }

    // Any name containing ".tmp-" counts as left over. The program's scratch files are named after
    // the target file followed by ".tmp-", as the file-size test shows.
    void expectNoScratchFiles() {
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << "a scratch file was left: " << entry.path().filename();
        }
    }

    TempFolder folder_;
};

// A default run must create the database, name DEMO_BARCODES.md in its output and hold boxes that
// a login with the role can count.
TEST_F(DemoToolTest, MakesADemoDatabaseForTheGivenUser) {
    const std::string file = folder_.file("demo.db");
    const ToolRun r = run({file}, credentials());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("DEMO_BARCODES.md"), std::string::npos) << r.out;
    auto connection = loginWithRole(file);
    EXPECT_GT(scalar(*connection, "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble(), 0.0);
    // Both streams are searched, since a password printed to either one would be exposed.
    for (const std::string& text : {r.out, r.err}) {
        EXPECT_EQ(text.find(kPassword), std::string::npos) << "a password was shown";
        EXPECT_EQ(text.find(kRolePassword), std::string::npos) << "a password was shown";
    }
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "a scratch file was left";
    }
}

// The environment map is empty, so every setting must come from the command line. The user is
// given as conferente and the login uses CONFERENTE, and that login must succeed. The company, the
// clock offset and the role password are each checked in the new session.
TEST_F(DemoToolTest, ArgumentsTakeThePlaceOfTheEnvironment) {
    const std::string file = folder_.file("argumentos.db");
    const ToolRun r = run({file, "--user", "conferente", "--password", "outra", "--role-password", "PAPELX",
                           "--company", "2", "--clock-offset", "-3600"},
                          {});
    ASSERT_EQ(r.status, 0) << r.err;
    auto connection = korva::korvadb::login(file, "CONFERENTE", "outra");
    EXPECT_EQ(scalar(*connection, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(connection->session().clockOffsetSeconds, -3600.0);
    EXPECT_EQ(errorCodeOf(*connection, "SET ROLE KORVA_USER IDENTIFIED BY PAPELX"), 0);
}

// One refused command line: its trace label, its arguments and environment, the exit status it
// must end with, and a fragment that must appear on stderr.
struct RefusalCase {
    const char* label;
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    int status;
    const char* says;
};

// Eleven cases are command-line errors and end with status 2. The user name that is no identifier
// (it starts with a digit) ends with 1. The role password holding double quotes is refused because
// it could close the quoted name it is written into.
TEST_F(DemoToolTest, RefusesABadCommandLineWithAClearMessage) {
    const std::string file = folder_.file("recusado.db");
    const std::map<std::string, std::string> noPassword = {{"KORVA_DB_USER", kUser},
                                                           {"KORVA_ROLE_PASSWORD", kRolePassword}};
    const std::map<std::string, std::string> noRole = {{"KORVA_DB_USER", kUser},
                                                       {"KORVA_DB_PASSWORD", kPassword}};
    const RefusalCase cases[] = {
        {"no file", {}, credentials(), 2, "no database file"},
        {"no login password", {file}, noPassword, 2, "KORVA_DB_PASSWORD"},
        {"no role password", {file}, noRole, 2, "KORVA_ROLE_PASSWORD"},
        {"no user",
         {file},
         {{"KORVA_DB_PASSWORD", kPassword}, {"KORVA_ROLE_PASSWORD", kRolePassword}},
         2,
         "KORVA_DB_USER"},
        {"box count not a number", {file, "--boxes", "muitas"}, credentials(), 2, "--boxes"},
        {"no boxes", {file, "--boxes", "0"}, credentials(), 2, "--boxes"},
        {"option without its value", {file, "--boxes"}, credentials(), 2, "--boxes needs a value"},
        {"unknown option", {file, "--rapido"}, credentials(), 2, "unknown option --rapido"},
        {"clock offset not a number",
         {file, "--clock-offset", "uma hora"},
         credentials(),
         2,
         "--clock-offset"},
        {"two files", {file, folder_.file("outro.db")}, credentials(), 2, "only one database file"},
        {"a role password that could end its quoted name",
         {file, "--role-password", "PAPEL\" OR \"X"},
         credentials(),
         2,
         "may hold only letters, digits, _, $ and #"},
        {"a user name that is no identifier",
         {file, "--user", "1OPERADOR"},
         credentials(),
         1,
         "invalid user name"},
    };
    // The same `file` path serves every case, so a case that created it would also make each later
    // case fail.
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolRun r = run(c.args, c.environment);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The "two files" case also names outro.db; only the first path is checked here, and the
        // scratch-file loop below covers the rest.
        EXPECT_FALSE(fs::exists(file)) << "nothing is made from a refused command line";
    }
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "a scratch file was left";
    }
}

// The first run creates the file. The second run, without --force, must end with 1, mention
// --force and leave the file byte for byte as it was. The third run, with --force and 500 boxes,
// replaces it and reports both the box count and a size in MB.
TEST_F(DemoToolTest, AnExistingDatabaseIsReplacedOnlyWithForce) {
    const std::string file = folder_.file("existente.db");
    ASSERT_EQ(run({file}, credentials()).status, 0);
    const std::string before = slurp(file);
    ToolRun r = run({file}, credentials());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(file), before);

    r = run({file, "--force", "--boxes", "500"}, credentials());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("500 boxes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" MB"), std::string::npos) << "the file size is reported: " << r.out;
    auto connection = loginWithRole(file);
    EXPECT_EQ(scalar(*connection, "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble(), 500.0);
    expectNoScratchFiles();
}

// Five targets that are not plant databases are each refused with status 1, with a reason of their
// own and with the shared "replaces only a plant database". Then a zero-length file is shown to be
// accepted with --force.
TEST_F(DemoToolTest, ForceReplacesNothingButAPlantDatabaseOrAnEmptyFile) {
    const fs::path document = folder_.path() / "documento.txt";
    std::ofstream(document) << "dados que não podem se perder";
    const fs::path otherDatabase = folder_.path() / "outro.db";
    // An engine database that has a table of its own but no plant schema, which is the case
    // "without the plant schema" covers.
    korva::engine::Connection::open(otherDatabase.string())->executeScript("CREATE TABLE T (A NUMBER)");
    const fs::path fifo = folder_.path() / "fila";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path emptyFolder = folder_.path() / "pasta";
    fs::create_directory(emptyFolder);
    const fs::path link = folder_.path() / "atalho.db";
    fs::create_symlink(document, link);
    struct Case {
        fs::path target;
        const char* says;
    } cases[] = {
        {document, "is not a plant database"}, {otherDatabase, "without the plant schema"},
        {fifo, "is not a regular file"},       {emptyFolder, "is a folder"},
        {link, "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.filename().string());
        // symlink_status looks at the link itself and not at what it points to, so a symbolic link
        // later replaced by a regular file would change the recorded type.
        const fs::file_type typeBefore = fs::symlink_status(c.target).type();
        // Contents are read only for regular files. Opening the fifo would block until a writer
        // appeared, and a folder cannot be read as a file.
        const std::string contentBefore =
            fs::is_regular_file(fs::symlink_status(c.target)) ? slurp(c.target) : "";
        const ToolRun r = run({c.target.string(), "--force"}, credentials());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("replaces only a plant database"), std::string::npos) << r.err;
        EXPECT_EQ(fs::symlink_status(c.target).type(), typeBefore);
        if (typeBefore == fs::file_type::regular) {
            EXPECT_EQ(slurp(c.target), contentBefore);
        }
    }
    // The document is also the symbolic link's target, so this confirms that neither the direct
    // run nor the run through the link changed it.
    EXPECT_EQ(slurp(document), "dados que não podem se perder");

    const std::string empty = folder_.file("vazio.db");
    // Creates a file of zero length, the one target other than a plant database that --force will
    // replace.
    std::ofstream(empty).close();
    const ToolRun r = run({empty, "--force"}, credentials());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(scalar(*loginWithRole(empty), "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble(), 0.0);
    expectNoScratchFiles();
}

// A limited run over an existing database must fail cleanly: the message names the file, says it
// is unchanged and reports the first failure. The old database must stay byte-identical and
// usable.
TEST_F(DemoToolTest, ARunStoppedByTheFileSizeLimitKeepsTheOldFileAndLeavesNothingBehind) {
    const std::string file = folder_.file("limite.db");
    ASSERT_EQ(run({file}, credentials()).status, 0);
    const std::string before = slurp(file);
    // 4 MB: far less than 20,000 boxes take.
    const ToolRun r = run({file, "--force", "--boxes", "20000"}, credentials(), "ulimit -f 8192");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot make " + file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(file + " is as it was"), std::string::npos) << r.err;
    // The first error must be the one reported. A "rollback" in the text would mean a later
    // cleanup error was shown instead.
    EXPECT_EQ(r.err.find("rollback"), std::string::npos) << "the first failure is the one told: " << r.err;
    EXPECT_EQ(slurp(file), before) << "the existing database was damaged";
    EXPECT_GT(scalar(*loginWithRole(file), "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble(), 0.0);
    expectNoScratchFiles();

    // What a run killed outright left behind is cleared by the next run; another program's file
    // of a similar name is not.
    const std::string fresh = folder_.file("novo.db");
    // Leftovers with a numeric suffix after ".tmp-" (and their -wal companion) count as this
    // program's, and the next run for the same target removes them. A suffix that is not numeric
    // belongs to someone else and must survive.
    std::ofstream(fresh + ".tmp-999999999") << "restos";
    std::ofstream(fresh + ".tmp-999999999-wal") << "restos";
    std::ofstream(fresh + ".tmp-anotacoes") << "de outra pessoa";
    // The cleanup run also fails under the same limit, so the leftovers are removed even on a run
    // that fails.
    EXPECT_EQ(run({fresh, "--boxes", "20000"}, credentials(), "ulimit -f 8192").status, 1);
    EXPECT_TRUE(fs::exists(fresh + ".tmp-anotacoes"));
    // The foreign file is removed by hand so that expectNoScratchFiles does not count it as the
    // program's.
    fs::remove(fresh + ".tmp-anotacoes");
    EXPECT_FALSE(fs::exists(fresh)) << "a half-made database was left under the name asked for";
    expectNoScratchFiles();
}

// --reset-credentials on an existing file: the old login password must throw, the old role
// password must give kRoleNotGranted, the new pair must work and the box count must stay the same.
// The new password must not appear in the output.
TEST_F(DemoToolTest, ResetCredentialsGivesAnExistingFileNewPasswordsAndKeepsItsData) {
    const std::string file = folder_.file("senhas.db");
    ASSERT_EQ(run({file}, credentials()).status, 0);
    const double boxes =
        scalar(*loginWithRole(file), "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble();

    const ToolRun r = run({file, "--reset-credentials"}, {{"KORVA_DB_USER", kUser},
                                                          {"KORVA_DB_PASSWORD", "senha-renovada"},
                                                          {"KORVA_ROLE_PASSWORD", "PAPELRENOVADO"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("senha-renovada"), std::string::npos) << "a password was shown";
    EXPECT_THROW(korva::korvadb::login(file, kUser, kPassword), korva::engine::Error);
    auto connection = korva::korvadb::login(file, kUser, "senha-renovada");
    EXPECT_EQ(errorCodeOf(*connection, std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword),
              korva::engine::kRoleNotGranted);
    connection->execute("SET ROLE KORVA_USER IDENTIFIED BY PAPELRENOVADO");
    EXPECT_EQ(scalar(*connection, "SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA").toDouble(), boxes);

    const std::string missing = folder_.file("nenhum.db");
    // Resetting a file that does not exist ends with 1 and must not create it as a side effect.
    const ToolRun none = run({missing, "--reset-credentials"}, credentials());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("does not exist"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(DemoToolTest, HelpDescribesTheCommandLine) {
    // Run with no environment, to show that --help needs no credentials. It must end with 0 and
    // mention every option and both password variables.
    const ToolRun r = run({"--help"}, {});
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--boxes", "--user", "--password", "--role-password", "--clock-offset",
                               "--force", "KORVA_DB_PASSWORD", "KORVA_ROLE_PASSWORD"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace korvadb_test
#endif
