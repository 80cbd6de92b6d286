// The exported C functions: thin shims over the engine's C++ classes.
#include "zelk.h"

#include "connection.h"
#include "engine.h"
#include "engine_log.h"
#include "frame.h"
#include "guarded.h"
#include "main_thread.h"
#include "prepared_opens.h"
#include "raster.h"

using zelk::Engine;

extern "C" {

ZELK_API void ZELK_SetMainThreadPoster(ZELKPoster post, void* posterContext) {
  zelk::setMainThreadPoster(post, posterContext);
}

// The ICU path is accepted and ignored. The log sinks go in before the engine starts, so a line
// logged during start() already has somewhere to go.
ZELK_API int ZELK_Start(const char* /*icuDataPathUtf8: no ICU data needed*/, ZELKLineLog log,
                        ZELKTaggedLog taggedLog) {
  zelk::setLogSinks(log, taggedLog);
  return Engine::instance().start();
}

// A null path is ignored.
ZELK_API void ZELK_PrepareDocument(const char* pathUtf8) {
  if (pathUtf8) zelk::PreparedOpens::instance().prepare(pathUtf8);
}

// Only switches testing on: zero does nothing, so it cannot be used to switch testing off again.
ZELK_API void ZELK_SetTesting(int on) {
  if (on) Engine::instance().setTesting();
}

ZELK_API ZELKConnection ZELK_CreateConnection(int type, const char* paramsUtf8, ZELKCallbacks* callbacks,
                                              void* /*reserved*/) {
  return Engine::instance().createConnection(type, paramsUtf8, callbacks);
}

// The handle is looked up on each call, and one that find() does not know is ignored. The message
// is copied by its length, so it needs no terminator and may hold zero bytes, and the caller may
// reuse its buffer on return.
ZELK_API void ZELK_Send(ZELKConnection c, const char* bytes, size_t length) {
  if (!bytes) return;
  if (zelk::Connection* connection = Engine::instance().find(c)) connection->send(std::string(bytes, length));
}

// An unknown handle does nothing here either.
ZELK_API void ZELK_CloseConnection(ZELKConnection c) {
  if (zelk::Connection* connection = Engine::instance().find(c)) Engine::instance().close(connection);
}

// The engine is handed a callable even when `done` is null. The pointer is captured by value
// because the callback may run after this function has returned.
ZELK_API void ZELK_Shutdown(void (*done)(void)) {
  Engine::instance().shutdown([done] {
    if (done) done();
  });
}

// The getters accept a null frame and answer 0, a null buffer or "". The buffer and metrics
// pointers point into the frame, so they end with ZELKFrame_Destroy.
ZELK_API int32_t ZELKFrame_GetWidth(const ZELKFrame* f) { return f ? f->width : 0; }
ZELK_API int32_t ZELKFrame_GetHeight(const ZELKFrame* f) { return f ? f->height : 0; }
ZELK_API int32_t ZELKFrame_GetStride(const ZELKFrame* f) { return f ? f->stride : 0; }
ZELK_API const uint8_t* ZELKFrame_GetBuffer(const ZELKFrame* f) { return f ? f->pixels.data() : nullptr; }
ZELK_API const char* ZELKFrame_GetMetrics(const ZELKFrame* f) { return f ? f->metrics.c_str() : ""; }
ZELK_API void ZELKFrame_Destroy(ZELKFrame* f) { delete f; }

}  // extern "C"

// `code` starts as "unreadable", so a null path, or a guarded call that ends before setting it,
// still reports a failure. `errorCode` is written only when opening fails. The raster returned
// belongs to the caller, who ends it with ZELK_RasterClose.
ZELK_API ZELKRaster* ZELK_RasterOpen(const char* pathUtf8, const char* passwordUtf8, int* errorCode) {
  int code = static_cast<int>(zelk::OpenFailure::unreadable);
  std::unique_ptr<ZELKRaster> raster;
  if (pathUtf8) {
    zelk::runGuarded("opening a raster document",
                     [&] { raster = zelk::openRaster(pathUtf8, passwordUtf8 ? passwordUtf8 : "", code); });
  }
  if (!raster && errorCode) *errorCode = code;
  return raster.release();
}

ZELK_API int ZELK_RasterPageCount(ZELKRaster* r) { return r ? r->pageCount : 0; }

// Sizes are measured into locals, so on -1 the caller's variables keep their values. Either
// pointer may be null.
ZELK_API int ZELK_RasterPageSize(ZELKRaster* r, int pageIndex, double* width, double* height) {
  double w = 0, h = 0;
  bool ok = false;
  if (r) zelk::runGuarded("measuring a raster page", [&] { ok = zelk::rasterPageSize(*r, pageIndex, w, h); });
  if (!ok) return -1;
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

// `ok` starts false, so a null raster or a guarded call that ends early gives -1.
ZELK_API int ZELK_RasterRenderPage(ZELKRaster* r, int pageIndex, int32_t width, int32_t height, int darkValue,
                                   uint8_t* rows, int32_t stride) {
  bool ok = false;
  if (r) {
    zelk::runGuarded("drawing a raster page",
                     [&] { ok = zelk::rasterRender(*r, pageIndex, width, height, darkValue, rows, stride); });
  }
  return ok ? 0 : -1;
}

// Raises the raster's stop flag only; the handle stays open and still needs ZELK_RasterClose.
ZELK_API void ZELK_RasterAbort(ZELKRaster* r) {
  if (r) r->stop.raise();
}

ZELK_API void ZELK_RasterClose(ZELKRaster* r) { delete r; }
