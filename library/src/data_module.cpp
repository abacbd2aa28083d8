/*
 * Builds the library's shared data module, which holds the Oracle database Database1, a language
 * dispatcher and a localizer. Database1 starts from DefaultParams and connects through
 * connectWithStoredPassword, so the stored login password goes beside its parameter list rather
 * than into it. After each connect, Database1AfterConnect runs three statements on the new session
 * in a fixed order: it sets the role, then the NLS parameters, then the company. Secrets are read
 * through platform::readSecret, and a missing one raises SettingError.
 */
#include "korva/library/data_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "korva/data/database.h"
#include "korva/data/query.h"
#include "korva/engine/role_password.h"
#include "korva/platform/application.h"
#include "korva/platform/formats.h"
#include "korva/platform/guard.h"
#include "korva/platform/settings.h"

namespace korva::library {

// Set by the library's start-up and emptied by its tear-down; nullptr outside that span.
TDataModule_Library* DataModule_Library = nullptr;

namespace {

// Shared by Database1AfterConnect and SetEmpresa; the company code is bound to :empresa as a
// float.
const char* const kSetEmpresa = "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;";

// The message starts a sentence here.
QString requireSecret(platform::Secret secret) {
    if (auto value = platform::readSecret(secret)) {
        return *value;
    }
    // The first character is overwritten with 'T' before the message is thrown.
    std::string message = platform::missingSecretMessage(secret);
    message[0] = 'T';
    throw SettingError(message);
}

// Database1 logs in with its own parameter list; the password never enters that list.
std::shared_ptr<data::DriverConnection> connectWithStoredPassword(const data::TDatabase& database) {
    // The password is read anew at each connect, so a missing secret makes that connect fail with
    // SettingError, not the module's construction.
    return data::connectDatabase(database, requireLoginPassword().toStdString());
}

}  // namespace

QString requireLoginPassword() {
    return requireSecret(platform::Secret::DatabasePassword);
}

QString requireRolePassword() {
    return requireSecret(platform::Secret::RolePassword);
}

// The dispatcher and Database1 come before the localizer; the AfterConnect hook makes every later
// connect of Database1 run the session set-up.
TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main = new TsiLangDispatcher(this);

    database1_ = std::make_unique<data::TDatabase>();
    data::TDatabase& database = *database1_;
    database.DriverName = "ORACLE";
    database.LoginPrompt = false;
    database.Params().Assign(DefaultParams());
    database.SetConnectFunction(connectWithStoredPassword);
    database.AfterConnect = [this](data::TDatabase& sender) { Database1AfterConnect(sender); };
    database.SetDatabaseName(kDatabaseName);  // refused when another database has the name

    cxLocalizer = new TcxLocalizer(this);
}

TDataModule_Library::~TDataModule_Library() {
    // The database goes first: an adopted connection is released, never closed.
    database1_.reset();
}

// The module is returned even when loading the translation file fails. The failure is delivered
// through the platform guard, and a file that fails to load or parse leaves the localizer
// inactive.
TDataModule_Library* TDataModule_Library::create(QObject* owner) {
    auto* module = new TDataModule_Library(owner);
    try {
        module->DataModuleCreate();
    } catch (...) {
        platform::deliverCurrentFailure();
    }
    return module;
}

// Holds 20 lines: SERVER NAME first, then the 17 fixed lines, then USER NAME and DEFAULT COMPANY=1
// last. The server and user are read from the configuration on each call.
data::TStrings TDataModule_Library::DefaultParams() {
    const QString server = platform::configuredDatabaseFile();
    const QString user = platform::configuredUserName();
    data::TStrings params;
    for (const char* line :
         {"NET PROTOCOL=TNS", "OPEN MODE=READ/WRITE", "SCHEMA CACHE SIZE=8", "LANGDRIVER=BLLT1PT0",
          "SQLQRYMODE=SERVER", "SQLPASSTHRU MODE=SHARED AUTOCOMMIT", "SCHEMA CACHE TIME=-1", "MAX ROWS=-1",
          "BATCH COUNT=200", "ENABLE SCHEMA CACHE=FALSE", "SCHEMA CACHE DIR=", "ENABLE BCD=FALSE",
          "ENABLE INTEGERS=FALSE", "LIST SYNONYMS=NONE", "ROWSET SIZE=20", "BLOBS TO CACHE=6144",
          "BLOB SIZE=8192"}) {
        params.Add(line);
    }
    // Insert at index 0 puts SERVER NAME ahead of the fixed lines added above.
    params.Insert(0, "SERVER NAME=" + server.toStdString());
    params.Add("USER NAME=" + user.toStdString());
    params.Add("DEFAULT COMPANY=1");
    return params;
}

QString TDataModule_Library::translationFilePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kTranslationFileName));
}

// The file is looked for beside the application's executable. Language index 1 selects the file's
// second section; a file with a single section is clamped to index 0. SetActive throws when the
// toolkit has not been initialised.
void TDataModule_Library::DataModuleCreate() {
    const QString path = translationFilePath();
    if (!QFileInfo::exists(path)) {
        return;  // the toolkit keeps its built-in texts
    }
    cxLocalizer->LoadFromFile(path);
    cxLocalizer->SetLanguageIndex(1);
    cxLocalizer->SetActive(true);
}

// "DEFAULT COMPANY=7" gives 7, while "DEFAULT COMPANY=abc" or a list without the name gives 1.
double TDataModule_Library::defaultCompanyOf(const data::TStrings& params) {
    if (params.IndexOfName("DEFAULT COMPANY") < 0) {
        return 1;
    }
    const QString text = QString::fromStdString(params.Values("DEFAULT COMPANY"));
    return platform::parseFloat(text).value_or(1);
}

std::string TDataModule_Library::setRoleStatement(const QString& rolePassword) {
    // The password becomes part of the statement: it may hold only what a role password holds.
    if (auto problem = engine::rolePasswordProblem(rolePassword.toStdString())) {
        // The message names the environment variable and the problem, never the password itself.
        throw SettingError(std::string("The password of the role KORVA_USER (") +
                           platform::secretEnvironmentVariable(platform::Secret::RolePassword) + ") " +
                           *problem);
    }
    return engine::setRoleStatement("KORVA_USER", rolePassword.toStdString());
}

// Any statement that fails propagates out of the hook, and the statements after it do not run.
void TDataModule_Library::Database1AfterConnect(data::TDatabase& Sender) {
    data::TQuery query(kDatabaseName);
    {
        std::string statement = setRoleStatement(requireRolePassword());
        query.SQL().Add(statement);
        // The statement carries the role's password: once run (or failed), its text is
        // overwritten in place, in the query and here, before the memory goes back.
        struct Sobrescrever {
            data::TQuery& query;
            std::string& statement;
            ~Sobrescrever() {
                const std::string brancos(statement.size(), ' ');
                statement.assign(brancos);
                try {
                    // Index 0 is used because the statement is the only line the query holds at
                    // this point.
                    query.SQL().SetStrings(0, brancos);
                } catch (...) {
                    // Nothing to add to a failure already on its way.
                }
            }
        } sobrescrever{query, statement};
        query.ExecSQL();
    }
    // SetText replaces the blanked role statement with the next one on the same query.
    query.SQL().SetText("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    query.ExecSQL();
    query.SQL().SetText(kSetEmpresa);
    query.ParamByName("empresa").SetAsFloat(defaultCompanyOf(Sender.Params()));
    query.ExecSQL();
}

// Changes the company on the session named by kDatabaseName through the same package call, using a
// fresh query.
void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    data::TQuery query(kDatabaseName);
    query.SQL().SetText(kSetEmpresa);
    query.ParamByName("empresa").SetAsFloat(codigo_empresa);
    query.ExecSQL();
}

}  // namespace korva::library
