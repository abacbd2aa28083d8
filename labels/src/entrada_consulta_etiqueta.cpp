/*
 * Opens the box-label query screen. For a modal call, it first checks that the server clock and
 * the local clock agree within a tolerance. Both times are doubles counted in days and are
 * compared as whole seconds. A unique_ptr with a deleting functor frees the screen on every early
 * return; only the non-modal path hands the screen over with release().
 */
#include "korva/labels/entrada_consulta_etiqueta.h"

#include <QDateTime>
#include <cmath>
#include <memory>

#include "korva/library/session_utilities.h"
#include "korva/platform/application.h"
#include "korva/platform/formats.h"
#include "korva/platform/message_box.h"

namespace korva::labels {

QPointer<TF_ConsultaEtiqueta> F_ConsultaEtiqueta;

namespace {

const QString kRelogioDiferente =
    QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

// Frees the screen when the call ends, whichever way it ends.
struct LiberarTela {
    void operator()(TF_ConsultaEtiqueta* tela) const { delete tela; }
};

}  // namespace

bool relogiosConferem(double servidor, double local) {
    // Example, taking kSecondsPerDay as 86400: a difference of 0.0001 day rounds to 9 seconds. The
    // clocks agree when that count lies within plus or minus the tolerance, which is also rounded
    // to seconds.
    const long long segundos = std::llround((servidor - local) * platform::kSecondsPerDay);
    const long long tolerancia = std::llround(kToleranciaRelogioDias * platform::kSecondsPerDay);
    return segundos >= -tolerancia && segundos <= tolerancia;
}

double dataHoraLocal() {
    QDateTime agora = QDateTime::currentDateTime();
    const QTime hora = agora.time();
    // Dropping the milliseconds gives the local time the same whole-second precision before it is
    // compared.
    agora.setTime(QTime(hora.hour(), hora.minute(), hora.second()));
    return platform::daysFromDateTime(agora);
}

void ExecutarConsultaEtiqueta(int32_t, bool modal) {
    TF_ConsultaEtiqueta* tela = platform::Application::instance().createForm(F_ConsultaEtiqueta);
    std::unique_ptr<TF_ConsultaEtiqueta, LiberarTela> dona(tela);

    const double servidor = library::DataHoraServidor();
    const double local = dataHoraLocal();

    if (!modal) {
        tela->show();
        dona.release();  // stays with the application object until the library unloads
        return;
    }
    if (!relogiosConferem(servidor, local)) {
        platform::showWarning(kRelogioDiferente);
        return;
    }
    tela->showModal();
}

}  // namespace korva::labels
