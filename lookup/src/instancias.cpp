/*
 * Holds the one library-wide instance of each lookup dialog and makes and frees them through two
 * shared templates. criar builds the form, hides it, hands it to the application object and only
 * then stores it in the global reference. liberar empties the reference before deleting. Each
 * public function binds one template to one global.
 */
#include "korva/lookup/instancias.h"

#include "korva/lookup/pesquisa_global.h"
#include "korva/lookup/pesquisa_global2.h"
#include "korva/lookup/pesquisa_global5.h"
#include "korva/lookup/pesquisa_global5_report.h"
#include "korva/platform/application.h"

namespace korva::lookup {

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

// Made directly, not through the form factory, so none becomes the main form.
template <class F>
void criar(F*& referencia, platform::Application& application) {
    F* dialogo = platform::createForm<F>();
    dialogo->hide();
    // Hiding comes before the hand-over, so the dialog is never shown until a caller opens it.
    application.adopt(dialogo);
    referencia = dialogo;
}

template <class F>
void liberar(F*& referencia) {
    F* dialogo = referencia;
    // Emptying the reference first means that anything reading it while the dialog is being
    // destroyed finds null.
    referencia = nullptr;
    delete dialogo;
}

}  // namespace

void criarPesquisaGlobal(platform::Application& application) {
    criar(F_PesquisaGlobal, application);
}
void criarPesquisaGlobal2(platform::Application& application) {
    criar(F_PesquisaGlobal2, application);
}
void criarPesquisaGlobal5(platform::Application& application) {
    criar(F_PesquisaGlobal5, application);
}
void criarPesquisaGlobal5Report(platform::Application& application) {
    criar(F_PesquisaGlobal5Report, application);
}
void liberarPesquisaGlobal() {
    liberar(F_PesquisaGlobal);
}
void liberarPesquisaGlobal2() {
    liberar(F_PesquisaGlobal2);
}
void liberarPesquisaGlobal5() {
    liberar(F_PesquisaGlobal5);
}
void liberarPesquisaGlobal5Report() {
    liberar(F_PesquisaGlobal5Report);
}

}  // namespace korva::lookup
