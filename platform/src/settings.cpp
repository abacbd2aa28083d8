/*
 * Looks up the program's settings: an environment variable wins, then the INI file under the
 * user's configuration location, then the key's default. Secrets come from their environment
 * variable, then the system keyring unless KORVA_KEYRING is off. The database file and the login
 * name take the first non-blank of their keys and fall back to fixed values.
 */
#include "korva/platform/settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

#include "keyring.h"

namespace korva::platform {

namespace {

// The keyring lookup key for a secret; missingSecretMessage prints the same key, so the two stay
// in step.
const char* keyringKeyOf(Secret secret) {
    return secret == Secret::DatabasePassword ? "db-password" : "role-password";
}

// Tells an unset variable from one set to an empty string: the latter yields an empty value, not
// nullopt.
std::optional<QString> environmentValue(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qEnvironmentVariable(name);
}

QString fileValue(const QString& iniKey, const QString& fallback) {
    QSettings file(settingsFilePath(), QSettings::IniFormat);
    return file.value(iniKey, fallback).toString();
}

// Port names become part of an environment variable's name: anything but letters and digits
// turns into an underscore.
QString portKey(const QString& portName) {
    // Example: " /dev/ttyS0 " becomes "_DEV_TTYS0". Letters outside A–Z after upper-casing, such
    // as 'É', also become '_'.
    QString key = portName.trimmed().toUpper();
    for (QChar& c : key) {
        if (!(c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))) {
            c = QLatin1Char('_');
        }
    }
    return key;
}

}  // namespace

QString settingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/korva/korva.ini");
}

QString settingValue(const SettingKey& key) {
    // A variable set to an empty string still wins over the file and the default here;
    // firstSettingValue then treats that key as blank.
    if (auto value = environmentValue(key.environmentVariable)) {
        return *value;
    }
    return fileValue(QString::fromLatin1(key.iniKey), QString::fromUtf8(key.defaultValue));
}

QString serialDevice(const QString& portName) {
    const QString key = portKey(portName);
    // A name that is blank after trimming has no key and is returned as given, untrimmed.
    if (key.isEmpty()) {
        return portName;
    }
    // For "com1" the variable is KORVA_SERIAL_COM1 and the INI key serial/COM1, with "com1" as the
    // fallback device.
    const QByteArray variable = "KORVA_SERIAL_" + key.toLatin1();
    if (auto value = environmentValue(variable.constData())) {
        return *value;
    }
    return fileValue(QStringLiteral("serial/") + key, portName.trimmed());
}

const char* secretEnvironmentVariable(Secret secret) {
    return secret == Secret::DatabasePassword ? "KORVA_DB_PASSWORD" : "KORVA_ROLE_PASSWORD";
}

std::optional<QString> readSecret(Secret secret) {
    // Unlike settingValue, an empty variable counts as unset, so the keyring is tried next.
    const QString fromEnvironment = qEnvironmentVariable(secretEnvironmentVariable(secret));
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    // "off" in any letter case skips the keyring, leaving nullopt when the variable is empty.
    if (qEnvironmentVariable("KORVA_KEYRING").compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    if (auto stored = keyring::lookup(keyringKeyOf(secret))) {
        return QString::fromStdString(*stored);
    }
    return std::nullopt;
}

QString firstSettingValue(std::initializer_list<SettingKey> keys) {
    for (const SettingKey& key : keys) {
        const QString value = settingValue(key).trimmed();
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

QString configuredDatabaseFile() {
    // serverName is tried before databaseFile; when both are blank or only whitespace, korva.db
    // under the user's data location is used.
    const QString configured = firstSettingValue({settings::serverName, settings::databaseFile});
    if (!configured.isEmpty()) {
        return configured;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/korva/korva.db");
}

QString configuredUserName() {
    const QString user = firstSettingValue({settings::userName});
    return user.isEmpty() ? QStringLiteral("korva$admin") : user;
}

std::string missingSecretMessage(Secret secret) {
    const char* what =
        secret == Secret::DatabasePassword ? "database login password" : "password of the role KORVA_USER";
    return std::string("the ") + what + " is not set: set the environment variable " +
           secretEnvironmentVariable(secret) +
           " or store it in the system keyring (secret-tool store --label=KORVA service korva key " +
           keyringKeyOf(secret) + ")";
}

}  // namespace korva::platform
