#pragma once

#include "ui/widgets/actions.h"

namespace ui {

class ScrollableState;

// Scrolls by a line or a page for a ScrollIntent: the nearest Scrollable
// around the primary focus that scrolls along the intent's axis and that
// the user may scroll (its physics accept user offsets), or, when
// the focus lies around a scrollable (a focus scope wrapping a list), the
// outermost one below it. The move is immediate and kept within the
// extents. Disabled when no such scrollable exists, so the key goes on.
class ScrollAction : public Action {
 public:
  // A line is a fixed step; a page is most of the viewport, so that a
  // little of what was shown stays in view.
  static constexpr double kLineExtent = 40;
  static constexpr double kPageFraction = 0.8;

  bool isEnabled(const Intent& intent) const override;
  void invoke(const Intent& intent, BuildContext* context) override;

  // The scrollable an intent dispatched from `context` moves; null when none.
  static ScrollableState* scrollableFor(const Intent& intent, BuildContext* context);
};

}  // namespace ui
