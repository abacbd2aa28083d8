#pragma once
// The stored routines of the plant database, registered in the engine's routine registry.
#include <string>

#include "korva/engine/value.h"

namespace korva::korvadb::detail {

// Registers every routine, once per process.
void registerRoutines();

// korva.pkg_erro.mensagem_erro: a failure's message worded for the operator.
engine::Value wordErrorMessage(const engine::Value& message);

}  // namespace korva::korvadb::detail
