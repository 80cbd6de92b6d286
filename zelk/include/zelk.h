#ifndef ZELK_H
#define ZELK_H

/* The PDF engine's C interface.
 *
 * The host loads the engine, opens connections and relays JSON messages
 * between the application and each connection, byte for byte:
 *
 *   ZELK_SetMainThreadPoster(post, ctx);   once, first
 *   ZELK_Start(icuPath, log, taggedLog);   once, main thread
 *   c = ZELK_CreateConnection(0, paramsJson, &table, 0);
 *   ZELK_Send(c, bytes, length);           per application message
 *   ...                                    callbacks arrive through `table`
 *   ZELK_CloseConnection(c);               after onCloseRequest
 *   ZELK_Shutdown(done);                   once, after the last window closed
 *
 * Threads: the engine works on threads of its own (one message thread per
 * connection, plus one render thread per document connection). It never
 * calls a callback, nor the shutdown done function, on any thread but the
 * host's main thread: every call goes through the poster installed with
 * ZELK_SetMainThreadPoster. ZELK_CreateConnection, ZELK_Send and
 * ZELK_CloseConnection are main-thread calls that return at once; nothing
 * slow (file I/O, parsing, rendering) happens inside them. */

#include <stddef.h>
#include <stdint.h>

#if defined(ZELK_BUILDING)
#define ZELK_API __attribute__((visibility("default")))
#else
#define ZELK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One rendered picture of a document connection. Opaque, self-contained: it
 * stays valid until ZELKFrame_Destroy, also after its connection closed or
 * the engine shut down. */
typedef struct ZELKFrame ZELKFrame;

/* Opaque connection handle returned by ZELK_CreateConnection. */
typedef void *ZELKConnection;

/* The host's callback table, seven pointer-sized slots in this order. The
 * host allocates it and keeps it alive for as long as a callback may come
 * (the engine keeps the pointer). Every callback runs on the main thread
 * and receives `context` as its first argument. */
typedef struct ZELKCallbacks {
  void *context; /* 0: the table's own address */
  /* Every event and every "RE:" reply: one UTF-8 JSON object per call, in
   * production order. `bytes` is valid only during the call. */
  void (*onMessage)(void *ctx, const char *bytes, size_t length);
  /* A rendered frame of a document connection. A frame with non-empty
   * metrics becomes the host's, which frees it with ZELKFrame_Destroy.
   * (This engine never delivers a frame with empty metrics.) A connection
   * renders its next frame only after the previous one was delivered, so a
   * busy main thread gets fewer, newer frames rather than a backlog. */
  void (*onFrame)(void *ctx, ZELKFrame *frame);
  /* The engine's cursor choice changed; `name` is NUL-terminated and valid
   * only during the call: "pointer", "hand", "text", "ibeam", "crosshair",
   * "wait", "resizeLeftRight", "resizeUpDown", "resizeUpLeftDownRight",
   * "resizeUpRightDownLeft", "move" or "arrow". */
  void (*onCursor)(void *ctx, const char *name);
  /* The engine has answered "/Close" and asks the host to close the
   * connection with ZELK_CloseConnection. */
  void (*onCloseRequest)(void *ctx);
  /* Once, after ZELK_CloseConnection; no callback of this table follows. */
  void (*onClosed)(void *ctx);
  void *owner; /* 6: the host's own; the engine never reads it */
} ZELKCallbacks;

typedef void (*ZELKLineLog)(const char *text);
typedef void (*ZELKTaggedLog)(const char *tag, const char *text);
typedef void (*ZELKTask)(void *arg);
/* Runs task(arg) later on the host's main thread. Called from any thread;
 * tasks must run in the order they were posted. A task the host will not
 * run (its loop ended first) it hands to drop(arg) instead, on any thread:
 * that frees what `arg` holds and calls back nothing. Every post ends in
 * exactly one of task(arg) and drop(arg). */
typedef void (*ZELKPoster)(void *posterContext, ZELKTask task, ZELKTask drop, void *arg);

/* Installs the main-thread poster. Call once, before ZELK_Start. Without a
 * poster the engine cannot deliver callbacks and drops them. */
ZELK_API void ZELK_SetMainThreadPoster(ZELKPoster post, void *posterContext);

/* Starts the engine. `icuDataPathUtf8` may be NULL (the engine needs no ICU
 * data); both log functions may be NULL or discard their texts. Passwords
 * and document text never reach them. Returns 0 when ready, non-zero when
 * the engine could not start. */
ZELK_API int ZELK_Start(const char *icuDataPathUtf8, ZELKLineLog log, ZELKTaggedLog taggedLog);

/* Starts opening the file at `pathUtf8` (a path, not a URL) ahead of its
 * document connection, off the calling thread: a later document connection
 * whose "url" names that path takes it over, once, if the file has not
 * changed meanwhile. What no connection takes is dropped after a while.
 * After ZELK_Start; any thread. */
ZELK_API void ZELK_PrepareDocument(const char *pathUtf8);

/* Turns testing mode on for the rest of the process (`on` != 0): ids are
 * assigned in creation order and frames rendered in request order. May be
 * called again at any time; 0 does not turn it off. */
ZELK_API void ZELK_SetTesting(int on);

/* Opens a connection: type 0 a document connection (params: the JSON object
 * with "isDark", "backgroundColor", "pageBorderColor", "grayScaleShift" and
 * "url"/"password" or "newDocumentInput"), type 1 the processor connection
 * (params "{}"). Returns at once; a document opens asynchronously and
 * reports through callbacks. Returns NULL when the type is not 0 or 1, the
 * params text is not a JSON object, or the engine was not started or has
 * shut down. `callbacks` must stay valid; `reserved` must be 0. */
ZELK_API ZELKConnection ZELK_CreateConnection(int type, const char *paramsUtf8,
                                              ZELKCallbacks *callbacks, void *reserved);

/* Hands one application message (UTF-8 JSON, `length` bytes, not
 * NUL-terminated) to the connection. The bytes are copied before return.
 * Messages of one connection are handled in arrival order. Main thread. */
ZELK_API void ZELK_Send(ZELKConnection c, const char *bytes, size_t length);

/* Ends the connection's work and frees its document. onClosed follows once
 * (posted), and no callback of the table after it. At most once per
 * connection, main thread. */
ZELK_API void ZELK_CloseConnection(ZELKConnection c);

/* Stops all work and drops every remaining connection without callbacks,
 * then runs `done` (may be NULL) on the main thread. No callback of any
 * table follows. Frames the host holds stay valid. Call once. */
ZELK_API void ZELK_Shutdown(void (*done)(void));

/* Frame accessors: any thread, while the host holds the frame. */
ZELK_API int32_t ZELKFrame_GetWidth(const ZELKFrame *f);  /* pixels */
ZELK_API int32_t ZELKFrame_GetHeight(const ZELKFrame *f); /* rows */
ZELK_API int32_t ZELKFrame_GetStride(const ZELKFrame *f); /* bytes per row, >= width * 4 */
/* Rows of `stride` bytes, top row first; pixels B, G, R, A, opaque. */
ZELK_API const uint8_t *ZELKFrame_GetBuffer(const ZELKFrame *f);
/* The complete "/Frame" message (UTF-8 JSON text, NUL-terminated) that the
 * host forwards unchanged to the application. */
ZELK_API const char *ZELKFrame_GetMetrics(const ZELKFrame *f);
ZELK_API void ZELKFrame_Destroy(ZELKFrame *f);

/* Raster entry: pages of a PDF file drawn into the caller's memory, for
 * file thumbnails and printing. Needs neither ZELK_Start nor a connection.
 * Callable from any thread; one ZELKRaster is used by one thread at a time.
 * Pictures follow the same rules as "/Thumb.Load": all annotations and form
 * values drawn, the paper (after /Rotate) scaled to fill the picture. Here
 * the caller chooses the picture's size; "/Thumb.Load" draws the page at
 * the largest size of its own shape that fits the asked box. */
typedef struct ZELKRaster ZELKRaster;

/* Opens the file at `pathUtf8` (a plain path) with `passwordUtf8` (NULL or
 * "" for none). NULL on failure, with `*errorCode` (when not NULL) 2 (cannot
 * be read), 3 (not a PDF), 4 (wrong or missing password) or 5 (unsupported
 * encryption). The password is not kept. */
ZELK_API ZELKRaster *ZELK_RasterOpen(const char *pathUtf8, const char *passwordUtf8, int *errorCode);
/* The number of pages, 0 or more. */
ZELK_API int ZELK_RasterPageCount(ZELKRaster *r);
/* The page's size in points, after its /Rotate. 0 on success, -1 when
 * there is no such page. */
ZELK_API int ZELK_RasterPageSize(ZELKRaster *r, int pageIndex, double *width, double *height);
/* Draws the page to fill `width` x `height` pixels (each 1 to 2048) into
 * `height` rows of `stride` bytes (at least width * 4) at `rows`: pixels
 * B, G, R, A, opaque. `darkValue` 0 to 255 maps B, G and R darkly (white
 * becomes darkValue, black 255); -1 for none. 0 on success, -1 on failure
 * (the rows' contents are then unspecified). */
ZELK_API int ZELK_RasterRenderPage(ZELKRaster *r, int pageIndex, int32_t width, int32_t height, int darkValue,
                                   uint8_t *rows, int32_t stride);
/* Ends a drawing of `r` under way on another thread soon (it fails), and
 * makes every later drawing of `r` fail at once: the document is then good
 * only for closing. Any thread, until ZELK_RasterClose. NULL is allowed. */
ZELK_API void ZELK_RasterAbort(ZELKRaster *r);
/* Frees the document. NULL is allowed. */
ZELK_API void ZELK_RasterClose(ZELKRaster *r);

#ifdef __cplusplus
}
#endif

#endif /* ZELK_H */
