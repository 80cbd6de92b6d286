#pragma once

#include "ui/widgets/framework.h"
#include "ui/widgets/scroll_physics.h"

namespace ui {

// Reports of a scrollable, bubbled up to NotificationListeners; a listener
// that returns true stops one from going further. A scroll runs from one
// start report, through updates (and overscrolls where an end refused part
// of a move), to one end report.
class ScrollNotification : public Notification {
 public:
  explicit ScrollNotification(const ScrollMetrics& metrics) : metrics(metrics) {}
  ScrollMetrics metrics;
};

class ScrollStartNotification : public ScrollNotification {
 public:
  using ScrollNotification::ScrollNotification;
};

class ScrollUpdateNotification : public ScrollNotification {
 public:
  ScrollUpdateNotification(const ScrollMetrics& metrics, double scrollDelta)
      : ScrollNotification(metrics), scrollDelta(scrollDelta) {}
  double scrollDelta;
};

// A move went past an end by `overscroll` pixels, which were refused.
class OverscrollNotification : public ScrollNotification {
 public:
  OverscrollNotification(const ScrollMetrics& metrics, double overscroll, double velocity = 0)
      : ScrollNotification(metrics), overscroll(overscroll), velocity(velocity) {}
  double overscroll;
  double velocity;
};

class ScrollEndNotification : public ScrollNotification {
 public:
  using ScrollNotification::ScrollNotification;
};

}  // namespace ui
