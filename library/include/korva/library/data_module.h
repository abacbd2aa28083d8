#pragma once
// DataModule_Library: what every screen shares. The named database "Data_Base" (Database1) with
// its default connection parameters and its after-connect set-up, the user-interface language
// dispatcher and the localizer of the toolkit's own texts.
//
// Database1 is unconnected from creation until either DBSync adopts the host's connection (no
// set-up runs: the host's session keeps its role, NLS settings and company) or a query opens
// while nothing was adopted: Database1 then logs in by itself with its parameter list and the
// password from the environment or the keyring, and Database1AfterConnect enables the role, sets
// the NLS parameters and the company.
//
// Secrets never enter the parameter list: the login password comes from KORVA_DB_PASSWORD (or the
// keyring key db-password) when Database1 connects, the role password from KORVA_ROLE_PASSWORD
// (or role-password) when the role is enabled. A missing one fails naming what to set.
#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>

#include "korva/data/database.h"
#include "korva/library/language_dispatcher.h"
#include "korva/library/localizer.h"

namespace korva::library {

// A setting the library needs is missing or unusable; the message names the setting to fill.
class SettingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDatabaseName = "Data_Base";
inline constexpr const char* kTranslationFileName = "traducaodevexpress.ini";

class TDataModule_Library : public QObject {
    Q_OBJECT

public:
    // Creates the module and runs its creation handler. A failure of the handler (a broken
    // translation file) is shown by the application object's exception display and the module
    // stays. A failure to build the components (the name "Data_Base" already taken) is raised.
    static TDataModule_Library* create(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    // Components, in declaration order.
    TsiLangDispatcher* siLangDispatcher_Main = nullptr;
    data::TDatabase& Database1() { return *database1_; }
    TcxLocalizer* cxLocalizer = nullptr;

    // Creation handler: the translation file beside the host's executable, when there is one,
    // selects its second language (or its only one) for the toolkit's texts.
    void DataModuleCreate();
    // Runs each time Database1 connects by itself: role, NLS, company.
    void Database1AfterConnect(data::TDatabase& Sender);
    // Switches the session's current company.
    void SetEmpresa(double codigo_empresa);

    // The default connection parameters, NAME=VALUE lines in their order. SERVER NAME and USER
    // NAME come from the settings (KORVA_SERVER_NAME / database/server_name, else KORVA_DATABASE /
    // database/file, else the embedded database in the user's data folder; KORVA_USER_NAME /
    // database/user_name, else korva$admin). There is no PASSWORD line.
    static data::TStrings DefaultParams();
    // The translation file's place: beside the host's executable.
    static QString translationFilePath();

    // The company a connection's parameter list names (DEFAULT COMPANY read with the
    // workstation's decimal separator), 1 when it is missing or not a number.
    static double defaultCompanyOf(const data::TStrings& params);
    // SET ROLE KORVA_USER IDENTIFIED BY the role password, quoted.
    static std::string setRoleStatement(const QString& rolePassword);

private:
    explicit TDataModule_Library(QObject* owner);

    std::unique_ptr<data::TDatabase> database1_;
};

// The one instance: set by start-up, emptied by LibExit.
extern TDataModule_Library* DataModule_Library;

// The login and role passwords, from the environment or the keyring; raise SettingError naming
// the variable and the keyring key when there is none.
QString requireLoginPassword();
QString requireRolePassword();

}  // namespace korva::library
