/*
 * Wraps the plug-in library. The constructor loads it and resolves its entry points by name, and
 * tearDown calls LibExit and then unloads it. libExit_ doubles as the loaded flag, so the teardown
 * happens once, whether called directly or from the destructor. DBSync and LibExit are required;
 * the label query and failure demo are optional, and their wrappers do nothing when these are
 * null.
 */
#include "plugin.h"

#include <QDir>

#include "host_session.h"
#include "korva/errors/demo_falhas.h"

namespace korva::host {

Plugin::Plugin(const QString& folder) : library_(QDir(folder).filePath(QString::fromLatin1(kBaseName))) {
    if (!library_.load()) {
        throw HostError(QStringLiteral("cannot load the plug-in %1 from %2: %3")
                            .arg(QString::fromLatin1(kBaseName), folder, library_.errorString())
                            .toStdString());
    }
    dbSync_ = reinterpret_cast<KorvaDBSync>(library_.resolve("DBSync"));
    libExit_ = reinterpret_cast<KorvaLibExit>(library_.resolve("LibExit"));
    labelQuery_ = reinterpret_cast<KorvaExFConsultaEtiqueta>(library_.resolve("Ex_F_ConsultaEtiqueta"));
    // Not an export of the plug-in: found among the libraries it depends on.
    failureDemo_ = reinterpret_cast<KorvaDemoProvocarFalha>(library_.resolve(kKorvaDemoProvocarFalha));
    // When either required entry point is missing, LibExit still runs if it was found, and it is
    // cleared before the unload and the throw.
    if (!dbSync_ || !libExit_) {
        const QString missing = dbSync_ ? QStringLiteral("LibExit") : QStringLiteral("DBSync");
        // Whatever start-up made must still be torn down before the unload.
        if (libExit_) {
            libExit_();
        }
        libExit_ = nullptr;
        library_.unload();
        throw HostError(QStringLiteral("the plug-in %1 does not export %2")
                            .arg(library_.fileName(), missing)
                            .toStdString());
    }
}

Plugin::~Plugin() {
    tearDown();
}

void Plugin::dbSync(uint32_t connectionHandle) {
    // The handle is passed as a signed 32-bit value; the first and last arguments are always zero
    // here.
    dbSync_(0, static_cast<int32_t>(connectionHandle), 0);
}

void Plugin::openLabelQuery(bool modal) {
    if (labelQuery_) {
        labelQuery_(0, modal ? 1 : 0);
    }
}

void Plugin::provokeFailure(int kind) {
    if (failureDemo_) {
        failureDemo_(kind);
    }
}

void Plugin::tearDown() {
    if (!libExit_) {
        return;
    }
    libExit_();
    // Every pointer is cleared before the unload, so no wrapper reaches unloaded code and a second
    // tearDown returns at once.
    libExit_ = nullptr;
    dbSync_ = nullptr;
    labelQuery_ = nullptr;
    failureDemo_ = nullptr;
    library_.unload();
}

}  // namespace korva::host
