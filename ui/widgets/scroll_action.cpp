/*
 * Turns a scroll intent into a jump of one scrollable. The search starts from the given context
 * or, without one, from the focused node; it tries the ancestors first and then the subtree below.
 * The enabled check and the invocation share this search, and the jump is kept within the scroll
 * extents.
 */
#include "ui/widgets/scroll_action.h"

#include <algorithm>
#include <deque>

#include "ui/widgets/scrollable.h"

namespace ui {

namespace {

Axis axisOf(AxisDirection direction) {
  return direction == AxisDirection::up || direction == AxisDirection::down ? Axis::vertical : Axis::horizontal;
}

// Keys scroll only what the user may scroll: a view that the program alone
// moves (a pager switching screens) is passed over, to a scrollable around
// or inside it.
bool scrollsAlong(const ScrollableState& scrollable, Axis axis) {
  const ScrollPosition& position = scrollable.position();
  return scrollable.widget().axis == axis && position.physics().shouldAcceptUserOffset(position.metrics());
}

// The outermost scrollable along `axis` in the subtree below `root`,
// breadth first so that a list wins over the lists inside its rows.
ScrollableState* firstScrollableBelow(Element& root, Axis axis) {
  // First in, first out: a whole depth is tested before the next, so a match at depth 2 is
  // returned before one at depth 3.
  std::deque<Element*> queue;
  root.visitChildren([&](Element& child) { queue.push_back(&child); });
  while (!queue.empty()) {
    Element* element = queue.front();
    queue.pop_front();
    if (auto* stateful = dynamic_cast<StatefulElement*>(element)) {
      if (auto* scrollable = dynamic_cast<ScrollableState*>(&stateful->state());
          scrollable && scrollsAlong(*scrollable, axis)) {
        return scrollable;
      }
    }
    element->visitChildren([&](Element& child) { queue.push_back(&child); });
  }
  return nullptr;
}

// Null when there is no focus manager, no focused node, or no context on that node.
BuildContext* primaryFocusContext() {
  FocusManager* manager = FocusManager::instance();
  FocusNode* primary = manager ? manager->primaryFocus() : nullptr;
  return primary ? primary->context() : nullptr;
}

}  // namespace

ScrollableState* ScrollAction::scrollableFor(const Intent& intent, BuildContext* context) {
  auto* scroll = dynamic_cast<const ScrollIntent*>(&intent);
  if (!context) context = primaryFocusContext();
  // An intent of another type ends here with null, which is what makes the static_cast in invoke
  // valid.
  if (!scroll || !context || !context->mounted()) return nullptr;
  Axis axis = axisOf(scroll->direction);
  ScrollableState* found = nullptr;
  context->visitAncestorElements([&](Element& ancestor) {
    if (auto* stateful = dynamic_cast<StatefulElement*>(&ancestor)) {
      if (auto* scrollable = dynamic_cast<ScrollableState*>(&stateful->state());
          scrollable && scrollsAlong(*scrollable, axis)) {
        found = scrollable;
        // Returning false stops the walk, so the nearest matching ancestor wins over those farther
        // out.
        return false;
      }
    }
    return true;
  });
  if (found) return found;
  if (auto* element = dynamic_cast<Element*>(context)) return firstScrollableBelow(*element, axis);
  return nullptr;
}

bool ScrollAction::isEnabled(const Intent& intent) const { return scrollableFor(intent, nullptr) != nullptr; }

void ScrollAction::invoke(const Intent& intent, BuildContext* context) {
  ScrollableState* scrollable = scrollableFor(intent, context);
  if (!scrollable) return;
  const auto& scroll = static_cast<const ScrollIntent&>(intent);
  ScrollPosition& position = scrollable->position();
  double amount = scroll.type == ScrollIncrementType::page ? position.viewportDimension() * kPageFraction
                                                           : kLineExtent;
  // Written as a negation so that NaN is turned away along with zero, as for a viewport without
  // extent.
  if (!(amount > 0)) return;
  bool backwards = scroll.direction == AxisDirection::up || scroll.direction == AxisDirection::left;
  double target = position.pixels() + (backwards ? -amount : amount);
  // std::clamp needs its lower bound not above its upper one, hence the inner max. With extents 0
  // to 500, position 30 and an amount of 50 backwards, -20 becomes 0.
  target = std::clamp(target, position.minScrollExtent(), std::max(position.minScrollExtent(), position.maxScrollExtent()));
  // At the end of the range the target equals the position, and no jump is made.
  if (target != position.pixels()) position.jumpTo(target);
}

}  // namespace ui
