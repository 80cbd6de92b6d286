#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/src/channel.h"
#include "ui/foundation/future.h"

namespace folivra {

// One long job the engine runs on the processor connection ("Merge",
// "Split", "Compress"). It reports progress and its end as events on that
// channel; the task listens from `start` until its first end event. Its
// owner keeps it for that long. Loop thread only.
class Task {
 public:
  // Progress as a fraction from 0 to 1.
  using ProgressCallback = std::function<void(double progress)>;
  // The finished event's whole map, with its result keys.
  using FinishedCallback = std::function<void(const nlohmann::json& result)>;
  using CancelledCallback = std::function<void()>;

  // `channel` is the processor's; it may go away before the task.
  Task(Channel& channel, std::string taskType, ProgressCallback onProgress, FinishedCallback onFinished,
       CancelledCallback onCancelled);
  ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  const std::string& taskType() const { return taskType_; }
  // -1 until the engine has accepted the task.
  std::int64_t taskId() const { return taskId_; }
  bool isListening() const { return listener_.has_value(); }
  // The engine's text for a start it refused; "" when it gave none.
  const std::string& startError() const { return startError_; }

  // Starts listening and asks the engine to run the task with `parameters`
  // (a map); the task's id, or -1 when the engine refused it. A refused task
  // keeps listening: its owner decides what to do (stopListening).
  ui::Future<std::int64_t> start(nlohmann::json parameters);
  // Asks the engine to stop; the task ends when the engine confirms.
  ui::Future<void> cancel();
  // Hears no more events.
  void stopListening();

 private:
  void handleMessage(const NativeMessage& message);

  Channel& channel_;
  std::weak_ptr<const void> channelAlive_;
  std::string taskType_;
  ProgressCallback onProgress_;
  FinishedCallback onFinished_;
  CancelledCallback onCancelled_;
  std::int64_t taskId_ = -1;
  std::string startError_;
  std::optional<ui::ListenerId> listener_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
