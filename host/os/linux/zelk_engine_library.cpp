/*
 * Forwards the host's engine calls to zelk's C functions, turning strings into C pointers and a
 * zero status into true. Shutdown also keeps state: its callback waits in a function-local static
 * until zelk reports that it is done.
 */
#include "host/os/linux/zelk_engine_library.h"

#include <utility>

namespace gui {
namespace {

// The engine's done function takes no context; shutdown happens once.
std::function<void()>& shutdownDone() {
  static std::function<void()> done;
  return done;
}

void discardLine(const char*) {}
void discardTagged(const char*, const char*) {}

}  // namespace

void ZelkEngineLibrary::setMainThreadPoster(ZELKPoster post, void* posterContext) {
  ZELK_SetMainThreadPoster(post, posterContext);
}

bool ZelkEngineLibrary::start(const std::string& icuDataPath) {
  return ZELK_Start(icuDataPath.c_str(), &discardLine, &discardTagged) == 0;
}

void ZelkEngineLibrary::setTesting() { ZELK_SetTesting(1); }

void ZelkEngineLibrary::prepareDocument(const std::string& path) { ZELK_PrepareDocument(path.c_str()); }

ZELKConnection ZelkEngineLibrary::createConnection(std::int32_t type, const std::string& params,
                                                   ZELKCallbacks* callbacks) {
  return ZELK_CreateConnection(type, params.c_str(), callbacks, nullptr);
}

void ZelkEngineLibrary::send(ZELKConnection connection, std::string_view bytes) {
  // The length goes along, so zero bytes inside the message survive; the calls that pass c_str()
  // give no length.
  ZELK_Send(connection, bytes.data(), bytes.size());
}

void ZelkEngineLibrary::closeConnection(ZELKConnection connection) { ZELK_CloseConnection(connection); }

void ZelkEngineLibrary::shutdown(std::function<void()> done) {
  shutdownDone() = std::move(done);
  // Only a lambda without captures converts to a plain function pointer, so it fetches the
  // callback from shutdownDone().
  ZELK_Shutdown([] {
    // Emptying the slot before the call makes the callback run at most once; an empty one is
    // skipped.
    if (auto done = std::exchange(shutdownDone(), {})) done();
  });
}

EngineFramePixels ZelkEngineLibrary::framePixels(const ZELKFrame* frame) {
  return {ZELKFrame_GetWidth(frame), ZELKFrame_GetHeight(frame), ZELKFrame_GetStride(frame),
          ZELKFrame_GetBuffer(frame)};
}

std::string ZelkEngineLibrary::frameMetrics(const ZELKFrame* frame) {
  const char* metrics = ZELKFrame_GetMetrics(frame);
  // A std::string must not be built from null, so missing metrics become an empty string.
  return metrics ? metrics : "";
}

void ZelkEngineLibrary::destroyFrame(ZELKFrame* frame) { ZELKFrame_Destroy(frame); }

}  // namespace gui
