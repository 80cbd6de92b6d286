/*
 * Drives a shared visibility flag from a periodic timer; stopping cancels the timer before hiding.
 */
#include "ui/widgets/caret_blink.h"

namespace ui {

void CaretBlink::start() {
  visible_->setValue(true);
  timer_ = Timer::periodic(kHalfPeriod, [this] { visible_->setValue(!visible_->value()); });
}

void CaretBlink::stop() {
  timer_.cancel();
  visible_->setValue(false);
}

}  // namespace ui
