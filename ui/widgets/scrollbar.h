#pragma once

#include <optional>

#include "ui/painting/color.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/scroll_controller.h"

namespace ui {

// Where a scroll bar's thumb lies on its track for the given metrics; none
// when the content does not scroll (or its extents are unknown).
struct ScrollbarGeometry {
  double thumbStart = 0;
  double thumbLength = 0;
  // Scroll pixels per pixel of thumb movement.
  double scrollPerTrackPixel = 0;

  static std::optional<ScrollbarGeometry> of(const ScrollMetrics& metrics, double trackLength,
                                             double minThumbLength);
  bool thumbContains(double along) const { return along >= thumbStart && along <= thumbStart + thumbLength; }
  friend bool operator==(const ScrollbarGeometry&, const ScrollbarGeometry&) = default;
};

// A scroll bar along one edge of its child, showing and moving the first
// position of `controller`: the thumb can be dragged, and a press on the
// track beside it pages toward the press. A vertical bar runs along the
// trailing edge: the right one, or the left one in right-to-left text.
class Scrollbar : public StatefulWidget {
 public:
  struct Args {
    Key key;
    ScrollController* controller = nullptr;
    Axis axis = Axis::vertical;
    double thickness = 8;
    // Space between the bar and the edge of its child it runs along.
    double crossAxisMargin = 0;
    // Space between the track's end (a vertical bar's bottom, a horizontal
    // one's right) and the end of that edge.
    double mainAxisEndMargin = 0;
    double minThumbLength = 18;
    Color thumbColor = Color(0x66000000);
    bool interactive = true;
    WidgetRef child;
  };
  explicit Scrollbar(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

}  // namespace ui
