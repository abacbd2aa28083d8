/*
 * Client-side errors carry code 0, and what() returns their detail text.
 */
#include "korva/data/error.h"

namespace korva::data {

ClientError::ClientError(std::string message) : engine::Error(0, std::move(message)) {}

const char* ClientError::what() const noexcept {
    return detail().c_str();
}

}  // namespace korva::data
