#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "ui/foundation/future.h"
#include "ui/rendering/scheduler.h"

namespace ui {

// The error of a ticker's future when the ticker was stopped before its run
// finished (an animation interrupted by another, or disposed).
class TickerCanceled : public std::runtime_error {
 public:
  TickerCanceled() : std::runtime_error("the ticker was canceled") {}
};

// Called once per frame while ticking, with the time since start().
using TickerCallback = std::function<void(Duration elapsed)>;

// Calls its callback once per frame of a frame scheduler while it is active.
// The first tick after start() sees zero elapsed time.
//
// A muted ticker (its widget is off-screen) keeps its time running but
// neither calls back nor asks for frames; unmuted, it catches up at the next
// frame.
class Ticker {
 public:
  Ticker(FrameScheduler& scheduler, TickerCallback onTick);
  virtual ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Starts ticking; the future completes when stop() ends this run, or
  // fails with TickerCanceled when stop(true) does. Starting an active
  // ticker restarts its clock.
  Future<void> start();
  void stop(bool canceled = false);

  bool isActive() const { return active_.has_value(); }
  bool muted() const { return muted_; }
  void setMuted(bool muted);
  // Active and not muted: frames come.
  bool isTicking() const { return isActive() && !muted_; }

 private:
  void scheduleTick();
  void unscheduleTick();
  void tick(Duration timeStamp);

  FrameScheduler& scheduler_;
  TickerCallback onTick_;
  std::optional<Completer<void>> active_;
  std::optional<Duration> startTime_;
  int callbackId_ = 0;
  bool muted_ = false;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// Makes the tickers of animation controllers. A widget's state provides
// them (TickerProviderStateMixin) so that they follow its life and mute
// while it is off-screen.
class TickerProvider {
 public:
  virtual ~TickerProvider() = default;
  virtual std::unique_ptr<Ticker> createTicker(TickerCallback onTick) = 0;
};

// Plain tickers on one scheduler, for objects that are not widgets.
class SchedulerTickerProvider final : public TickerProvider {
 public:
  explicit SchedulerTickerProvider(FrameScheduler& scheduler) : scheduler_(scheduler) {}
  std::unique_ptr<Ticker> createTicker(TickerCallback onTick) override {
    return std::make_unique<Ticker>(scheduler_, std::move(onTick));
  }

 private:
  FrameScheduler& scheduler_;
};

}  // namespace ui
