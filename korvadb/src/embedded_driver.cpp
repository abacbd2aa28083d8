#include "korva/korvadb/embedded_driver.h"

#include <sqlite3.h>

#include "korva/korvadb/korvadb.h"
#include "raw_sqlite.h"

namespace korva::korvadb {
namespace {

class EmbeddedConnection final : public data::DriverConnection {
public:
    explicit EmbeddedConnection(std::shared_ptr<engine::Connection> connection)
        : connection_(std::move(connection)), handle_(connection_->handle()) {}

    uint32_t handle() const override { return handle_; }
    bool isOpen() const override { return connection_->isOpen(); }
    std::string_view driverName() const override { return kEmbeddedDriverName; }

    std::unique_ptr<engine::Cursor> query(std::string_view sql, const engine::Params& params) override {
        return connection_->query(sql, params);
    }
    int64_t execute(std::string_view sql, const engine::Params& params) override {
        return connection_->execute(sql, params);
    }

    // The dialect has no statement that opens a transaction: statements commit by themselves
    // until one is opened on the file; COMMIT and ROLLBACK of the dialect end it. The file's write
    // lock is taken at once (waiting the busy timeout for it): a transaction that first read and
    // then wrote after another session's commit would otherwise fail at its write.
    void begin() override {
        if (sqlite3_get_autocommit(connection_->raw()) != 0) {
            detail::rawExec(connection_->raw(), "BEGIN IMMEDIATE");
        }
    }
    void commit() override { connection_->execute("COMMIT"); }
    void rollback() override { connection_->execute("ROLLBACK"); }

    void close() override { connection_->close(); }

    const std::shared_ptr<engine::Connection>& engine() const { return connection_; }

private:
    std::shared_ptr<engine::Connection> connection_;
    uint32_t handle_;
};

bool isServerAddress(std::string_view server) {
    return server.find("://") != std::string_view::npos;
}

data::Driver embeddedDriver() {
    data::Driver driver;
    driver.name = std::string(kEmbeddedDriverName);
    driver.accepts = [](std::string_view server) { return !isServerAddress(server); };
    driver.connect = [](const data::LoginRequest& request) {
        return driverConnection(login(request.server, request.user, request.password));
    };
    driver.find = [](uint32_t handle) -> std::shared_ptr<data::DriverConnection> {
        if (!engine::ConnectionRegistry::isOpen(handle)) {
            return nullptr;
        }
        return driverConnection(engine::ConnectionRegistry::adopt(handle));
    };
    return driver;
}

const bool registered = [] {
    data::registerDriver(embeddedDriver());
    return true;
}();

}  // namespace

std::shared_ptr<data::DriverConnection> driverConnection(std::shared_ptr<engine::Connection> connection) {
    return std::make_shared<EmbeddedConnection>(std::move(connection));
}

std::shared_ptr<engine::Connection> engineConnection(const data::DriverConnection& connection) {
    if (const auto* embedded = dynamic_cast<const EmbeddedConnection*>(&connection)) {
        return embedded->engine();
    }
    return nullptr;
}

}  // namespace korva::korvadb
