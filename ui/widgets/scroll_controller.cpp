/*
 * Fans one controller out over several scroll positions and relays their changes to its own
 * listeners. A scrollable gets a position from createScrollPosition and passes it to attach, which
 * subscribes to it and sets its back pointer; detach and the destructor undo both. The positions
 * are held as raw pointers, so each has to be detached before it is destroyed.
 */
#include "ui/widgets/scroll_controller.h"

#include <algorithm>

namespace ui {

ScrollController::~ScrollController() {
  for (size_t i = 0; i < positions_.size(); ++i) {
    positions_[i]->removeListener(listeners_[i]);
    positions_[i]->controller_ = nullptr;
  }
}

double ScrollController::offset() const {
  return positions_.empty() ? initialScrollOffset() : position()->pixels();
}

void ScrollController::jumpTo(double value) {
  // Loops over a copy, since a listener that hears of the move may attach or detach positions and
  // so change positions_ mid-loop.
  for (ScrollPosition* position : std::vector(positions_)) position->jumpTo(value);
}

Future<void> ScrollController::animateTo(double value, Duration duration, Curve curve) {
  std::vector<Future<void>> motions;
  for (ScrollPosition* position : std::vector(positions_))
    motions.push_back(position->animateTo(value, duration, curve));
  return waitAll(std::move(motions));
}

std::shared_ptr<ScrollPosition> ScrollController::createScrollPosition(ScrollPhysicsRef physics,
                                                                       ScrollContext* context, Axis axis) {
  return std::make_shared<ScrollPosition>(std::move(physics), context, initialScrollOffset(), axis);
}

void ScrollController::attach(ScrollPosition& position) {
  if (std::find(positions_.begin(), positions_.end(), &position) != positions_.end()) return;
  positions_.push_back(&position);
  // The id takes the same index as its position; detach and the destructor rely on that pairing.
  listeners_.push_back(position.addListener([this] { notifyListeners(); }));
  position.controller_ = this;
}

void ScrollController::detach(ScrollPosition& position) {
  auto it = std::find(positions_.begin(), positions_.end(), &position);
  if (it == positions_.end()) return;
  size_t i = it - positions_.begin();
  position.removeListener(listeners_[i]);
  // Another controller may have attached the position since; its claim is kept.
  if (position.controller_ == this) position.controller_ = nullptr;
  positions_.erase(it);
  listeners_.erase(listeners_.begin() + i);
}

}  // namespace ui
