// The small demo set, kept as SQL in korvadb/sql/demo.
#include <stdexcept>

#include "korva/korvadb/demo.h"
#include "raw_sqlite.h"
#include "schema.h"

namespace korva::korvadb {

// Refuses a caller who is not the owner, and any file that already holds a row in
// KORVA_PCP.LOTE_ENTRADA.
void loadDemoData(engine::Connection& owner) {
    if (!owner.session().isOwner) {
        throw std::invalid_argument("the demo set is loaded by the database's owner");
    }
    {
        // The probe statement has its own scope, so it is finalized before the scripts run.
        detail::RawStatement any(owner.raw(), "SELECT 1 FROM \"KORVA_PCP.LOTE_ENTRADA\" LIMIT 1");
        if (any.step()) {
            throw std::invalid_argument("the database already holds boxes");
        }
    }
    // The guard stays alive for the whole script run and ends when the function returns.
    detail::UnsyncedWrites fast(owner.raw());
    detail::runEmbeddedScripts(owner, "demo");
}

}  // namespace korva::korvadb
