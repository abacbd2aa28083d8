#pragma once
// The library-wide lookup dialogs: one hidden instance of each, made at start-up in this order and
// freed by LibExit; callers reuse them.
class QObject;

namespace korva::platform {
class Application;
}

namespace korva::lookup {

class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;

extern TF_PesquisaGlobal* F_PesquisaGlobal;
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

// Each creates its dialog hidden, owned by the application object; each free empties the reference
// before freeing.
void criarPesquisaGlobal(platform::Application& application);
void criarPesquisaGlobal2(platform::Application& application);
void criarPesquisaGlobal5(platform::Application& application);
void criarPesquisaGlobal5Report(platform::Application& application);
void liberarPesquisaGlobal();
void liberarPesquisaGlobal2();
void liberarPesquisaGlobal5();
void liberarPesquisaGlobal5Report();

}  // namespace korva::lookup
