// The exported C functions: thin shims over the engine's C++ classes.
#include "zelk.h"

#include "connection.h"
#include "engine.h"
#include "engine_log.h"
#include "frame.h"
#include "main_thread.h"

using zelk::Engine;

extern "C" {

ZELK_API void ZELK_SetMainThreadPoster(ZELKPoster post, void* posterContext) {
  zelk::setMainThreadPoster(post, posterContext);
}

ZELK_API int ZELK_Start(const char* /*icuDataPathUtf8: no ICU data needed*/, ZELKLineLog log,
                        ZELKTaggedLog taggedLog) {
  zelk::setLogSinks(log, taggedLog);
  return Engine::instance().start();
}

ZELK_API void ZELK_SetTesting(int on) {
  if (on) Engine::instance().setTesting();
}

ZELK_API ZELKConnection ZELK_CreateConnection(int type, const char* paramsUtf8, ZELKCallbacks* callbacks,
                                              void* /*reserved*/) {
  return Engine::instance().createConnection(type, paramsUtf8, callbacks);
}

ZELK_API void ZELK_Send(ZELKConnection c, const char* bytes, size_t length) {
  if (!bytes) return;
  if (zelk::Connection* connection = Engine::instance().find(c)) connection->send(std::string(bytes, length));
}

ZELK_API void ZELK_CloseConnection(ZELKConnection c) {
  if (zelk::Connection* connection = Engine::instance().find(c)) Engine::instance().close(connection);
}

ZELK_API void ZELK_Shutdown(void (*done)(void)) {
  Engine::instance().shutdown([done] {
    if (done) done();
  });
}

ZELK_API int32_t ZELKFrame_GetWidth(const ZELKFrame* f) { return f ? f->width : 0; }
ZELK_API int32_t ZELKFrame_GetHeight(const ZELKFrame* f) { return f ? f->height : 0; }
ZELK_API int32_t ZELKFrame_GetStride(const ZELKFrame* f) { return f ? f->stride : 0; }
ZELK_API const uint8_t* ZELKFrame_GetBuffer(const ZELKFrame* f) { return f ? f->pixels.data() : nullptr; }
ZELK_API const char* ZELKFrame_GetMetrics(const ZELKFrame* f) { return f ? f->metrics.c_str() : ""; }
ZELK_API void ZELKFrame_Destroy(ZELKFrame* f) { delete f; }

}  // extern "C"
