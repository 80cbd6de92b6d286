#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/core/connection_impl.h"

namespace gui {

class ThumbServiceSlot;
struct WindowContext;

// The engine library's start and shutdown, once each per process, and the
// engine connections of the window objects.
class EngineBridge {
 public:
  // Every port outlives the bridge; the main-thread dispatcher is initialised.
  explicit EngineBridge(const ConnectionPorts& ports);
  // From here on the engine's late callbacks are dropped.
  ~EngineBridge();
  EngineBridge(const EngineBridge&) = delete;
  EngineBridge& operator=(const EngineBridge&) = delete;

  // Gives the engine the main-thread poster first, then starts it. False when
  // the engine could not start. A second call ends the process.
  bool Start(const std::string& icuDataPath);
  // The documents the program was started with begin to open in the engine
  // while the window and the application are still being built; their
  // connections take them over. Only after a successful start; a few at
  // most, so that they do not hold up each other.
  void PrepareDocuments(const std::vector<std::string>& paths);
  // Stops the engine; `done` runs on the main thread once it has stopped. A
  // second call ends the process.
  void Shutdown(std::function<void()> done);
  bool Started() const { return started_; }

  // Lets the window objects make connections, put the engine in its testing
  // mode and shut it down after the last window, which then quits the loop.
  void Serve(WindowContext& context);
  // The thumbnail service starts with the engine and stops before it shuts
  // down. The slot outlives the bridge.
  void StartAndStopWithEngine(ThumbServiceSlot& thumbnails) { thumbnails_ = &thumbnails; }

 private:
  ConnectionPorts ports_;
  bool started_ = false;
  bool engineRunning_ = false;
  bool shutDown_ = false;
  ThumbServiceSlot* thumbnails_ = nullptr;
};

}  // namespace gui
