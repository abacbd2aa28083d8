/*
 * Runs one of the demonstration's failing statements on the library's database, and does so only
 * while the library is loaded or has handed over its session.
 */
#include "korva/errors/demo_falhas.h"

#include "korva/data/query.h"
#include "korva/errors/sql_erros.h"
#include "korva/library/data_module.h"
#include "korva/library/lifecycle.h"
#include "korva/platform/guard.h"

extern "C" void korva_demo_provocar_falha(int32_t tipo) {
    using korva::library::LibraryState;
    const LibraryState estado = korva::library::libraryState();
    if (estado != LibraryState::Loaded && estado != LibraryState::SessionHandedOver) {
        return;
    }
    // Any tipo other than the accounting value, unknown values included, runs the common failing
    // statement.
    const char* comando = tipo == KORVA_DEMO_FALHA_CONTABIL ? korva::errors::sql::kDemoFalhaContabil
                                                            : korva::errors::sql::kDemoFalhaComum;
    // The query is built and destroyed inside the guarded call, so its failure arises within
    // platform::guard.
    korva::platform::guard([comando] {
        korva::data::TQuery query(korva::library::kDatabaseName);
        query.SQL().Add(comando);
        query.ExecSQL();
    });
}
