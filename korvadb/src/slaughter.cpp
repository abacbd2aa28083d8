/*
 * Builds a slaughter lot's origin text from one joined query of the lot, its cattle purchase
 * order, the rural property and the optional town, after the role check and under definer rights.
 */
#include "slaughter.h"

#include "accounting.h"
#include "session_state.h"

namespace korva::korvadb::detail {

engine::Value slaughterLotOrigin(engine::Connection& connection, const engine::Value& lotId) {
    if (lotId.isNull()) {
        return {};
    }
    requireApplicationRole(connection, "KORVA_PEC.PKG_LOTE_ABATE");
    // Held until return, so the query is checked as the routine's owner and the depth drops again
    // on every way out, failures included.
    DefinerRights rights(connection);
    auto row = connection.query(
        "SELECT PR.NOME PROPRIEDADE, CI.NOME CIDADE, CI.UF "
        "FROM KORVA_PEC.LOTE_ABATE LA, KORVA_PEC.ORDEM_COMPRA_GADO OC, KORVA_PEC.PROPRIEDADE_RURAL PR, "
        "KORVA.CIDADE CI "
        "WHERE LA.ID_LOTE_ABATE = :lote AND OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO "
        "AND PR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL AND CI.CODIGO_CIDADE(+) = PR.CODIGO_CIDADE",
        {{"lote", lotId}});
    if (!row->next()) {
        return {};
    }
    std::string origin = row->value(0).toText();
    if (!row->value(1).isNull()) {
        origin += " - " + row->value(1).toText() + "/" + row->value(2).toText();
    }
    return engine::Value(origin);
}

}  // namespace korva::korvadb::detail
