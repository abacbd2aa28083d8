#pragma once
// The host's own database session: login, session set-up and the handover rows, like the KORVA
// client does before it hands its session to a plug-in.
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "host_options.h"
#include "korva/data/driver.h"

namespace korva::host {

// A step of the host failed; the message says which and what to do.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HostSession {
public:
    // Logs in to the database of the options (or the settings), a file or a server's address, and
    // sets the session up: role, NLS parameters, the company of --company.
    explicit HostSession(const Options& options);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    uint32_t handle() const { return connection_->handle(); }
    const QString& databaseFile() const { return file_; }
    // The database as it may be shown: a server address without any password it holds.
    QString databaseShown() const;
    const QString& userName() const { return user_; }
    int company() const { return company_; }

    // Writes the handover rows: SERVER NAME, USER NAME, DEFAULT COMPANY and, when asked for,
    // LANGUAGE. Never a password.
    void writeHandover(std::optional<int> language);
    // Handover rows still in the table (DBSync deletes those it took).
    int handoverRowsLeft();
    // A row of this session's own in the session table, and whether the rows named like it that
    // the session sees are that one alone (another session's rows must never show).
    void markSessionRow(const std::string& name);
    bool sessionRowsAreOwn(const std::string& name, const std::string& namePrefix);

private:
    void login(const QString& password);
    void setUp(const QString& rolePassword, std::optional<int> company);
    void insertSessionRow(const std::string& name, const std::string& value, int position);

    QString file_;
    QString user_;
    int company_ = 0;
    std::shared_ptr<data::DriverConnection> connection_;
};

}  // namespace korva::host
