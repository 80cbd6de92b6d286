#pragma once

#include <memory>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/timer.h"

namespace ui {

// The caret's blink: shown, then hidden and shown again every half period.
class CaretBlink {
 public:
  static constexpr Duration kHalfPeriod = std::chrono::milliseconds(500);

  // Whether the caret is shown now; shared with the boxes that paint it,
  // which may outlive the blink.
  const ValueNotifier<bool>& visible() const { return *visible_; }
  std::shared_ptr<ValueListenable<bool>> visibility() const { return visible_; }
  bool isBlinking() const { return timer_.isActive(); }

  // Shows the caret at once and blinks from now on; a running blink starts
  // over, so the caret stays put while the user types.
  void start();
  // Hides the caret.
  void stop();

 private:
  std::shared_ptr<ValueNotifier<bool>> visible_ = std::make_shared<ValueNotifier<bool>>(false);
  Timer timer_;
};

}  // namespace ui
