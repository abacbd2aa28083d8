// The registry of open connections: opaque 32-bit handles, never 0, handed out in sequence from
// a random start so that a number is not reissued until the sequence wraps.
#include <mutex>
#include <random>
#include <unordered_map>

#include "connection_impl.h"

namespace korva::engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::shared_ptr<Connection>> open;
    uint32_t next = std::random_device{}();
};

// Never destroyed: connections left open at exit must not outlive the registry they leave.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

}  // namespace

uint32_t registerConnection(const std::shared_ptr<Connection>& connection) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    uint32_t handle = r.next++;
    while (handle == 0 || r.open.count(handle) != 0) {
        handle = r.next++;
    }
    r.open.emplace(handle, connection);
    return handle;
}

std::shared_ptr<Connection> unregisterConnection(uint32_t handle, const Connection* connection) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.open.find(handle);
    if (it == r.open.end() || it->second.get() != connection) {
        return nullptr;
    }
    auto removed = std::move(it->second);
    r.open.erase(it);
    return removed;
}

std::shared_ptr<Connection> ConnectionRegistry::adopt(uint32_t handle) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.open.find(handle);
    if (it == r.open.end()) {
        throw Error(kInvalidHandle, "invalid connection handle: handle " + std::to_string(handle) +
                                        " names no open connection");
    }
    return it->second;
}

bool ConnectionRegistry::isOpen(uint32_t handle) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return r.open.count(handle) != 0;
}

}  // namespace korva::engine
