#pragma once
// How the host opens the label query screen: modally, after checking that the server's clock and
// the workstation's agree within three hours, or modelessly without that check.
#include <QPointer>
#include <cstdint>

#include "korva/labels/consulta_etiqueta.h"

namespace korva::labels {

// The screen of the latest call.
extern QPointer<TF_ConsultaEtiqueta> F_ConsultaEtiqueta;

// The largest difference between the two clocks that still opens the screen, bounds included.
inline constexpr double kToleranciaRelogioDias = 0.125;

// Whether the server's clock and the workstation's (days since 30 December 1899) agree within
// the tolerance. Both clocks are compared to the second, the server's resolution.
bool relogiosConferem(double servidor, double local);

// The workstation's clock, to the second, in days.
double dataHoraLocal();

// The whole work of the exported Ex_F_ConsultaEtiqueta. `ignorado` plays no part. A modal call
// returns when the operator closes the screen (or after the clock warning) and frees the screen;
// a modeless call shows it and returns. Failures (creating the screen, reading the server's
// clock) reach the caller, and the screen that was made for the call is freed.
void ExecutarConsultaEtiqueta(int32_t ignorado, bool modal);

}  // namespace korva::labels
