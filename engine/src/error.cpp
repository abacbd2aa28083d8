/*
 * Builds the engine's Error exceptions. The message is a fixed prefix holding the code zero-padded
 * to five digits, so 1841 shows as 01841, followed by the detail; code and detail are also kept
 * apart.
 */
#include "korva/engine/error.h"

#include <cstdio>

namespace korva::engine {

std::string formatServerMessage(int code, const std::string& detail) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code);
    return prefix + detail;
}

Error::Error(int code, std::string detail)
    : std::runtime_error(formatServerMessage(code, detail)), code_(code), detail_(std::move(detail)) {}

Error invalidHandleError(uint32_t handle) {
    return Error(kInvalidHandle, "invalid connection handle: handle " + std::to_string(handle) +
                                     " names no open connection");
}

void raiseApplicationError(int code, const std::string& message) {
    // Codes outside 20000..20999 throw Error 21000 instead of the requested code.
    if (code < 20000 || code > 20999) {
        throw Error(21000, "error number argument to raise_application_error of " + std::to_string(code) +
                               " is out of range");
    }
    throw Error(code, message);
}

}  // namespace korva::engine
