#pragma once
// Connection handles for the connections of other drivers. The engine's registry issues every
// handle of the process, so that a number names one connection whatever its driver.
#include <cstdint>

namespace korva::engine {

// A number that names no engine connection and is not issued again until it is released.
uint32_t reserveConnectionHandle();
void releaseConnectionHandle(uint32_t handle);

}  // namespace korva::engine
