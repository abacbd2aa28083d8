#pragma once
// Workstation settings and secrets.
//
// Settings live in one INI file in the user's configuration folder,
//     <configuration folder>/korva/korva.ini   (on Linux ~/.config/korva/korva.ini, or
//                                               $XDG_CONFIG_HOME/korva/korva.ini)
// and every one can be overridden by an environment variable (a variable that is set wins, even
// when empty):
//
//   setting                 INI key              environment variable   default
//   database server name    database/server_name KORVA_SERVER_NAME      (empty)
//   login user              database/user_name   KORVA_USER_NAME        (empty)
//   embedded database file  database/file        KORVA_DATABASE         (empty)
//   error sound file        sound/error          KORVA_SOUND_ERROR      C:\Work\Erro.wav
//   success sound file      sound/ok             KORVA_SOUND_OK         C:\Work\Ok.wav
//   serial port mapping     serial/COMn          KORVA_SERIAL_COMn      (the port name itself)
//
// Secrets (the login password and the role password) have no built-in value and are never read
// from the settings file. They come from the environment (KORVA_DB_PASSWORD, KORVA_ROLE_PASSWORD)
// or else from the system keyring, under the attributes service=korva and key=db-password or
// key=role-password (`secret-tool store --label=KORVA service korva key db-password`). Setting
// KORVA_KEYRING=off skips the keyring. A missing keyring means "not found". Secrets are never
// logged or shown by this layer.
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>

namespace korva::platform {

struct SettingKey {
    const char* iniKey;
    const char* environmentVariable;
    const char* defaultValue;
};

namespace settings {
inline constexpr SettingKey serverName{"database/server_name", "KORVA_SERVER_NAME", ""};
inline constexpr SettingKey userName{"database/user_name", "KORVA_USER_NAME", ""};
inline constexpr SettingKey databaseFile{"database/file", "KORVA_DATABASE", ""};
inline constexpr SettingKey errorSound{"sound/error", "KORVA_SOUND_ERROR", "C:\\Work\\Erro.wav"};
inline constexpr SettingKey okSound{"sound/ok", "KORVA_SOUND_OK", "C:\\Work\\Ok.wav"};
}  // namespace settings

// The settings file's path (it need not exist).
QString settingsFilePath();

// The value of a setting: environment, then the settings file, then the default.
QString settingValue(const SettingKey& key);

// The first of the settings whose value is not blank, trimmed; empty when none has one.
QString firstSettingValue(std::initializer_list<SettingKey> keys);

// The plant database the settings name (server name, else database file), else the embedded
// database korva/korva.db in the user's data folder.
QString configuredDatabaseFile();
// The login user the settings name, else korva$admin.
QString configuredUserName();

// The device a serial port name (e.g. "COM2") is mapped to: KORVA_SERIAL_COM2, then the INI key
// serial/COM2, else the port name itself. Port names are matched in upper case.
QString serialDevice(const QString& portName);

enum class Secret { DatabasePassword, RolePassword };

// The environment variable that carries a secret.
const char* secretEnvironmentVariable(Secret secret);

// The secret from the environment or the keyring; nothing when neither has it.
std::optional<QString> readSecret(Secret secret);

// Which secret is missing and how to give it ("the database login password is not set: set the
// environment variable ... or store it in the system keyring (...)").
std::string missingSecretMessage(Secret secret);

}  // namespace korva::platform
