// The plug-in: the exported entry points and the load-time start-up. Everything they do lives in
// korva_library; here only the C boundary is kept, which no failure crosses.
#define KORVA_ETIQUETA_BUILD
#include "korva/etiqueta/exports.h"

#include "korva/labels/entrada_consulta_etiqueta.h"
#include "korva/library/lifecycle.h"

namespace {

// Runs while the host's load call is in progress, before it returns.
__attribute__((constructor)) void loadPlugin() {
    korva::library::startUp();
}

__attribute__((destructor)) void unloadPlugin() {
    korva::library::unloading();
}

}  // namespace

extern "C" {

// Each body is a lambda on the stack, called inside runEntryPoint's guard: nothing that can
// fail is built before the guard is up.
void DBSync(int32_t ignored1, int32_t connectionHandle, int32_t ignored3) KORVA_ETIQUETA_NOEXCEPT {
    auto body = [&] { korva::library::DBSync(ignored1, connectionHandle, ignored3); };
    korva::library::runEntryPoint("DBSync", body);
}

void Ex_F_ConsultaEtiqueta(int32_t ignored1, uint8_t modal) KORVA_ETIQUETA_NOEXCEPT {
    auto body = [&] { korva::labels::ExecutarConsultaEtiqueta(ignored1, modal != 0); };
    korva::library::runEntryPoint("Ex_F_ConsultaEtiqueta", body);
}

void LibExit(void) KORVA_ETIQUETA_NOEXCEPT {
    auto body = [] { korva::library::LibExit(); };
    korva::library::runEntryPoint("LibExit", body);
}

}  // extern "C"
