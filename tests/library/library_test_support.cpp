/*
 * Helpers shared by the library's tests. ScopedEnvironment keeps the first value it sees for each
 * variable and puts it back when it is destroyed. MessageLog replaces the platform message hook
 * for its lifetime and polls every 10 ms for the library's error form. PlantDatabase creates a
 * database in a temporary folder and points the library's environment variables at it through its
 * own ScopedEnvironment, so those settings end with it. LoadedPlugin resolves DBSync and LibExit
 * and calls LibExit on unload unless the test already did.
 */
#include "library_test_support.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QToolButton>
#include <cstdlib>
#include <random>

#include "korva/errors/erro.h"
#include "korva/korvadb/korvadb.h"

namespace korva::library::testing {

namespace {

// Returns nullopt for an unset variable, which keeps "unset" apart from "set to empty".
std::optional<std::string> currentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// setenv overwrites an existing value; nullopt removes the variable instead.
void applyVariable(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace

// Pairs are applied in order through set, so a name listed twice still restores its value from
// before the first.
ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
        set(name, value);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    // Restores every variable touched, each to its value from before the first set.
    for (const auto& [name, value] : saved_) {
        applyVariable(name, value);
    }
}

void ScopedEnvironment::set(const char* name, const std::optional<std::string>& value) {
    // try_emplace saves only on the first set of a name; setting A to x and then to y still
    // restores A's original value.
    saved_.try_emplace(name, currentValue(name));
    applyVariable(name, value);
}

// The previous hook is kept so the destructor can reinstall it.
MessageLog::MessageLog() : previous_(platform::messageHook()) {
    platform::setMessageHook(
        [this](const platform::ShownMessage& message) -> std::optional<platform::ModalResult> {
            messages_.push_back(message);
            return platform::mrOk;
        });
    errorBoxWatch_ = std::make_unique<QTimer>();
    // A QTimer fires only while the event loop runs, so error boxes are caught while events are
    // processed, such as inside a modal loop.
    QObject::connect(errorBoxWatch_.get(), &QTimer::timeout, [this] {
        errors::TF_Erro* box = errors::F_Erro;
        if (box && box->isVisible() && box->isShowingModal()) {
            errorBoxes_.push_back({box->Memo1->toPlainText(), box->mensagemTecnica()});
            // Clicking SpeedButton1 closes the error box so the code that showed it can go on.
            box->SpeedButton1->click();
        }
    });
    errorBoxWatch_->start(10);
}

MessageLog::~MessageLog() {
    platform::setMessageHook(previous_);
}

// Plain messages come first, then error boxes with their technical text in brackets.
std::string MessageLog::texts() const {
    std::string joined;
    for (const auto& message : messages_) {
        joined += message.text.toStdString() + "\n";
    }
    for (const auto& box : errorBoxes_) {
        joined += box.text.toStdString() + " [" + box.technical.toStdString() + "]\n";
    }
    return joined;
}

PlantDatabase::PlantDatabase() {
    std::random_device random;
    // A random suffix keeps separate runs from sharing a folder.
    folder_ = std::filesystem::temp_directory_path() / ("korva-library-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    file_ = (folder_ / "plant.db").string();
    korvadb::Credentials credentials;
    credentials.user = kUser;
    credentials.password = kPassword;
    credentials.rolePassword = kRolePassword;
    credentials.defaultCompany = kUserDefaultCompany;
    // The database exists before the environment variables point the library at its file.
    owner_ = korvadb::create(file_, credentials);
    environment_.set("KORVA_SERVER_NAME", file_);
    environment_.set("KORVA_USER_NAME", std::string(kUser));
    environment_.set("KORVA_DB_PASSWORD", std::string(kPassword));
    environment_.set("KORVA_ROLE_PASSWORD", std::string(kRolePassword));
    environment_.set("KORVA_KEYRING", std::string("off"));
}

// The owner's connection is closed before its folder is removed; the error_code overload keeps a
// failed removal from throwing in the destructor.
PlantDatabase::~PlantDatabase() {
    owner_->close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Without setUp this is a plain login; with it, the role, the NLS settings and the company are
// set, in that order.
std::shared_ptr<engine::Connection> PlantDatabase::login(bool setUp, int company) {
    auto connection = korvadb::login(file_, kUser, kPassword);
    if (setUp) {
        connection->execute(std::string("SET ROLE KORVA_USER IDENTIFIED BY \"") + kRolePassword + "\"");
        connection->execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
        connection->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;",
                            engine::Params{{"empresa", engine::Value(company)}});
    }
    return connection;
}

void insertHandoverRow(engine::Connection& host, const std::string& name, const std::string& value,
                       double position) {
    // The position goes into n_value, the column sessionRowNames orders by.
    host.execute("insert into korva.korva_session (name, c_value, n_value) values (:name, :value, :position)",
                 engine::Params{{"name", engine::Value(name)},
                                {"value", engine::Value(value)},
                                {"position", engine::Value(position)}});
}

std::vector<std::string> sessionRowNames(engine::Connection& host) {
    std::vector<std::string> names;
    auto cursor = host.query("select name from korva.korva_session order by n_value");
    while (cursor->next()) {
        names.push_back(cursor->value(0).toText());
    }
    return names;
}

LoadedPlugin::LoadedPlugin() : library_(QString::fromUtf8(KORVA_PLUGIN_FILE)) {
    // If loading fails, both pointers stay null and loaded() and errorString() report why.
    if (!library_.load()) {
        return;
    }
    dbSync_ = reinterpret_cast<KorvaDBSync>(library_.resolve("DBSync"));
    libExit_ = reinterpret_cast<KorvaLibExit>(library_.resolve("LibExit"));
}

LoadedPlugin::~LoadedPlugin() {
    unload();
}

// exited_ keeps LibExit from running a second time after the test has already called it.
void LoadedPlugin::unload() {
    if (!library_.isLoaded()) {
        return;
    }
    if (!exited_ && libExit_) {
        libExit_();
    }
    library_.unload();
}

std::vector<std::string> definedDynamicSymbols(const std::string& file) {
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), QString::fromStdString(file)});
    // Waits at most 30000 ms; on a failure it reports the test as failed and returns no symbols.
    if (!nm.waitForFinished(30000) || nm.exitCode() != 0) {
        ADD_FAILURE() << "nm failed: " << nm.readAllStandardError().toStdString();
        return {};
    }
    std::vector<std::string> symbols;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        // Fields are address, type and name; lines with fewer than three fields, such as the blank
        // last line, are skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 3) {
            symbols.push_back(fields[2].toStdString());
        }
    }
    return symbols;
}

}  // namespace korva::library::testing
