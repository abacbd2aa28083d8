#pragma once
// korva_pesquisas: a small module beside the plug-in that lets korva-host open the library's four
// lookup dialogs over the demo database. None of the library's own screens opens them; this module
// is how a person sees and tries them. It reaches the same library instances as the plug-in (both
// load korva_library) and must only be called between DBSync and LibExit.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opens lookup dialog `qual` (1 TF_PesquisaGlobal, 2 TF_PesquisaGlobal2, 3 TF_PesquisaGlobal5,
// 4 TF_PesquisaGlobal5Report) and writes what it returned, as UTF-8 text ending in a zero byte,
// into `saida` (at most `tamanho` bytes). Returns 1 when the user accepted, 0 when not, -1 when
// `qual` names no dialog or the dialog is not there.
typedef int32_t (*KorvaAbrirPesquisaFn)(int32_t qual, char* saida, int32_t tamanho);

#ifdef __cplusplus
}
#endif
