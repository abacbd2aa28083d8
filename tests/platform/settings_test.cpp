// Settings from the user's configuration folder, overridden by the environment; secrets only
// from the environment or the keyring.
#include <gtest/gtest.h>

#include "korva/platform/gtest_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "korva/platform/settings.h"

namespace {

using namespace korva::platform;

// Every variable the settings read, cleared before and after each test so values from the shell or
// an earlier test cannot leak into a case.
const char* const kVariables[] = {"KORVA_SERVER_NAME", "KORVA_USER_NAME",     "KORVA_DATABASE",
                                  "KORVA_SOUND_ERROR", "KORVA_SOUND_OK",      "KORVA_SERIAL_COM2",
                                  "KORVA_DB_PASSWORD", "KORVA_ROLE_PASSWORD", "KORVA_KEYRING"};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // Pointing XDG_CONFIG_HOME at the temporary folder puts the settings file at
        // korva/korva.ini inside it, as the first test checks.
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        for (const char* name : kVariables) {
            qunsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : kVariables) {
            qunsetenv(name);
        }
    }
    // Writes korva.ini under the temporary folder; the QFile destructor closes the file at the
    // end. A failed ASSERT here leaves only this helper, not the test.
    void writeSettings(const QByteArray& content) {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("korva")));
        QFile file(home.path() + QStringLiteral("/korva/korva.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QTemporaryDir home;
};

TEST_F(SettingsTest, FileLivesInTheUserConfigurationFolder) {
    EXPECT_EQ(settingsFilePath(), home.path() + QStringLiteral("/korva/korva.ini"));
}

// A variable that is set wins even when empty, a key present in the file comes next, and a key in
// neither gives its default: the ok sound falls back to its built-in path and the database file to
// empty text.
TEST_F(SettingsTest, EnvironmentThenFileThenDefault) {
    writeSettings(
        "[database]\nserver_name=plant-db\nuser_name=operador\n"
        "[sound]\nerror=/sons/erro-da-planta.wav\n");
    struct Case {
        // Refers to the settings:: objects themselves, which carry the variable name.
        const SettingKey& key;
        const char* environment;  // nullptr: not set
        const char* expected;
    };
    const Case cases[] = {
        {settings::serverName, nullptr, "plant-db"},
        {settings::serverName, "other-db", "other-db"},
        {settings::serverName, "", ""},  // a variable that is set wins, even empty
        {settings::userName, nullptr, "operador"},
        {settings::errorSound, nullptr, "/sons/erro-da-planta.wav"},
        {settings::errorSound, "/sons/outro.wav", "/sons/outro.wav"},
        {settings::okSound, nullptr, "C:\\Work\\Ok.wav"},
        {settings::databaseFile, nullptr, ""},
    };
    for (const Case& c : cases) {
        if (c.environment) {
            qputenv(c.key.environmentVariable, c.environment);
        } else {
            qunsetenv(c.key.environmentVariable);
        }
        EXPECT_EQ(settingValue(c.key), QString::fromUtf8(c.expected))
            << c.key.environmentVariable << "=" << (c.environment ? c.environment : "(unset)");
        // Unset after each case so the next one starts from the file again.
        qunsetenv(c.key.environmentVariable);
    }
}

TEST_F(SettingsTest, DefaultsWithoutAnySettingsFile) {
    EXPECT_EQ(settingValue(settings::errorSound), QStringLiteral("C:\\Work\\Erro.wav"));
    EXPECT_EQ(settingValue(settings::okSound), QStringLiteral("C:\\Work\\Ok.wav"));
    EXPECT_EQ(settingValue(settings::serverName), QString());
}

// The variable for COM2 beats the file, com3 finds the COM3 entry, and COM9, mapped nowhere, comes
// back unchanged.
TEST_F(SettingsTest, SerialPortsMapToDevices) {
    writeSettings("[serial]\nCOM2=/dev/ttyUSB0\nCOM3=/dev/ttyS2\n");
    qputenv("KORVA_SERIAL_COM2", "/dev/ttyACM0");
    EXPECT_EQ(serialDevice(QStringLiteral("COM2")), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(serialDevice(QStringLiteral("com3")), QStringLiteral("/dev/ttyS2"))
        << "names match in upper case";
    EXPECT_EQ(serialDevice(QStringLiteral("COM9")), QStringLiteral("COM9")) << "unmapped: the name itself";
}

// The file holds a password under many spellings in two sections; with the keyring turned off none
// of them is read. Once the variables are set, their values come back.
TEST_F(SettingsTest, SecretsAreNeverReadFromTheSettingsFile) {
    writeSettings(
        "[database]\npassword=from-file\nKORVA_DB_PASSWORD=from-file\ndb-password=from-file\n"
        "role_password=from-file\n[secrets]\nKORVA_ROLE_PASSWORD=from-file\n"
        "KORVA_DB_PASSWORD=from-file\nKORVA_ROLE_PASSWORD=from-file\n");
    qputenv("KORVA_KEYRING", "off");
    EXPECT_EQ(readSecret(Secret::DatabasePassword), std::nullopt);
    EXPECT_EQ(readSecret(Secret::RolePassword), std::nullopt);

    qputenv("KORVA_DB_PASSWORD", "s3nha");
    qputenv("KORVA_ROLE_PASSWORD", "R0LE");
    EXPECT_EQ(readSecret(Secret::DatabasePassword), QStringLiteral("s3nha"));
    EXPECT_EQ(readSecret(Secret::RolePassword), QStringLiteral("R0LE"));
}

// readSecret must answer with no value when the keyring cannot be reached, rather than fail.
TEST_F(SettingsTest, MissingKeyringIsSimplyNotFound) {
    // A session bus address that leads nowhere: the keyring cannot be reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path() + "/no-bus").toUtf8());
    EXPECT_EQ(readSecret(Secret::DatabasePassword), std::nullopt);
    EXPECT_EQ(readSecret(Secret::RolePassword), std::nullopt);
}

}  // namespace
