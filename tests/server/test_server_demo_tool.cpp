// korva-demo-db given a server address: the same demo and plant-scale sets as in a file, its
// refusals, and no password ever shown.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "korva/data/driver.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "server_test_support.h"

namespace korva::server::testing {
namespace {

namespace fs = std::filesystem;
using engine::Value;

// Given to the tool through the environment in run, then used again by login to read the plant
// back.
constexpr const char* kUserPassword = "senha-da-demo";
// Role password for SET ROLE KORVA_USER, passed to the tool and reused by login.
constexpr const char* kRolePassword = "DEMO2024ROLE";

// status is the tool's exit code, or -1 when the process did not exit normally.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Single-quotes text for the shell: each embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Every plant table whose rows the sets write.
const char* kTables[] = {
    "KORVA_FIS.EMPRESA",        "KORVA_FIS.LANCAMENTO_CONTABIL", "KORVA_PCP.LOTE_ENTRADA",
    "KORVA_PCP.LOTE_ENTRADA_ESTORNO", "KORVA_PCP.PALLET", "KORVA_PCP.QUARTEIO",       "KORVA_PCP.ENDERECAMENTO_CAIXA",
    "KORVA_PEC.LOTE_ABATE",     "KORVA_VEN.PRODUTO",             "KORVA_MAT.CAMARA",
};

// Each test gets its own scratch database, a login name of its own and a temporary folder for the
// file plant and the tool's captured output.
class ServerDemoTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!database_.available())
            GTEST_SKIP() << "no test server (ctest starts one)";
        std::random_device random;
        // A login of its own: logins belong to the whole server, which other tests share.
        user_ = "OPERADOR_" + std::to_string(random() % 1000000);
        folder_ = fs::temp_directory_path() / ("korva-demo-tool-" + std::to_string(random()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Builds one shell command that passes the user and both passwords as environment variables
    // through env, quotes each argument, sends stdout and stderr to files in the folder, and reads
    // them back after the tool ends.
    ToolRun run(const std::vector<std::string>& args) {
        std::string command = "env KORVA_DB_USER=" + user_ + " KORVA_DB_PASSWORD=" +
                              quoted(kUserPassword) + " KORVA_ROLE_PASSWORD=" + kRolePassword + " " +
                              quoted(KORVA_DEMO_DB_PROGRAM);
        for (const std::string& arg : args)
            command += " " + quoted(arg);
        const fs::path out = folder_ / "out.txt";
        const fs::path err = folder_ / "err.txt";
        command += " > " + quoted(out.string()) + " 2> " + quoted(err.string());
        const int raw = std::system(command.c_str());
        // std::system returns a wait status; WIFEXITED and WEXITSTATUS turn it into the exit code.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }

    // The plant as its login reads it, with the role.
    std::shared_ptr<data::DriverConnection> login(const std::string& server) {
        // Connects with the login the tool created, then enables KORVA_USER with the role password
        // the tool was given.
        auto connection = data::connect({server, user_, kUserPassword});
        connection->execute(std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword);
        return connection;
    }

    // Row count of each table in kTables (-1 when the count gives no row), plus the rounded total
    // weight and the highest box number, so two plants compare with one map equality.
    static std::map<std::string, double> counts(data::DriverConnection& connection) {
        std::map<std::string, double> out;
        for (const char* table : kTables) {
            auto cursor = connection.query(std::string("SELECT COUNT(*) FROM ") + table);
            out[table] = cursor->next() ? cursor->value(0).toDouble() : -1;
        }
        auto weights = connection.query("SELECT SUM(PESO), MAX(NUMERO_CAIXA) FROM KORVA_PCP.LOTE_ENTRADA");
        if (weights->next()) {
            // To the gram: the file sums in binary floating point, the server exactly.
            out["net weight"] = std::round(weights->value(0).toDouble() * 1000.0) / 1000.0;
            out["last number"] = weights->value(1).toDouble();
        }
        return out;
    }

    // Passing this path instead of a server URI makes the tool build the plant in a file.
    std::string file() const { return (folder_ / "plant.db").string(); }

    ScratchDatabase database_;
    std::string user_;
    fs::path folder_;
};

TEST_F(ServerDemoTool, TheDemoSetOnTheServerIsTheFilesOne) {
    const ToolRun server = run({database_.uri()});
    ASSERT_EQ(server.status, 0) << server.err;
    EXPECT_NE(server.out.find("demo set"), std::string::npos) << server.out;
    const ToolRun onFile = run({file()});
    ASSERT_EQ(onFile.status, 0) << onFile.err;
    const auto expected = counts(*login(file()));
    // Guards against two empty plants comparing equal.
    EXPECT_GT(expected.at("KORVA_PCP.LOTE_ENTRADA"), 0);
    EXPECT_EQ(counts(*login(database_.uri())), expected);
}

TEST_F(ServerDemoTool, APlantIsReplacedOnlyWithForceAndARefusedRunChangesNothing) {
    ASSERT_EQ(run({database_.uri()}).status, 0);
    const auto before = counts(*login(database_.uri()));
    // A second run without --force must exit with 1 and leave the counts untouched.
    const ToolRun again = run({database_.uri(), "--boxes", "500"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already holds the plant; give --force to replace it"), std::string::npos) << again.err;
    EXPECT_EQ(counts(*login(database_.uri())), before);
    // A run that fails half-way (the login name is an administrator's) leaves the plant as it was.
    const ToolRun clash = run({database_.uri(), "--force", "--user", "korva"});
    EXPECT_EQ(clash.status, 1) << clash.out;
    EXPECT_NE(clash.err.find("is as it was"), std::string::npos) << clash.err;
    EXPECT_EQ(counts(*login(database_.uri())), before);
    // With --force the plant is rebuilt at the requested size of 500 boxes.
    const ToolRun forced = run({database_.uri(), "--force", "--boxes", "500"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(counts(*login(database_.uri())).at("KORVA_PCP.LOTE_ENTRADA"), 500.0);
}

TEST_F(ServerDemoTool, ThePlantScaleSetOnTheServerIsTheFilesOne) {
    // The same box count and seed on both targets, so the generated sets must match table by
    // table.
    const ToolRun server = run({database_.uri(), "--boxes", "3100", "--seed", "7"});
    ASSERT_EQ(server.status, 0) << server.err;
    EXPECT_NE(server.out.find("plant-scale set: 3100 boxes"), std::string::npos) << server.out;
    ASSERT_EQ(run({file(), "--boxes", "3100", "--seed", "7"}).status, 0);
    EXPECT_EQ(counts(*login(database_.uri())), counts(*login(file())));
    // The screens' lookups find a generated box by its number.
    auto connection = login(database_.uri());
    // The box number the library gives for index 3099 must be found exactly once on the server.
    auto box = connection->query("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = :n",
                                 {{"n", korvadb::plantBoxNumber(3099)}});
    ASSERT_TRUE(box->next());
    EXPECT_EQ(box->value(0).toDouble(), 1.0);
}

TEST_F(ServerDemoTool, APasswordInTheAddressIsNeverShown) {
    const std::string uri = database_.uri();
    // Swaps the password file for a password written into the query string of the address.
    const std::string withPassword = uri.substr(0, uri.find("&passfile=")) + "&password=Segredo%2399";
    const ToolRun refused = run({withPassword});
    EXPECT_EQ(refused.status, 1);
    // The tool shows the password as "***" and the real text appears in neither output.
    EXPECT_NE(refused.err.find("password=***"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("Segredo"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out.find("Segredo"), std::string::npos) << refused.out;
}

}  // namespace
}  // namespace korva::server::testing
