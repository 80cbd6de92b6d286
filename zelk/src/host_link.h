#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "zelk.h"

namespace zelk {

// A connection's way to the host: every callback is posted to the main
// thread and checked there again, so that nothing reaches the host after
// the connection was closed or the engine shut down.
class HostLink : public std::enable_shared_from_this<HostLink> {
 public:
  explicit HostLink(ZELKCallbacks* callbacks) : callbacks_(callbacks) {}

  void message(std::string json);
  // Takes ownership. `settled` runs once the frame was handed to the host
  // or dropped, on whichever thread that happened.
  void frame(ZELKFrame* frame, std::function<void()> settled = {});
  void cursor(std::string name);
  void closeRequest();
  // The last callback: after it runs on the main thread, `afterwards` runs
  // there too (the engine's own clean-up), and the link stays silent.
  void closed(std::function<void()> afterwards);

  // No frame is delivered from now on, even one already posted.
  void stopFrames() { framesStopped_ = true; }
  // Nothing is delivered from now on (shutdown).
  void silence() { silenced_ = true; }

 private:
  template <typename Call>
  void deliver(Call call);

  ZELKCallbacks* callbacks_;
  std::atomic<bool> framesStopped_{false};
  std::atomic<bool> silenced_{false};
};

}  // namespace zelk
