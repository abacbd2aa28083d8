#pragma once
// The label query plug-in as the host sees it: a library in the host's folder and its exports,
// resolved by name and called in their documented order.
#include <QLibrary>
#include <QString>
#include <cstdint>

#include "korva/etiqueta/exports.h"

namespace korva::host {

class Plugin {
public:
    // Loads the plug-in (its start-up runs inside the load) and resolves its exports. DBSync and
    // LibExit must be there; Ex_F_ConsultaEtiqueta is optional.
    explicit Plugin(const QString& folder);
    // Tears down and unloads when that has not happened yet.
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    QString fileName() const { return library_.fileName(); }

    void dbSync(uint32_t connectionHandle);
    bool hasLabelQuery() const { return labelQuery_ != nullptr; }
    void openLabelQuery(bool modal);
    // The library's demonstration failures (korva/errors/demo_falhas.h): 1 ordinary, 2 accounting.
    bool hasFailureDemo() const { return failureDemo_ != nullptr; }
    void provokeFailure(int kind);
    // LibExit, then the unload. Nothing of the plug-in may be called afterwards.
    void tearDown();
    bool loaded() const { return libExit_ != nullptr; }

    static constexpr const char* kBaseName = "korva_etiqueta";

private:
    QLibrary library_;
    KorvaDBSync dbSync_ = nullptr;
    KorvaExFConsultaEtiqueta labelQuery_ = nullptr;
    KorvaLibExit libExit_ = nullptr;
    void (*failureDemo_)(int32_t) = nullptr;
};

}  // namespace korva::host
