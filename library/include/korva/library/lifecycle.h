#pragma once
// The library's life inside the host: start-up while the plug-in loads, the session handover
// (DBSync), teardown (LibExit), and the rule that no failure crosses the plug-in's C boundary.
//
// The library-wide instances, in creation order (LibExit frees them in the same order):
//   F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report (lookup
//   dialogs), F_Erro (error form), DataModule_Library (data_module.h).
// Each is owned by the library's application object and empty before start-up and after
// LibExit. An instance whose class is not part of the library yet is simply not created.
#include <cstdint>
#include <functional>

namespace korva::library {

enum class LibraryState {
    NotStarted,         // never loaded, or start-up could not run (no QApplication)
    Loaded,             // start-up done: instances exist, no session, default failure display
    SessionHandedOver,  // DBSync adopted the host's session
    TornDown,           // LibExit ran: nothing works until the plug-in loads again
};

LibraryState libraryState();

// Start-up: the toolkit's initialisation, the library-wide instances in their order, the short
// date format "dd/mm/yyyy". Touches no database. Runs inside the plug-in's load, so it never
// throws: a failure is shown by the platform's default display (on standard error when there is
// no QApplication to show it) and start-up goes on with the next step. Starting again after an
// unload without LibExit first tears the old instances down.
void startUp() noexcept;

// The export DBSync: creates the application window, installs the exception translator once the
// error form exists, and hands the host's session over (session_handover.h). Throws.
void DBSync(int32_t ignored1, int32_t connectionHandle, int32_t ignored3);

// The export LibExit: frees the instances in creation order (the data module releases the adopted
// connection without closing it), finalises the toolkit and removes the exception handler that
// the library installed. A second call frees nothing.
void LibExit();

// True once the session was handed over at least once since start-up.
bool sessionHandedOver();

// Runs the body of an export: nothing after LibExit or without start-up; a failure is handed to
// the application object's exception handler (or its default display) and never leaves.
// The body is called through a plain pointer: building the call allocates nothing and cannot
// fail outside the guard.
void runEntryPoint(const char* name, void (*body)(void* context), void* context) noexcept;

template <class Body>
void runEntryPoint(const char* name, Body& body) noexcept {
    runEntryPoint(name, [](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

// Called when the plug-in unloads: tears down when the host forgot LibExit and the toolkit is
// still there to free windows.
void unloading() noexcept;

}  // namespace korva::library
