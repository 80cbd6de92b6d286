#pragma once

#include "host/os/engine_library.h"

namespace gui {

// The engine library the program links: each call goes straight to zelk's C
// interface. One per process.
class ZelkEngineLibrary final : public EngineLibrary {
 public:
  void setMainThreadPoster(ZELKPoster post, void* posterContext) override;
  bool start(const std::string& icuDataPath) override;
  void setTesting() override;
  void prepareDocument(const std::string& path) override;
  ZELKConnection createConnection(std::int32_t type, const std::string& params,
                                  ZELKCallbacks* callbacks) override;
  void send(ZELKConnection connection, std::string_view bytes) override;
  void closeConnection(ZELKConnection connection) override;
  void shutdown(std::function<void()> done) override;
  EngineFramePixels framePixels(const ZELKFrame* frame) override;
  std::string frameMetrics(const ZELKFrame* frame) override;
  void destroyFrame(ZELKFrame* frame) override;
};

}  // namespace gui
