#pragma once
// KORVA_PEC.PKG_LOTE_ABATE.
#include "korva/engine/connection.h"
#include "korva/engine/value.h"

namespace korva::korvadb::detail {

// The origin of a slaughter lot: "<rural property> - <town>/<state>", the property alone when its
// town is not recorded; null for an unknown lot or a lot whose purchase names no property.
engine::Value slaughterLotOrigin(engine::Connection& connection, const engine::Value& lotId);

}  // namespace korva::korvadb::detail
