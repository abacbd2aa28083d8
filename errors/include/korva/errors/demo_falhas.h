#pragma once
// Demonstration only: lets a host provoke, inside the library, the two kinds of failure the
// exception translator shows. It is not one of the plug-in's exports; a host finds it through the
// plug-in's handle, among the libraries the plug-in depends on.
#include <cstdint>

extern "C" {

enum KorvaDemoFalha : int32_t {
    KORVA_DEMO_FALHA_COMUM = 1,     // a statement the server refuses
    KORVA_DEMO_FALHA_CONTABIL = 2,  // the online posting check of the company's pending entries
};

// Runs the statement of that kind on "Data_Base" as a screen's event handler would: its failure
// reaches the application's exception handler. Does nothing before start-up or after LibExit.
__attribute__((visibility("default"))) void korva_demo_provocar_falha(int32_t tipo);
typedef void (*KorvaDemoProvocarFalha)(int32_t tipo);

inline constexpr const char* kKorvaDemoProvocarFalha = "korva_demo_provocar_falha";
}
