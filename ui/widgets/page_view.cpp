/*
 * Shows items as pages by giving each one the extent of the viewport in a scrollable list. The
 * controller creates positions that convert between pages and pixels, the physics brings a
 * released drag to rest on a page, and the view's state turns scroll updates into page changes.
 * Conversion needs the viewport's size, so a position holds a page number until layout supplies
 * one. When a position detaches, the controller can remember its page for the next one it creates.
 */
#include "ui/widgets/page_view.h"

#include <chrono>
#include <cmath>

#include "ui/widgets/builders.h"

namespace ui {

namespace {

// A position that keeps showing the same page when the view changes size.
class PagePosition : public ScrollPosition {
 public:
  // The base starts at 0 pixels; `page` becomes an offset only when the viewport's size is known.
  PagePosition(ScrollPhysicsRef physics, ScrollContext* context, Axis axis, double page)
      : ScrollPosition(std::move(physics), context, 0, axis), page_(page) {}

  double page() const {
    double dimension = viewportDimension();
    return std::isfinite(dimension) && dimension > 0 ? pixels() / dimension : page_;
  }
  // Before the first layout the page waits for the viewport's size.
  Future<void> moveToPage(double page, Duration duration, Curve curve) {
    double dimension = viewportDimension();
    if (std::isfinite(dimension) && dimension > 0)
      return animateTo(page * dimension, duration, std::move(curve));
    // There is nothing to animate yet, so duration and curve are dropped and the future is
    // complete at once.
    page_ = page;
    return Future<void>::fromValue();
  }

 protected:
  // Reads the page with the old size, then scales it to the new one: 600 pixels at size 300 is
  // page 2, which at size 400 becomes 800. When the old size is not usable, as before the first
  // layout or after a size of 0, page_ keeps its value and is used instead.
  double pixelsForNewViewportDimension(double oldDimension) override {
    double dimension = viewportDimension();
    if (std::isfinite(oldDimension) && oldDimension > 0) page_ = pixels() / oldDimension;
    return std::isfinite(dimension) ? page_ * dimension : pixels();
  }

 private:
  // Stands in while pixels cannot tell the page; it is not updated by scrolling, only by a resize
  // or a move before layout.
  double page_;
};

// Seconds for a settling page at most; it slows down toward the page.
constexpr double kPageSettleSeconds = 0.3;

}  // namespace

// --- PageController ---

double PageController::page() const {
  if (auto* pagePosition = dynamic_cast<PagePosition*>(position())) return pagePosition->page();
  return keptPage_.value_or(initialPage_);
}

void PageController::jumpToPage(int page) { animateToPage(page, Duration::zero()); }

Future<void> PageController::animateToPage(int page, Duration duration, Curve curve) {
  std::vector<Future<void>> motions;
  // Iterates over a copy, so positions that attach or detach while a motion starts do not disturb
  // the loop. The cast below relies on createScrollPosition making every position of this
  // controller.
  for (ScrollPosition* p : std::vector(positions())) {
    motions.push_back(static_cast<PagePosition*>(p)->moveToPage(page, duration, curve));
  }
  return waitAll(std::move(motions));
}

std::shared_ptr<ScrollPosition> PageController::createScrollPosition(ScrollPhysicsRef physics,
                                                                     ScrollContext* context, Axis axis) {
  double page = keepPage_ && keptPage_ ? *keptPage_ : initialPage_;
  return std::make_shared<PagePosition>(std::move(physics), context, axis, page);
}

void PageController::detach(ScrollPosition& position) {
  // Rounded so that a view that goes away in mid-swipe, at page 1.4 for example, comes back on the
  // whole page 1.
  if (keepPage_) {
    if (auto* pagePosition = dynamic_cast<PagePosition*>(&position))
      keptPage_ = std::round(pagePosition->page());
  }
  ScrollController::detach(position);
}

// --- PageScrollPhysics ---

std::unique_ptr<ScrollSimulation> PageScrollPhysics::createBallisticSimulation(const ScrollMetrics& m,
                                                                               double velocity) const {
  double dimension = m.viewportDimension;
  // Without a usable size there are no pages to aim for, and a position beyond its extents is left
  // to the base physics.
  if (!(std::isfinite(dimension) && dimension > 0) || m.outOfRange()) {
    return ScrollPhysics::createBallisticSimulation(m, velocity);
  }
  // Shifting by half a page before rounding makes a fling favour its direction. From page 1.2, a
  // fast forward release gives 1.7 and lands on 2, a fast backward one gives 0.7 and lands on 1,
  // and a slow one lands on 1.
  double page = m.pixels / dimension;
  // A fling turns the page it goes toward; a slow release goes to the nearer.
  if (velocity < -minFlingVelocity())
    page -= 0.5;
  else if (velocity > minFlingVelocity())
    page += 0.5;
  // Clamped because a fling on the first or last page would otherwise aim beyond the content.
  double target = m.clampToExtents(std::round(page) * dimension);
  // Less than half a pixel away counts as arrived, so no simulation is made.
  if (std::abs(target - m.pixels) < 0.5) return nullptr;
  return std::make_unique<ScrollEaseSimulation>(m.pixels, target, kPageSettleSeconds, Curves::easeOutCubic);
}

// --- PageView ---

namespace {

class PageViewState : public State<PageView> {
 public:
  void initState() override {
    if (!widget().args.controller) ownController_ = std::make_unique<PageController>();
    // Taken from the controller so that the starting page is not reported as a change.
    lastPage_ = int(std::lround(controller().page()));
  }

  PageController& controller() const {
    return widget().args.controller ? *widget().args.controller : *ownController_;
  }

  WidgetRef build(BuildContext&) override {
    const PageView::Args& args = widget().args;
    static const ScrollPhysicsRef paging = std::make_shared<PageScrollPhysics>();
    static const ScrollPhysicsRef fixed = std::make_shared<NeverScrollableScrollPhysics>();
    ScrollPhysicsRef physics = args.userScrollable ? paging : fixed;
    IndexedWidgetBuilder builder = args.itemBuilder;
    int count = args.itemCount;
    if (!builder) {
      // Holds its own copy of the children, so it does not depend on the widget's args staying
      // alive; the index must be below `count`.
      builder = [children = args.children](BuildContext&, int index) { return children[index]; };
      count = int(args.children.size());
    }
    Axis axis = args.scrollDirection;
    return NotificationListener<ScrollUpdateNotification>({
        .onNotification = [this](const ScrollUpdateNotification& n) { return reportPage(n); },
        .child = Scrollable({
            .axis = axis,
            .controller = &controller(),
            .physics = physics,
            .viewportBuilder =
                [axis, builder, count](BuildContext&, const std::shared_ptr<ScrollPosition>& position) {
                  return LayoutBuilder({.builder = [axis, builder, count, position](
                                                       BuildContext&, const BoxConstraints& c) -> WidgetRef {
                    // The item extent is the space available along the axis, which makes one item
                    // fill the view and keeps pixel offsets in step with page numbers.
                    double extent = axis == Axis::vertical ? c.maxHeight : c.maxWidth;
                    return ListViewport({.common = {.axis = axis,
                                                    .offset = position,
                                                    .itemCount = count,
                                                    .itemBuilder = builder,
                                                    .cacheExtent = 0},
                                         .itemExtent = extent});
                  }});
                },
        }),
    });
  }

 private:
  bool reportPage(const ScrollUpdateNotification& notification) {
    double dimension = notification.metrics.viewportDimension;
    if (!(std::isfinite(dimension) && dimension > 0)) return false;
    // The page changes halfway through a move, not when it settles: at size 400, 199 pixels is
    // still page 0 and 200 is page 1.
    int page = int(std::lround(notification.metrics.pixels / dimension));
    if (page != lastPage_) {
      // Stored before the callback runs, so a scroll started from inside it is compared with the
      // new page and does not report this one again.
      lastPage_ = page;
      if (widget().args.onPageChanged) widget().args.onPageChanged(page);
    }
    return false;
  }

  std::unique_ptr<PageController> ownController_;
  int lastPage_ = 0;
};

}  // namespace

PageView::PageView(Args a) : StatefulWidget(a.key), args(std::move(a)) {}

std::unique_ptr<StateBase> PageView::createState() const { return std::make_unique<PageViewState>(); }

}  // namespace ui
