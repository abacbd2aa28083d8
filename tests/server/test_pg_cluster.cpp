// The private server that scripts/pg-cluster starts for the tests, as any program meets it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "korva/data/driver.h"
#include "korva/server/server_driver.h"
#include "server_test_support.h"

namespace korva::server::testing {
namespace {

// Runs the statement and gives its first column as text, or the marker "<no row>" when there is no
// row, so a missing row fails the comparison with a readable value instead of throwing.
std::string firstValue(data::DriverConnection& connection, const std::string& sql) {
    auto cursor = connection.query(sql);
    return cursor->next() ? cursor->value(0).toText() : "<no row>";
}

// The login request carries no user or password, so everything the login needs must come from the
// URI and the password file it names, and no password may be written into the URI itself.
TEST(PrivateServer, TheOwnersUriWorksAsItIsAndHoldsNoPassword) {
    const std::string uri = ownerUri();
    ASSERT_FALSE(uri.empty()) << "the test server's folder holds no URI";
    EXPECT_TRUE(isServerUri(uri));
    EXPECT_EQ(uri.find("password="), std::string::npos) << uri;

    auto connection = data::connect({uri, "", ""});
    EXPECT_EQ(connection->driverName(), kServerDriverName);
    // The session runs as the korva role, read back through current_setting.
    EXPECT_EQ(firstValue(*connection, "SELECT current_setting('session_authorization') FROM DUAL"), "korva");
    // No TCP port: the socket in its folder is the only way in.
    EXPECT_EQ(firstValue(*connection, "SELECT current_setting('listen_addresses') FROM DUAL"), "");
    // The server's socket folder must be exactly the test server folder named by the environment.
    EXPECT_EQ(firstValue(*connection, "SELECT current_setting('unix_socket_directories') FROM DUAL"),
              std::getenv("KORVA_TEST_SERVER_DIR"));
}

TEST(PrivateServer, LoginsNeedTheirPassword) {
    const std::string uri = ownerUri();
    ASSERT_FALSE(uri.empty());
    // Everything from "&passfile=" on is cut, so the server gets no stored password; if the URI
    // has no such part, find gives npos and the whole URI is kept.
    const std::string withoutPassFile = uri.substr(0, uri.find("&passfile="));
    struct Case {
        const char* name;
        data::LoginRequest request;
    } cases[] = {
        {"no password at all", {withoutPassFile, "", ""}},
        {"a wrong password", {withoutPassFile, "korva", "not-the-password"}},
        {"a user the server does not know", {withoutPassFile, "ninguem", "x"}},
    };
    // Each case must be refused with the same code, so an unknown user cannot be told from a wrong
    // password.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            data::connect(c.request);
            // Reaching this line means the connect succeeded, which is itself the failure.
            ADD_FAILURE() << "logged in";
        } catch (const engine::Error& error) {
            EXPECT_EQ(error.code(), engine::kInvalidUsernamePassword) << error.what();
            // The wrong password must not be echoed into the error message.
            EXPECT_EQ(std::string(error.what()).find("not-the-password"), std::string::npos);
        }
    }
}

TEST(PrivateServer, RunsAsAnUnprivilegedUser) {
    const char* dir = std::getenv("KORVA_TEST_SERVER_DIR");
    ASSERT_NE(dir, nullptr);
    // The server's data folder must not be owned by root, and masking with 077 keeps only the
    // group and other permission bits, which must all be clear.
    struct stat data {};
    ASSERT_EQ(stat((std::string(dir) + "/data").c_str(), &data), 0);
    EXPECT_NE(data.st_uid, 0u) << "the server's files belong to root";
    EXPECT_EQ(data.st_mode & 077, 0u) << "the server's files are open to others";
    struct stat pass {};
    ASSERT_EQ(stat((std::string(dir) + "/pgpass").c_str(), &pass), 0);
    // The password file belongs to the user running the tests, since the client reads it.
    EXPECT_EQ(pass.st_uid, getuid());
    EXPECT_EQ(pass.st_mode & 077, 0u);
}

// A test run leaves no server behind it: remove stops the server and deletes its folder, and
// touches nothing else.
TEST(PrivateServer, RemoveStopsTheServerAndDeletesItsFolderOnly) {
    // A folder separate from the shared test server, so removing it cannot touch the server the
    // other tests use.
    const auto cluster = serverReachableFolder("korva-remove-");
    ASSERT_EQ(pgCluster("start", cluster), 0);
    std::string uri;
    // start writes the new server's URI into the uri file in its folder.
    std::getline(std::ifstream(cluster / "uri"), uri);
    ASSERT_NO_THROW(data::connect({uri, "", ""})->close());

    ASSERT_EQ(pgCluster("remove", cluster), 0);
    EXPECT_FALSE(std::filesystem::exists(cluster));
    EXPECT_THROW(data::connect({uri, "", ""}), engine::Error) << "the server still answers";
    // Removing a folder that no longer exists must still succeed.
    EXPECT_EQ(pgCluster("remove", cluster), 0) << "a folder already gone is nothing to do";

    const auto other = serverReachableFolder("korva-not-a-server-");
    std::ofstream(other / "keep.txt") << "data";
    // A folder holding only an ordinary file is refused with a non-zero status.
    EXPECT_NE(pgCluster("remove", other), 0);
    EXPECT_TRUE(std::filesystem::exists(other / "keep.txt")) << "a folder pg-cluster did not make was deleted";
    // pg-cluster refused, so the test deletes its own folder.
    std::filesystem::remove_all(other);
}

}  // namespace
}  // namespace korva::server::testing
