#pragma once
// Failures raised by the client itself (a name that does not exist, an operation the state of a
// query or database does not allow). Server failures stay engine::Error with the server's text.
#include <string>

#include "korva/engine/error.h"

namespace korva::data {

class ClientError : public engine::Error {
public:
    explicit ClientError(std::string message);
    // The message alone: a client failure has no server code.
    const char* what() const noexcept override;
};

}  // namespace korva::data
