#ifndef ZELK_H
#define ZELK_H

/* The PDF engine's C interface. Every function is callable from the host's
 * main thread; the engine does its work on threads of its own. */

#if defined(ZELK_BUILDING)
#define ZELK_API __attribute__((visibility("default")))
#else
#define ZELK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The engine's version text, e.g. "1.0 (MuPDF 1.21.1)". The string is static. */
ZELK_API const char* ZELK_GetVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELK_H */
