#pragma once
// What the library's tests share: environment scopes, a plant database in a temporary folder with
// a login user, the host's side of a session, the plug-in loaded the way the host loads it, and a
// recorder of the message boxes the library shows.
#include <gtest/gtest.h>

#include <QLibrary>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korva/engine/connection.h"
#include "korva/etiqueta/exports.h"
#include "korva/platform/message_box.h"

namespace korva::library::testing {

// Sets (or unsets, with nullopt) environment variables and restores them when it ends.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const char* name, const std::optional<std::string>& value);

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// What the library's error box (F_Erro) showed: the readable text and the technical message.
struct ErrorBoxShown {
    QString text;
    QString technical;
};

// Records every message box instead of showing it; each is answered with OK. The library's error
// box, a form of its own, is read and closed with "&OK" whenever it shows.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    const std::vector<platform::ShownMessage>& messages() const { return messages_; }
    const std::vector<ErrorBoxShown>& errorBoxes() const { return errorBoxes_; }
    // Every text shown, joined by new lines (for failure output).
    std::string texts() const;

private:
    platform::MessageHook previous_;
    std::vector<platform::ShownMessage> messages_;
    std::vector<ErrorBoxShown> errorBoxes_;
    std::unique_ptr<QTimer> errorBoxWatch_;
};

inline constexpr const char* kUser = "OPERADOR";
inline constexpr const char* kPassword = "Senha-de-teste-1";
inline constexpr const char* kRolePassword = "R0LEPASSW0RDF0RTESTS123456789";
inline constexpr int kUserDefaultCompany = 3;

// A plant database (full schema, no data) in a fresh temporary folder, with the login user
// kUser whose default company is kUserDefaultCompany, and the settings and secrets that make
// the library's own connection log in to it.
class PlantDatabase {
public:
    PlantDatabase();
    ~PlantDatabase();

    const std::string& file() const { return file_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The owner's connection, for reference data.
    engine::Connection& owner() { return *owner_; }
    // A logged-in session as the host opens it; with setUp, the host's own role, NLS and company.
    std::shared_ptr<engine::Connection> login(bool setUp, int company = 1);
    ScopedEnvironment& environment() { return environment_; }

private:
    std::filesystem::path folder_;
    std::string file_;
    std::shared_ptr<engine::Connection> owner_;
    ScopedEnvironment environment_;
};

// Inserts one handover row in the host's session.
void insertHandoverRow(engine::Connection& host, const std::string& name, const std::string& value,
                       double position);
// Names of the rows left in korva.korva_session, in position order.
std::vector<std::string> sessionRowNames(engine::Connection& host);

// The plug-in, loaded from its built file with QLibrary, its exports resolved by name.
class LoadedPlugin {
public:
    LoadedPlugin();
    // LibExit (when the test did not call it) and the unload.
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool loaded() const { return library_.isLoaded(); }
    QString errorString() const { return library_.errorString(); }
    void DBSync(int32_t ignored1, uint32_t handle, int32_t ignored3) {
        dbSync_(ignored1, static_cast<int32_t>(handle), ignored3);
    }
    void LibExit() {
        libExit_();
        exited_ = true;
    }
    QFunctionPointer resolve(const char* name) { return library_.resolve(name); }
    // LibExit when the test did not call it, then the unload.
    void unload();

private:
    QLibrary library_;
    KorvaDBSync dbSync_ = nullptr;
    KorvaLibExit libExit_ = nullptr;
    bool exited_ = false;
};

// The defined dynamic symbols of a shared object, as nm lists them.
std::vector<std::string> definedDynamicSymbols(const std::string& file);

}  // namespace korva::library::testing
