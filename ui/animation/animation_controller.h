#pragma once

#include <memory>
#include <optional>

#include "ui/animation/animation.h"
#include "ui/animation/ticker.h"

namespace ui {

// Drives a value between two bounds over time, one frame at a time.
//
//   AnimationController controller{{.duration = 300ms, .vsync = this}};
//   controller.forward();                // 0 → 1 over 300 ms
//   co_await controller.reverse();       // back to 0, then go on
//
// The value starts at the lower bound unless given. forward(), reverse()
// and animateTo() take the part of the duration that the remaining distance
// is of the whole range. Each returns a future that completes when the run
// ends, or fails with TickerCanceled when it is stopped or replaced first.
// Without a ticker provider every run jumps to its end at once.
class AnimationController : public ChangeNotifier, public Animation<double> {
 public:
  struct Args {
    std::optional<double> value;
    Duration duration{};
    // For reverse(); the duration when absent.
    std::optional<Duration> reverseDuration;
    double lowerBound = 0;
    double upperBound = 1;
    TickerProvider* vsync = nullptr;
  };
  struct RepeatArgs {
    std::optional<double> min;  // the lower bound when absent
    std::optional<double> max;  // the upper bound when absent
    // Runs back from max to min after each climb instead of jumping.
    bool reverse = false;
    std::optional<Duration> period;  // the duration when absent
  };

  explicit AnimationController(Args args);
  ~AnimationController() override;

  double value() const override { return value_; }
  // Stops the animation and jumps to `value`, clamped to the bounds.
  void setValue(double value);
  AnimationStatus status() const override { return status_; }
  ListenerId addStatusListener(std::function<void(AnimationStatus)> listener) override;
  void removeStatusListener(ListenerId id) override;
  ListenerId addListener(std::function<void()> listener) override { return ChangeNotifier::addListener(std::move(listener)); }
  void removeListener(ListenerId id) override { ChangeNotifier::removeListener(id); }

  double lowerBound() const { return lower_; }
  double upperBound() const { return upper_; }
  Duration duration() const { return duration_; }
  void setDuration(Duration duration) { duration_ = duration; }
  void setReverseDuration(std::optional<Duration> duration) { reverseDuration_ = duration; }
  // Whether a run is in progress (the ticker is active).
  bool isAnimating() const { return ticker_ && ticker_->isActive(); }

  Future<void> forward(std::optional<double> from = {});
  Future<void> reverse(std::optional<double> from = {});
  // Runs to `target`, counted as a forward run (it ends `completed`) by
  // animateTo and as a reverse run (it ends `dismissed`) by animateBack,
  // whichever way the value moves; without `duration`, the proportional share.
  Future<void> animateTo(double target, std::optional<Duration> duration = {}, Curve curve = {});
  Future<void> animateBack(double target, std::optional<Duration> duration = {}, Curve curve = {});
  // Runs from min to max again and again until stopped, starting from the
  // current value's place in the cycle; never completes by itself.
  Future<void> repeat(RepeatArgs args);
  Future<void> repeat() { return repeat(RepeatArgs{}); }
  // Stops where it is; the run's future fails when `canceled`.
  void stop(bool canceled = true);
  // Stops and jumps to the lower bound.
  void reset() { setValue(lower_); }

 private:
  enum class Direction { forward, reverse };
  // What a run computes at each tick.
  struct Run {
    double from = 0, to = 0;
    Duration duration{};
    Curve curve;
    bool repeating = false;
    bool pingPong = false;
    double cycleOffset = 0;  // in periods, for repeats starting mid-cycle
  };

  Future<void> animateToward(double target, std::optional<Duration> duration, Curve curve);
  Future<void> start(Run run);
  void tick(Duration elapsed);
  double clamp(double value) const;
  void setStatusFromValue();
  void reportStatus();

  double lower_, upper_;
  Duration duration_;
  std::optional<Duration> reverseDuration_;
  std::unique_ptr<Ticker> ticker_;
  double value_;
  Direction direction_ = Direction::forward;
  AnimationStatus status_ = AnimationStatus::dismissed;
  AnimationStatus reportedStatus_ = AnimationStatus::dismissed;
  std::optional<Run> run_;
  ChangeNotifier statusNotifier_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace ui
