// The registry of open connections: opaque 32-bit handles, never 0, handed out in sequence from
// a random start so that a number is not reissued until the sequence wraps.
#include <mutex>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "connection_impl.h"
#include "korva/engine/handles.h"

namespace korva::engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::shared_ptr<Connection>> open;
    std::unordered_set<uint32_t> reserved;  // held by connections of other drivers
    uint32_t next = std::random_device{}();
};

// Never destroyed: connections left open at exit must not outlive the registry they leave.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// The next number neither in use nor reserved; the caller holds the lock.
uint32_t freeHandle(Registry& r) {
    uint32_t handle = r.next++;
    while (handle == 0 || r.open.count(handle) != 0 || r.reserved.count(handle) != 0) {
        handle = r.next++;
    }
    return handle;
}

}  // namespace

uint32_t registerConnection(const std::shared_ptr<Connection>& connection) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const uint32_t handle = freeHandle(r);
    r.open.emplace(handle, connection);
    return handle;
}

uint32_t reserveConnectionHandle() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const uint32_t handle = freeHandle(r);
    r.reserved.insert(handle);
    return handle;
}

void releaseConnectionHandle(uint32_t handle) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.reserved.erase(handle);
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
        throw invalidHandleError(handle);
    }
    return it->second;
}

bool ConnectionRegistry::isOpen(uint32_t handle) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return r.open.count(handle) != 0;
}

}  // namespace korva::engine
