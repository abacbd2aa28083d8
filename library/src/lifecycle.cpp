#include "korva/library/lifecycle.h"

#include <QApplication>
#include <iostream>
#include <stdexcept>

#include "korva/errors/erro.h"
#include "korva/library/data_module.h"
#include "korva/library/format_settings.h"
#include "korva/library/localizer.h"
#include "korva/library/session_handover.h"
#include "korva/lookup/instancias.h"
#include "korva/platform/application.h"
#include "korva/platform/guard.h"

namespace korva::library {

namespace {

LibraryState state = LibraryState::NotStarted;
bool handedOver = false;

// Empties the reference before the instance goes, so nothing reaches a half-freed instance.
template <class T>
void freeAndNil(T*& reference) {
    T* instance = reference;
    reference = nullptr;
    delete instance;
}

void createDataModule(platform::Application& application) {
    DataModule_Library = TDataModule_Library::create();
    application.adopt(DataModule_Library);
}

void freeDataModule() {
    freeAndNil(DataModule_Library);
}

struct LibraryInstance {
    void (*create)(platform::Application& application);
    void (*free)();
};

// The library-wide instances in creation order; LibExit frees them in the same order: the four
// lookup dialogs and the error form, all hidden, then the data module. None is made through the
// form factory: none becomes the main form.
const LibraryInstance kInstances[] = {
    {lookup::criarPesquisaGlobal, lookup::liberarPesquisaGlobal},
    {lookup::criarPesquisaGlobal2, lookup::liberarPesquisaGlobal2},
    {lookup::criarPesquisaGlobal5, lookup::liberarPesquisaGlobal5},
    {lookup::criarPesquisaGlobal5Report, lookup::liberarPesquisaGlobal5Report},
    {errors::criarF_Erro, errors::liberarF_Erro},
    {createDataModule, freeDataModule},
};

// Step 2 of DBSync: the error form's Translate becomes the application's exception handler.
void installExceptionTranslator(platform::Application& /*application*/) {
    errors::instalarTradutor();
}

bool hasToolkitApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// A start-up step that fails is shown and start-up goes on.
template <class Step>
void startUpStep(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
        platform::deliverCurrentFailure();
    }
}

void tearDown() {
    for (const LibraryInstance& instance : kInstances) {
        instance.free();
    }
    toolkit::finalize();
    platform::Application::instance().removeExceptionHandler();
    state = LibraryState::TornDown;
    handedOver = false;
}

}  // namespace

LibraryState libraryState() {
    return state;
}

bool sessionHandedOver() {
    return handedOver;
}

void startUp() noexcept {
    if (!hasToolkitApplication()) {
        std::cerr << "korva_etiqueta: the host must create its QApplication before loading the plug-in; "
                     "the library did not start\n";
        state = LibraryState::NotStarted;
        return;
    }
    if (state == LibraryState::Loaded || state == LibraryState::SessionHandedOver) {
        startUpStep(tearDown);  // loaded again without LibExit after an unload
    }
    startUpStep(toolkit::initialize);
    auto& application = platform::Application::instance();
    for (const LibraryInstance& instance : kInstances) {
        startUpStep([&] { instance.create(application); });
    }
    applyLibraryFormats();
    handedOver = false;
    state = LibraryState::Loaded;
}

void DBSync(int32_t /*ignored1*/, int32_t connectionHandle, int32_t /*ignored3*/) {
    auto& application = platform::Application::instance();
    application.createWindow();
    installExceptionTranslator(application);
    if (!DataModule_Library) {
        throw std::runtime_error(
            "The shared data module was not created at start-up: the session cannot be handed over");
    }
    handOverSession(*DataModule_Library, static_cast<uint32_t>(connectionHandle));
    handedOver = true;
    state = LibraryState::SessionHandedOver;
}

void LibExit() {
    if (state == LibraryState::TornDown || state == LibraryState::NotStarted) {
        return;
    }
    tearDown();
}

void runEntryPoint(const char* name, void (*body)(void* context), void* context) noexcept {
    if (state == LibraryState::TornDown) {
        return;  // nothing may run after LibExit
    }
    if (state == LibraryState::NotStarted || !hasToolkitApplication()) {
        std::cerr << "korva_etiqueta: " << name << " was called but the library is not started\n";
        return;
    }
    try {
        body(context);
    } catch (...) {
        platform::deliverCurrentFailure();
    }
}

void unloading() noexcept {
    if ((state == LibraryState::Loaded || state == LibraryState::SessionHandedOver) &&
        hasToolkitApplication()) {
        startUpStep(tearDown);
    }
    // Screens left allocated after LibExit (a closed modeless label query screen) live on until
    // the unload; they must go now, while their code is still mapped.
    if (hasToolkitApplication()) {
        startUpStep([] { platform::Application::instance().freeOwned(); });
    }
}

}  // namespace korva::library
