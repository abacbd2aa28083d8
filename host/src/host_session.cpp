/*
 * Opens the database session the host hands to the label query plug-in. The constructor picks the
 * database (the option, else the configured file), checks a local file before any login, logs in
 * with the database password, then enables the KORVA_USER role and sets the company. Each failure
 * raises HostError with a message naming its cause. Afterwards writeHandover inserts the *BDE*
 * handover rows, and the remaining methods count, mark and check korva_session rows to see whether
 * the session's rows stayed its own.
 */
#include "host_session.h"

#include <unistd.h>

#include <QFileInfo>

#include "korva/engine/error.h"
#include "korva/engine/role_password.h"
#include "korva/korvadb/korvadb.h"
#include "korva/server/server_driver.h"
#include "korva/platform/settings.h"

namespace korva::host {

namespace {

// A secret that cannot be read raises HostError with the platform's message for that secret.
QString requireSecret(platform::Secret secret) {
    if (auto value = platform::readSecret(secret)) {
        return *value;
    }
    throw HostError(platform::missingSecretMessage(secret));
}

HostError fileError(const QString& text, const QString& file) {
    return HostError(text.arg(file).toStdString());
}

// What is wrong with the database file before anyone logs in; each fault its own message, none
// of them a hint about the login, and the file left as it was.
void checkDatabaseFile(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists()) {
        throw fileError(
            QStringLiteral("the database file %1 does not exist (create one with: korva-demo-db %1)"), file);
    }
    if (info.isDir()) {
        throw fileError(QStringLiteral("%1 is a folder, not a database file"), file);
    }
    if (!info.isFile()) {
        throw fileError(QStringLiteral("%1 is not a regular file, not a database file"), file);
    }
    // A zero-byte file gets its own message before any attempt to read a schema from it.
    if (info.size() == 0) {
        throw fileError(QStringLiteral("the database file %1 is empty: it holds no plant database (make one "
                                       "with: korva-demo-db --force %1)"),
                        file);
    }
    std::optional<int> version;
    try {
        // A read error is wrapped with the file name; an empty result means the file is readable
        // but holds no plant database.
        version = korvadb::schemaVersionOfFile(file.toStdString());
    } catch (const std::exception& error) {
        throw HostError(QStringLiteral("cannot read the database file %1: %2")
                            .arg(file, QString::fromUtf8(error.what()))
                            .toStdString());
    }
    if (!version) {
        throw fileError(
            QStringLiteral("the file %1 holds no plant database (make one with: korva-demo-db --force %1)"),
            file);
    }
    // Only a newer schema is refused; older versions pass this check.
    if (*version > korvadb::kSchemaVersion) {
        throw HostError(QStringLiteral("the database file %1 has schema version %2; this korva-host knows "
                                       "version %3 at most")
                            .arg(file)
                            .arg(*version)
                            .arg(korvadb::kSchemaVersion)
                            .toStdString());
    }
}

}  // namespace

HostSession::HostSession(const Options& options) {
    // file_ may be a server URI, and only something that is not a URI is checked as a local file.
    file_ = options.database.isEmpty() ? platform::configuredDatabaseFile() : options.database;
    user_ = platform::configuredUserName();
    if (!server::isServerUri(file_.toStdString())) {
        checkDatabaseFile(file_);
    }
    // login must come first: setUp runs its statements on the connection login opens.
    login(requireSecret(platform::Secret::DatabasePassword));
    setUp(requireSecret(platform::Secret::RolePassword), options.company);
}

HostSession::~HostSession() {
    // Only an opened connection is closed.
    if (connection_) {
        connection_->close();
    }
}

QString HostSession::databaseShown() const {
    // This display form is used in the error messages and in the SERVER NAME handover row alike.
    return QString::fromStdString(server::uriForDisplay(file_.toStdString()));
}

void HostSession::login(const QString& password) {
    try {
        connection_ = data::connect({file_.toStdString(), user_.toStdString(), password.toStdString()});
    } catch (const std::exception& error) {
        // Only a refused login is about the user and password; a locked, corrupt or cut-short
        // file says so in its own message.
        const auto* serverError = dynamic_cast<const engine::Error*>(&error);
        // Only the engine's invalid-username-or-password code adds the hint about the environment
        // settings; every other error keeps just its own text.
        const bool refused = serverError && serverError->code() == engine::kInvalidUsernamePassword;
        throw HostError(
            QStringLiteral("cannot log in to %1 as %2: %3%4")
                .arg(databaseShown(), user_, QString::fromUtf8(error.what()),
                     refused ? QStringLiteral(" (check KORVA_USER_NAME and KORVA_DB_PASSWORD)") : QString())
                .toStdString());
    }
}

void HostSession::setUp(const QString& rolePassword, std::optional<int> company) {
    // A password the engine's check rejects raises its own message and is never sent to the
    // database.
    if (auto problem = engine::rolePasswordProblem(rolePassword.toStdString())) {
        throw HostError("the password of the role KORVA_USER (KORVA_ROLE_PASSWORD) " + *problem);
    }
    try {
        connection_->execute(engine::setRoleStatement("KORVA_USER", rolePassword.toStdString()));
    } catch (const std::exception& error) {
        throw HostError(std::string("cannot enable the role KORVA_USER: ") + error.what() +
                        " (check KORVA_ROLE_PASSWORD)");
    }
    try {
        // NLS parameters are set first, then the company if one was given. The company is always
        // read back from the package, so without --company company_ holds the user's default.
        connection_->execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
        if (company) {
            connection_->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;",
                                 engine::Params{{"empresa", engine::Value(*company)}});
        }
        auto cursor = connection_->query("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual");
        // No row gives 0. The value is read as a double and cut to int.
        company_ = cursor->next() ? static_cast<int>(cursor->value(0).toDouble()) : 0;
    } catch (const std::exception& error) {
        throw HostError(std::string("cannot set the session up: ") + error.what());
    }
}

void HostSession::insertSessionRow(const std::string& name, const std::string& value, int position) {
    connection_->execute(
        "insert into korva.korva_session (name, c_value, n_value) values (:name, :value, :position)",
        engine::Params{{"name", engine::Value(name)},
                       {"value", engine::Value(value)},
                       {"position", engine::Value(position)}});
}

void HostSession::writeHandover(std::optional<int> language) {
    try {
        int position = 0;
        // Positions run 1 to 3, or 1 to 4 with a language, in insertion order; the language row is
        // written only when a language was given.
        insertSessionRow("*BDE*SERVER NAME", databaseShown().toStdString(), ++position);
        insertSessionRow("*BDE*USER NAME", user_.toStdString(), ++position);
        insertSessionRow("*BDE*DEFAULT COMPANY", std::to_string(company_), ++position);
        if (language) {
            insertSessionRow("*BDE*LANGUAGE", std::to_string(*language), ++position);
        }
    } catch (const std::exception& error) {
        throw HostError(std::string("cannot write the session handover rows: ") + error.what());
    }
}

int HostSession::handoverRowsLeft() {
    // Counts the rows whose names begin with *BDE*, which is the prefix every writeHandover row
    // uses.
    auto cursor = connection_->query("select count(*) from korva.korva_session where name like '*BDE*%'");
    return cursor->next() ? static_cast<int>(cursor->value(0).toDouble()) : 0;
}

void HostSession::markSessionRow(const std::string& name) {
    // The row holds this process's id as its text and position 0, so rows that two processes
    // marked with the same name can be told apart.
    insertSessionRow(name, std::to_string(getpid()), 0);
}

// True only when exactly one row matches the prefix and its name equals name. For example, rows
// "X1" and "X2" under prefix "X" give false even when name is "X1", and no rows at all give false.
bool HostSession::sessionRowsAreOwn(const std::string& name, const std::string& namePrefix) {
    // The prefix goes into LIKE, so any '_' or '%' inside it also acts as a wildcard.
    auto cursor = connection_->query("select name from korva.korva_session where name like :prefix",
                                     engine::Params{{"prefix", engine::Value(namePrefix + "%")}});
    int rows = 0;
    bool own = true;
    while (cursor->next()) {
        ++rows;
        own = own && cursor->value(0).toText() == name;
    }
    return own && rows == 1;
}

}  // namespace korva::host
