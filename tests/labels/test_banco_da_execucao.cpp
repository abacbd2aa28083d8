// The plant the screens of this run read: the driver the run asked for, and on the server a login
// of its own with the role enabled, never the database's owner (whose rights would hide a missing
// grant).
#include <gtest/gtest.h>

#include "banco_teste.h"
#include "korva/server/server_driver.h"

namespace korva::labels {
namespace {

using teste::BancoTeste;

TEST(BancoDaExecucao, TheScreensRunOnTheRunsDriverAsALoginWithTheRole) {
    data::DriverConnection& sessao = BancoTeste::instancia().conexao();
    if (!teste::noServidor()) {
        EXPECT_EQ(sessao.driverName(), "embedded");
        return;
    }
    ASSERT_EQ(sessao.driverName(), "postgresql");
    EXPECT_EQ(server::nativeValue(sessao, "SELECT session_user").value_or("").rfind("etiquetas_tela_", 0), 0u);
    // Acting as the role, the login neither a superuser nor the database's owner.
    EXPECT_EQ(server::nativeValue(sessao,
                                  "SELECT format('%s %s %s', current_user, r.rolsuper, d.datdba = r.oid) "
                                  "FROM pg_roles r, pg_database d "
                                  "WHERE r.rolname = session_user AND d.datname = current_database()"),
              "korva_user f f");
}

}  // namespace
}  // namespace korva::labels
