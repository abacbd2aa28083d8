#include "host_session.h"

#include <QFileInfo>

#include "korva/engine/error.h"
#include "korva/korvadb/korvadb.h"
#include "korva/platform/settings.h"

namespace korva::host {

namespace {

QString requireSecret(platform::Secret secret) {
    if (auto value = platform::readSecret(secret)) {
        return *value;
    }
    throw HostError(platform::missingSecretMessage(secret));
}

}  // namespace

HostSession::HostSession(const Options& options) {
    file_ = options.database.isEmpty() ? platform::configuredDatabaseFile() : options.database;
    user_ = platform::configuredUserName();
    if (!QFileInfo(file_).isFile()) {
        throw HostError(
            QStringLiteral("the database file %1 does not exist (create one with: korva-demo-db %1)")
                .arg(file_)
                .toStdString());
    }
    login(requireSecret(platform::Secret::DatabasePassword));
    setUp(requireSecret(platform::Secret::RolePassword), options.company);
}

HostSession::~HostSession() {
    if (connection_) {
        connection_->close();
    }
}

void HostSession::login(const QString& password) {
    try {
        connection_ = korvadb::login(file_.toStdString(), user_.toStdString(), password.toStdString());
    } catch (const std::exception& error) {
        throw HostError(
            QStringLiteral("cannot log in to %1 as %2: %3 (check KORVA_USER_NAME and KORVA_DB_PASSWORD)")
                .arg(file_, user_, QString::fromUtf8(error.what()))
                .toStdString());
    }
}

void HostSession::setUp(const QString& rolePassword, std::optional<int> company) {
    if (!platform::plainRolePassword(rolePassword)) {
        throw HostError(
            "the password of the role KORVA_USER (KORVA_ROLE_PASSWORD) may hold only letters, digits, _, $ "
            "and #");
    }
    try {
        connection_->execute("SET ROLE KORVA_USER IDENTIFIED BY \"" + rolePassword.toStdString() + "\"");
    } catch (const std::exception& error) {
        throw HostError(std::string("cannot enable the role KORVA_USER: ") + error.what() +
                        " (check KORVA_ROLE_PASSWORD)");
    }
    try {
        connection_->execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
        if (company) {
            connection_->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;",
                                 engine::Params{{"empresa", engine::Value(*company)}});
        }
        auto cursor = connection_->query("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual");
        company_ = cursor->next() ? static_cast<int>(cursor->value(0).toDouble()) : 0;
    } catch (const std::exception& error) {
        throw HostError(std::string("cannot set the session up: ") + error.what());
    }
}

void HostSession::insertParameter(const std::string& name, const std::string& value, int position) {
    connection_->execute(
        "insert into korva.korva_session (name, c_value, n_value) values (:name, :value, :position)",
        engine::Params{{"name", engine::Value("*BDE*" + name)},
                       {"value", engine::Value(value)},
                       {"position", engine::Value(position)}});
}

void HostSession::writeHandover(std::optional<int> language) {
    try {
        int position = 0;
        insertParameter("SERVER NAME", file_.toStdString(), ++position);
        insertParameter("USER NAME", user_.toStdString(), ++position);
        insertParameter("DEFAULT COMPANY", std::to_string(company_), ++position);
        if (language) {
            insertParameter("LANGUAGE", std::to_string(*language), ++position);
        }
    } catch (const std::exception& error) {
        throw HostError(std::string("cannot write the session handover rows: ") + error.what());
    }
}

int HostSession::handoverRowsLeft() {
    auto cursor = connection_->query("select count(*) from korva.korva_session where name like '*BDE*%'");
    return cursor->next() ? static_cast<int>(cursor->value(0).toDouble()) : 0;
}

}  // namespace korva::host
