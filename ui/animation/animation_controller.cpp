/*
 * Moves a value between two bounds in runs driven by a ticker. A run call sets the direction, then
 * reaches start(), directly or through animateToward(); start() replaces the current run, and
 * tick() computes the value from the elapsed time. Where value and status both change, value
 * listeners hear first. One of them may destroy the controller, so setValue(), animateToward() and
 * tick() hold a weak reference to alive_ and report the status only if it has not expired.
 */
#include "ui/animation/animation_controller.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

AnimationController::AnimationController(Args args)
    : lower_(args.lowerBound),
      upper_(std::max(args.lowerBound, args.upperBound)),
      duration_(args.duration),
      reverseDuration_(args.reverseDuration),
      value_(clamp(args.value.value_or(args.lowerBound))) {
  if (args.vsync) ticker_ = args.vsync->createTicker([this](Duration elapsed) { tick(elapsed); });
  setStatusFromValue();
  // The initial status counts as reported, so status listeners hear only later changes.
  reportedStatus_ = status_;
}

AnimationController::~AnimationController() = default;

double AnimationController::clamp(double value) const {
  // std::clamp would let NaN through, since both of its comparisons fail.
  if (std::isnan(value)) return lower_;
  return std::clamp(value, lower_, upper_);
}

void AnimationController::setValue(double value) {
  stop();
  double clamped = clamp(value);
  bool changed = clamped != value_;
  value_ = clamped;
  setStatusFromValue();
  std::weak_ptr<const bool> alive = alive_;
  if (changed) notifyListeners();
  if (!alive.expired()) reportStatus();
}

void AnimationController::setStatusFromValue() {
  // A value strictly between the bounds takes its status from direction_ even with no run active;
  // equal bounds give dismissed.
  if (value_ == lower_) status_ = AnimationStatus::dismissed;
  else if (value_ == upper_) status_ = AnimationStatus::completed;
  else status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
}

ListenerId AnimationController::addStatusListener(std::function<void(AnimationStatus)> listener) {
  // The notifier passes no argument, so the wrapper reads reportedStatus_, which reportStatus()
  // updates before notifying.
  return statusNotifier_.addListener([this, listener = std::move(listener)] { listener(reportedStatus_); });
}

void AnimationController::removeStatusListener(ListenerId id) { statusNotifier_.removeListener(id); }

void AnimationController::reportStatus() {
  if (reportedStatus_ == status_) return;
  reportedStatus_ = status_;
  statusNotifier_.notifyListeners();
}

Future<void> AnimationController::forward(std::optional<double> from) {
  direction_ = Direction::forward;
  // direction_ is set before this call because setValue() derives the status of a mid-range value
  // from it.
  if (from) setValue(*from);
  return animateToward(upper_, std::nullopt, Curve());
}

Future<void> AnimationController::reverse(std::optional<double> from) {
  direction_ = Direction::reverse;
  if (from) setValue(*from);
  return animateToward(lower_, std::nullopt, Curve());
}

Future<void> AnimationController::animateTo(double target, std::optional<Duration> duration, Curve curve) {
  direction_ = Direction::forward;
  return animateToward(target, duration, std::move(curve));
}

Future<void> AnimationController::animateBack(double target, std::optional<Duration> duration, Curve curve) {
  direction_ = Direction::reverse;
  return animateToward(target, duration, std::move(curve));
}

Future<void> AnimationController::animateToward(double target, std::optional<Duration> duration, Curve curve) {
  target = clamp(target);
  Duration runDuration{};
  if (duration) {
    runDuration = target == value_ ? Duration::zero() : *duration;
  } else {
    double range = upper_ - lower_;
    // With bounds 0 and 1, going from 0.25 to 1 leaves 0.75 of the range, so a 300 ms duration
    // becomes 225 ms.
    double remaining = range > 0 ? std::abs(target - value_) / range : 0;
    Duration whole = direction_ == Direction::reverse && reverseDuration_ ? *reverseDuration_ : duration_;
    runDuration = std::chrono::duration_cast<Duration>(whole * remaining);
  }
  if (runDuration <= Duration::zero() || !ticker_) {
    stop();
    bool changed = value_ != target;
    value_ = target;
    status_ = direction_ == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    std::weak_ptr<const bool> alive = alive_;
    if (changed) notifyListeners();
    if (!alive.expired()) reportStatus();
    return Future<void>::fromValue();
  }
  return start(Run{.from = value_, .to = target, .duration = runDuration, .curve = std::move(curve)});
}

Future<void> AnimationController::repeat(RepeatArgs args) {
  double min = clamp(args.min.value_or(lower_));
  double max = clamp(args.max.value_or(upper_));
  Duration period = args.period.value_or(duration_);
  // A zero period would make tick() divide by zero.
  if (period <= Duration::zero() || max < min || !ticker_) return Future<void>::fromValue();
  direction_ = Direction::forward;
  Run run{.from = min, .to = max, .duration = period, .repeating = true, .pingPong = args.reverse};
  // Starting at 0.25 between 0 and 1 gives an offset of 0.25, so the first tick continues from
  // there instead of jumping to min.
  run.cycleOffset = max > min ? std::clamp((value_ - min) / (max - min), 0.0, 1.0) : 0;
  return start(std::move(run));
}

Future<void> AnimationController::start(Run run) {
  // This must come before run_ is assigned, because stop() clears run_ as well as cancelling the
  // earlier run.
  stop();
  run_ = std::move(run);
  Future<void> done = ticker_->start();
  status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
  reportStatus();
  return done;
}

void AnimationController::stop(bool canceled) {
  run_.reset();
  if (ticker_) ticker_->stop(canceled);
}

void AnimationController::tick(Duration elapsed) {
  if (!run_) return;
  const Run& run = *run_;
  double t = seconds(elapsed) / seconds(run.duration);
  bool done = false;
  if (run.repeating) {
    double cycles = t + run.cycleOffset;
    double phase = cycles - std::floor(cycles);
    // At 1.25 cycles the phase is 0.25 and the odd whole count means backwards, so a run from 0 to
    // 1 yields 0.75.
    bool backwards = run.pingPong && (long long)std::floor(cycles) % 2 == 1;
    direction_ = backwards ? Direction::reverse : Direction::forward;
    status_ = backwards ? AnimationStatus::reverse : AnimationStatus::forward;
    value_ = clamp(backwards ? lerp(run.to, run.from, phase) : lerp(run.from, run.to, phase));
  } else if (t >= 1) {
    value_ = run.to;
    done = true;
  } else {
    value_ = clamp(lerp(run.from, run.to, run.curve.transform(t)));
  }
  if (done) {
    status_ = direction_ == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    // This resets run_, so `run` must not be read after it; false ends the future without a
    // cancellation.
    stop(false);
  }
  std::weak_ptr<const bool> alive = alive_;
  notifyListeners();
  if (!alive.expired()) reportStatus();
}

}  // namespace ui
