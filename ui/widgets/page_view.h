#pragma once

#include <functional>
#include <optional>

#include "ui/widgets/lazy_viewport_widget.h"
#include "ui/widgets/scrollable.h"

namespace ui {

// A scroll controller that counts in pages of the viewport's size.
class PageController : public ScrollController {
 public:
  struct Args {
    int initialPage = 0;
    // A page view made again on this controller comes back at the page it
    // showed last, not at the initial page.
    bool keepPage = true;
  };
  PageController() : PageController(Args{}) {}
  explicit PageController(Args args) : initialPage_(args.initialPage), keepPage_(args.keepPage) {}

  int initialPage() const { return initialPage_; }
  // The page shown, fractional during a move; the initial (or kept) page
  // while no view is attached or laid out.
  double page() const;
  void jumpToPage(int page);
  Future<void> animateToPage(int page, Duration duration, Curve curve = Curves::linear);

  std::shared_ptr<ScrollPosition> createScrollPosition(ScrollPhysicsRef physics, ScrollContext* context,
                                                       Axis axis) override;
  void detach(ScrollPosition& position) override;

 private:
  int initialPage_;
  bool keepPage_;
  std::optional<double> keptPage_;
};

// Comes to rest on a whole page after the user lets go.
class PageScrollPhysics : public ScrollPhysics {
 public:
  std::unique_ptr<ScrollSimulation> createBallisticSimulation(const ScrollMetrics& metrics,
                                                              double velocity) const override;
};

// Pages as large as the view, one after another along `scrollDirection`;
// only the page in view is built (and pages kept alive, see KeepAlive).
class PageView : public StatefulWidget {
 public:
  struct Args {
    Key key;
    Axis scrollDirection = Axis::horizontal;
    PageController* controller = nullptr;
    // False: only the program turns pages.
    bool userScrollable = true;
    std::function<void(int page)> onPageChanged;
    Widgets children;
    // Instead of children: a builder and a count.
    int itemCount = 0;
    IndexedWidgetBuilder itemBuilder;
  };
  explicit PageView(Args args);
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

}  // namespace ui
