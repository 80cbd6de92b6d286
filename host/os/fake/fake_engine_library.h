#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/os/engine_library.h"

namespace gui {

// A scripted engine: it records what the host asks, and tests make it call
// back, through the host's poster as the real engine does.
class FakeEngineLibrary final : public EngineLibrary {
 public:
  struct Connection {
    std::int32_t type = 0;
    std::string params;
    ZELKCallbacks* callbacks = nullptr;
    std::vector<std::string> received;
    int closeCalls = 0;
  };

  // Configured by tests.
  bool startSucceeds = true;
  bool createSucceeds = true;

  // Recorded.
  ZELKPoster poster = nullptr;
  void* posterContext = nullptr;
  std::vector<std::string> calls;  // "poster", "start", "testing", "prepare <path>", "shutdown" in call order
  std::string icuDataPath;
  std::function<void()> shutdownDone;
  std::vector<Connection> connections;
  int framesDestroyed = 0;
  // Posted tasks the host dropped instead of running. It outlives the engine:
  // a loop may drop tasks after the engine went.
  std::shared_ptr<int> tasksDropped = std::make_shared<int>(0);

  ~FakeEngineLibrary() override;

  void setMainThreadPoster(ZELKPoster post, void* context) override;
  bool start(const std::string& path) override;
  void setTesting() override { calls.push_back("testing"); }
  void prepareDocument(const std::string& path) override { calls.push_back("prepare " + path); }
  ZELKConnection createConnection(std::int32_t type, const std::string& params,
                                  ZELKCallbacks* callbacks) override;
  void send(ZELKConnection connection, std::string_view bytes) override;
  void closeConnection(ZELKConnection connection) override;
  void shutdown(std::function<void()> done) override;
  EngineFramePixels framePixels(const ZELKFrame* frame) override;
  std::string frameMetrics(const ZELKFrame* frame) override;
  void destroyFrame(ZELKFrame* frame) override;

  // A picture of `height` rows of `stride` bytes, freed by the host or, when
  // the host never took it, by this engine.
  ZELKFrame* makeFrame(std::int32_t width, std::int32_t height, std::int32_t stride,
                       std::vector<std::uint8_t> bytes, std::string metrics);

  // The engine's callbacks for connection `index`, posted to the main thread.
  void emitMessage(std::size_t index, std::string bytes);
  void emitFrame(std::size_t index, ZELKFrame* frame);
  void emitCursor(std::size_t index, std::string name);
  void emitCloseRequest(std::size_t index);
  void emitClosed(std::size_t index);

 private:
  struct Frame;
  struct Task;
  void post(std::function<void()> task);
  std::vector<Frame*> frames_;
};

}  // namespace gui
