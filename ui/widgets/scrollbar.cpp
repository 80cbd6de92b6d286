/*
 * Lays a scroll bar over a child and turns presses and drags on it into moves of the controller's
 * position. ScrollbarGeometry::of is the arithmetic both halves share: the render object paints
 * the thumb from it and notices when it has moved, and the state uses it to tell thumb from track
 * and to scale drags. The scroll offset stays in the position, and both halves read its metrics
 * afresh whenever they need them. Both must therefore work with the same track length and minimum
 * thumb length, or presses would miss the painted thumb.
 */
#include "ui/widgets/scrollbar.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/text.h"

namespace ui {

namespace {

// A press on the track pages by this much of the viewport, quickly.
constexpr double kTrackPageFraction = 0.8;
constexpr Duration kTrackPageDuration = std::chrono::milliseconds(100);

// Paints the thumb from the position's metrics at paint time. Positions may
// move without notifying (an owner mirroring an offset kept elsewhere), so
// before every paint it checks whether the thumb moved.
class RenderScrollbarThumb : public RenderBox {
 public:
  // The registered check captures this object, so it has to be removed before the object dies.
  ~RenderScrollbarThumb() override { watch(nullptr); }
  void configure(ScrollController* controller, Axis axis, double minThumbLength, Color color) {
    controller_ = controller;
    axis_ = axis;
    minThumbLength_ = minThumbLength;
    color_ = color;
    // The size comes from the constraints alone, so new settings need a repaint but no layout.
    markNeedsPaint();
  }
  std::optional<ScrollbarGeometry> geometry() const {
    ScrollPosition* p = controller_ ? controller_->position() : nullptr;
    if (!p || !hasSize()) return std::nullopt;
    return ScrollbarGeometry::of(p->metrics(), axis_ == Axis::vertical ? size().height : size().width,
                                 minThumbLength_);
  }
  const char* debugName() const override { return "RenderScrollbarThumb"; }

 protected:
  bool sizedByParent() const override { return true; }
  Size computeDryLayout(const BoxConstraints& constraints) const override { return constraints.biggest(); }
  void performLayout() override {}
  // The whole box takes hits, not just the painted thumb, so that presses on the bare track arrive
  // too.
  bool hitTestSelf(Offset) override { return true; }

  void paint(PaintingContext& context, Offset offset) override {
    watch(owner());
    // Stored even when there is no thumb, so the check also sees one appear or vanish.
    painted_ = geometry();
    if (!painted_) return;
    Rect thumb = axis_ == Axis::vertical ? Rect::fromLTWH(offset.dx, offset.dy + painted_->thumbStart,
                                                          size().width, painted_->thumbLength)
                                         : Rect::fromLTWH(offset.dx + painted_->thumbStart, offset.dy,
                                                          painted_->thumbLength, size().height);
    // Half the shorter side rounds the ends fully: a bar 8 wide gets a radius of 4.
    double radius = std::min(size().width, size().height) / 2;
    context.canvas().drawRRect({thumb, BorderRadius::circular(radius)}, Paint{.color = color_});
  }

 private:
  // Keeps at most one check registered: it leaves the old owner before joining the new one, and a
  // null owner only unregisters.
  void watch(PipelineOwner* owner) {
    if (owner == watched_) return;
    if (watched_) watched_->removeBeforePaintCheck(checkId_);
    watched_ = owner;
    if (owner)
      checkId_ = owner->addBeforePaintCheck([this] {
        // Comparing with the last painted geometry means a thumb that has not moved causes no
        // repaint.
        if (attached() && geometry() != painted_) markNeedsPaint();
      });
  }

  ScrollController* controller_ = nullptr;
  Axis axis_ = Axis::vertical;
  double minThumbLength_ = 0;
  Color color_;
  std::optional<ScrollbarGeometry> painted_;
  // The owner that checkId_ belongs to; while this is null the id means nothing.
  PipelineOwner* watched_ = nullptr;
  int checkId_ = 0;
};

class ScrollbarThumb : public LeafRenderObjectWidget {
 public:
  explicit ScrollbarThumb(const Scrollbar::Args& args) : args(args) {}
  std::unique_ptr<RenderObject> createRenderObject(BuildContext& context) const override {
    auto thumb = std::make_unique<RenderScrollbarThumb>();
    updateRenderObject(context, *thumb);
    return thumb;
  }
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override {
    static_cast<RenderScrollbarThumb&>(renderObject)
        .configure(args.controller, args.axis, args.minThumbLength, args.thumbColor);
  }
  Scrollbar::Args args;
};

// pressed decides once per gesture whether the thumb was caught; dragged and released act only if
// it was, so a press that pages is not also a drag.
class ScrollbarState : public State<Scrollbar> {
 public:
  WidgetRef build(BuildContext& context) override {
    const Scrollbar::Args& args = widget().args;
    if (!args.controller) return args.child;
    bool vertical = args.axis == Axis::vertical;
    WidgetRef track = ScrollbarThumb(args);
    if (args.interactive) {
      // A press on the track has no callback of its own and arrives as a drag start, so the drag
      // must begin without travelling the slop first.
      GestureDetector::Args gestures{
          .behavior = HitTestBehavior::opaque, .dragWithoutSlop = true, .child = track};
      auto start = [this](const DragStartDetails& d) { pressed(along(d.localPosition)); };
      auto update = [this](const DragUpdateDetails& d) { dragged(along(d.delta)); };
      auto end = [this](const DragEndDetails&) { released(); };
      if (vertical) {
        gestures.onVerticalDragStart = start;
        gestures.onVerticalDragUpdate = update;
        gestures.onVerticalDragEnd = end;
        gestures.onVerticalDragCancel = [this] { released(); };
      } else {
        gestures.onHorizontalDragStart = start;
        gestures.onHorizontalDragUpdate = update;
        gestures.onHorizontalDragEnd = end;
        gestures.onHorizontalDragCancel = [this] { released(); };
      }
      track = GestureDetector(std::move(gestures));
    }
    const double margin = args.crossAxisMargin;
    const double end = args.mainAxisEndMargin;
    WidgetRef edge;
    if (!vertical) {
      edge =
          Positioned({.left = 0, .right = end, .bottom = margin, .height = args.thickness, .child = track});
    } else if (Directionality::of(context) == TextDirection::rtl) {
      edge = Positioned({.left = margin, .top = 0, .bottom = end, .width = args.thickness, .child = track});
    } else {
      edge = Positioned({.top = 0, .right = margin, .bottom = end, .width = args.thickness, .child = track});
    }
    // The bar comes after the child, so it lies on top and takes no room from it.
    return Stack({.fit = StackFit::passthrough, .children = {args.child, edge}});
  }

 private:
  ScrollPosition* position() const { return widget().args.controller->position(); }
  double along(Offset o) const { return widget().args.axis == Axis::vertical ? o.dy : o.dx; }
  // The track runs along the whole stack but its end margin.
  double trackLength(BuildContext& context) const {
    // Gives the length the positioned bar gets, so hit tests agree with the painting: a stack 300
    // high with an end margin of 20 has a track of 280.
    Size size = context.size();
    return (widget().args.axis == Axis::vertical ? size.height : size.width) -
           widget().args.mainAxisEndMargin;
  }
  std::optional<ScrollbarGeometry> geometry(double track) const {
    ScrollPosition* p = position();
    if (!p) return std::nullopt;
    return ScrollbarGeometry::of(p->metrics(), track, widget().args.minThumbLength);
  }

  void pressed(double at) {
    ScrollPosition* p = position();
    std::optional<ScrollbarGeometry> g = geometry(trackLength(context()));
    if (!p || !g) return;
    if (g->thumbContains(at)) {
      draggingThumb_ = true;
      p->beginDrag();
      return;
    }
    // A viewport of 400 pages by 320, back when the press lies before the thumb and forward when
    // it lies after.
    double page = kTrackPageFraction * p->viewportDimension();
    p->animateTo(p->pixels() + (at < g->thumbStart ? -page : page), kTrackPageDuration);
  }

  void dragged(double delta) {
    ScrollPosition* p = position();
    std::optional<ScrollbarGeometry> g = geometry(trackLength(context()));
    // The sign is kept, unlike in a finger drag, because the thumb moves with the offset and the
    // content against it. The geometry is worked out anew for each update, so the scale follows
    // extents that change during the drag.
    if (draggingThumb_ && p && g) p->updateDrag(delta * g->scrollPerTrackPixel);
  }

  void released() {
    if (!draggingThumb_) return;
    draggingThumb_ = false;
    if (ScrollPosition* p = position()) p->endDrag(0);
  }

  bool draggingThumb_ = false;
};

}  // namespace

// With extents 0 to 900, a viewport of 100, a track of 200 and a minimum of 18, the viewport is a
// tenth of the content, so the thumb is 20 long and can travel 180. At pixels 450 it starts at 90,
// and each pixel of thumb movement scrolls 5.
std::optional<ScrollbarGeometry> ScrollbarGeometry::of(const ScrollMetrics& m, double trackLength,
                                                       double minThumbLength) {
  double range = m.maxScrollExtent - m.minScrollExtent;
  // The negated comparisons also turn away NaN, which a plain "<= 0" would let through.
  if (!(range > 0) || !std::isfinite(range) || !(m.viewportDimension > 0) || !(trackLength > 0))
    return std::nullopt;
  ScrollbarGeometry g;
  double fraction = m.viewportDimension / (range + m.viewportDimension);
  // The track length wins over the minimum: a track of 10 with a minimum of 18 gives a thumb of 10
  // and no travel.
  g.thumbLength = std::min(trackLength, std::max(minThumbLength, trackLength * fraction));
  double travel = trackLength - g.thumbLength;
  // Past either end the progress is held at 0 or 1, so an overscrolled thumb stays on its track.
  double progress = std::clamp((m.pixels - m.minScrollExtent) / range, 0.0, 1.0);
  g.thumbStart = travel * progress;
  // A thumb that fills the track cannot travel; 0 avoids the division and makes dragging it scroll
  // nothing.
  g.scrollPerTrackPixel = travel > 0 ? range / travel : 0;
  return g;
}

std::unique_ptr<StateBase> Scrollbar::createState() const { return std::make_unique<ScrollbarState>(); }

}  // namespace ui
