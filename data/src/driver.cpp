/*
 * Holds the registered drivers in order under a mutex and routes work to them. connect hands a
 * login to the first driver that accepts its server text, and handle lookups ask each driver's
 * find in turn for an open connection. Both work on a copy of the table, so driver callbacks run
 * without the lock held.
 */
#include "korva/data/driver.h"

#include <mutex>
#include <vector>

#include "korva/data/error.h"

namespace korva::data {
namespace {

struct DriverTable {
    std::mutex mutex;
    std::vector<Driver> drivers;
};

// Never destroyed: drivers of libraries unloaded at exit may still be asked about handles.
DriverTable& driverTable() {
    static auto* table = new DriverTable;
    return *table;
}

std::vector<Driver> drivers() {
    DriverTable& table = driverTable();
    const std::lock_guard lock(table.mutex);
    return table.drivers;
}

std::shared_ptr<DriverConnection> findOpen(uint32_t handle) {
    // Handle 0 never names a connection and is not looked up.
    if (handle == 0) {
        return nullptr;
    }
    for (const Driver& driver : drivers()) {
        if (!driver.find) {
            continue;
        }
        // A driver that knows the handle but has closed that connection does not end the search;
        // the next driver is asked.
        if (auto connection = driver.find(handle); connection && connection->isOpen()) {
            return connection;
        }
    }
    return nullptr;
}

}  // namespace

void registerDriver(Driver driver) {
    DriverTable& table = driverTable();
    const std::lock_guard lock(table.mutex);
    for (Driver& known : table.drivers) {
        // A driver with a name already registered replaces the old one in place and keeps its turn
        // in the order.
        if (known.name == driver.name) {
            known = std::move(driver);
            return;
        }
    }
    table.drivers.push_back(std::move(driver));
}

std::shared_ptr<DriverConnection> connect(const LoginRequest& request) {
    if (request.server.empty()) {
        throw ClientError("No database server or file was given");
    }
    for (const Driver& driver : drivers()) {
        // Drivers without an accepts test are passed over, and the first driver that accepts wins.
        if (driver.accepts && driver.accepts(request.server)) {
            return driver.connect(request);
        }
    }
    throw ClientError("No database driver for '" + request.server + "'");
}

std::shared_ptr<DriverConnection> adoptConnection(uint32_t handle) {
    if (auto connection = findOpen(handle)) {
        return connection;
    }
    // Reached for 0, unknown and closed handles alike.
    throw engine::invalidHandleError(handle);
}

bool isOpenHandle(uint32_t handle) {
    return findOpen(handle) != nullptr;
}

}  // namespace korva::data
