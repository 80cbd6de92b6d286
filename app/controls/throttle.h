#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "ui/foundation/timer.h"

namespace folivra {

// Runs a function at most once per window with the latest argument: the
// first call of a burst starts the window, and when it ends the function
// runs with the argument of the last call made meanwhile. Cancelled when
// destroyed.
template <class T>
class Throttle {
 public:
  Throttle(ui::Duration window, std::function<void(const T&)> run) : window_(window), run_(std::move(run)) {}
  Throttle(const Throttle&) = delete;
  Throttle& operator=(const Throttle&) = delete;

  void operator()(T argument) {
    latest_ = std::move(argument);
    if (!timer_.isActive()) timer_ = ui::Timer(window_, [this] { flush(); });
  }
  // Runs now with the waiting argument, if any.
  void flush() {
    timer_.cancel();
    if (!latest_) return;
    T argument = std::move(*latest_);
    latest_.reset();
    run_(argument);
  }
  // Drops the waiting argument.
  void cancel() {
    timer_.cancel();
    latest_.reset();
  }
  bool isPending() const { return latest_.has_value(); }

 private:
  ui::Duration window_;
  std::function<void(const T&)> run_;
  std::optional<T> latest_;
  ui::Timer timer_;
};

}  // namespace folivra
