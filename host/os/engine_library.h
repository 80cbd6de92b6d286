#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "zelk.h"

namespace gui {

// A rendered picture as the engine holds it: `height` rows of `stride` bytes,
// top row first, each pixel the bytes B, G, R, A.
struct EngineFramePixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  const std::uint8_t* buffer = nullptr;
};

// The PDF engine library, one call for each call of its C interface, so that
// the host's bridge can be tested against a scripted engine. The engine keeps
// the callback tables it is given and calls through them on the main thread
// only, through the poster.
class EngineLibrary {
 public:
  virtual ~EngineLibrary() = default;

  virtual void setMainThreadPoster(ZELKPoster post, void* posterContext) = 0;
  // False when the engine could not start.
  virtual bool start(const std::string& icuDataPath) = 0;
  virtual void setTesting() = 0;
  // Starts opening a file ahead of the connection that will ask for it.
  virtual void prepareDocument(const std::string& path) = 0;
  // Null when the engine cannot make the connection.
  virtual ZELKConnection createConnection(std::int32_t type, const std::string& params,
                                          ZELKCallbacks* callbacks) = 0;
  virtual void send(ZELKConnection connection, std::string_view bytes) = 0;
  virtual void closeConnection(ZELKConnection connection) = 0;
  // `done` runs on the main thread once the engine has stopped.
  virtual void shutdown(std::function<void()> done) = 0;

  // Any thread, while the host holds the frame.
  virtual EngineFramePixels framePixels(const ZELKFrame* frame) = 0;
  virtual std::string frameMetrics(const ZELKFrame* frame) = 0;
  virtual void destroyFrame(ZELKFrame* frame) = 0;
};

}  // namespace gui
