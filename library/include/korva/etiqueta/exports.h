#ifndef KORVA_ETIQUETA_EXPORTS_H
#define KORVA_ETIQUETA_EXPORTS_H
/*
 * Entry points of the label query plug-in (korva_etiqueta), for the host that loads it.
 *
 * The plug-in exports these C functions by name and nothing else. Every argument is a 32-bit
 * integer except `modal`, a one-byte Boolean (zero: modeless, any other value: modal); no
 * function returns a value.
 *
 * Order the host keeps, all on its user-interface thread:
 *   1. Create its QApplication, then load the plug-in. Start-up runs inside the load: the
 *      toolkit's initialisation, the library-wide instances (the shared data module with the
 *      database "Data_Base"), the short date format "dd/mm/yyyy". No database access.
 *   2. Insert the session handover rows into korva.korva_session in its own session (one row per
 *      connection parameter: name "*BDE*" + parameter name, c_value the value, n_value the
 *      position; LANGUAGE 1 Portuguese, 2 Spanish, 3 English), then call DBSync once with the
 *      handle of its open connection. The plug-in reads and deletes those rows.
 *   3. Call Ex_F_ConsultaEtiqueta as often as the operator asks for the label query screen.
 *   4. Call LibExit once, with no screen of the plug-in still open.
 *   5. Unload the plug-in.
 *
 * Failures never cross this boundary: an entry point that fails shows the failure through the
 * library's exception handler (the platform's default message display until the error form is
 * installed) and returns normally. A host that must know whether DBSync took the session can
 * check that its handover rows are gone.
 *
 * LibExit frees the library-wide instances, finalises the toolkit and removes the exception
 * handler the library installed. Any entry point called after it does nothing.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef KORVA_ETIQUETA_BUILD
#define KORVA_ETIQUETA_API __attribute__((visibility("default")))
#else
#define KORVA_ETIQUETA_API
#endif

/* No failure leaves an entry point: to C++ callers they are noexcept. */
#ifdef __cplusplus
#define KORVA_ETIQUETA_NOEXCEPT noexcept
#else
#define KORVA_ETIQUETA_NOEXCEPT
#endif

/* Adopts the host's session. 1: ignored. 2: the handle of the host's open connection (a number
 * issued by the engine's connection registry). 3: ignored. */
KORVA_ETIQUETA_API void DBSync(int32_t ignored1, int32_t connectionHandle, int32_t ignored3) KORVA_ETIQUETA_NOEXCEPT;

/* Opens the label query screen, modally (the call returns when it closes) or modelessly.
 * 1: ignored. 2: modal. In modal mode the screen opens only when the server's clock and the
 * workstation's differ by at most three hours; otherwise a warning is shown instead. */
KORVA_ETIQUETA_API void Ex_F_ConsultaEtiqueta(int32_t ignored1, uint8_t modal) KORVA_ETIQUETA_NOEXCEPT;
typedef void (*KorvaExFConsultaEtiqueta)(int32_t ignored1, uint8_t modal);

/* Tears the library down. A second call does nothing. */
KORVA_ETIQUETA_API void LibExit(void) KORVA_ETIQUETA_NOEXCEPT;

typedef void (*KorvaDBSync)(int32_t ignored1, int32_t connectionHandle, int32_t ignored3);
typedef void (*KorvaLibExit)(void);

#ifdef __cplusplus
}
#endif

#endif /* KORVA_ETIQUETA_EXPORTS_H */
