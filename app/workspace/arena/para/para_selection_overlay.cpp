/*
 * Shows the selection handles and the toolbar as overlay entries that follow layer links. The
 * entries' builders read value_ when they run, so a change of value or visibility only has to mark
 * them for rebuilding. A handle drag goes from the handle's state to the overlay and on to the
 * editable text state as a proposed value; value_ itself changes only through update(). Entry
 * builders and deferred callbacks point back at the overlay, so its end must remove the entries,
 * and callbacks that may run later check lifetime_ first.
 */
#include "workspace/arena/para/para_selection_overlay.h"

#include <string>

#include "base/src/logger.h"
#include "ui/animation/animation_controller.h"
#include "ui/material/desktop_text_selection_toolbar.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/composited_transform.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/ticker_provider.h"
#include "workspace/arena/para/para_editable_text.h"
#include "workspace/arena/para/para_render_editable.h"

namespace folivra {

namespace {

// Fades its child in over 150 ms once shown; it goes with its entry.
class FadeInOnShow : public ui::StatefulWidget {
 public:
  explicit FadeInOnShow(ui::WidgetRef child) : child(std::move(child)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  ui::WidgetRef child;
};

class FadeInOnShowState : public ui::TickerProviderStateMixin<ui::State<FadeInOnShow>> {
 public:
  void initState() override {
    listener_ = controller_.addListener([this] { setState(); });
    ui::unawaited(controller_.forward(0.0));
  }
  // The listener goes first, so nothing the controller still reports can call setState() on a
  // disposed state.
  void dispose() override {
    controller_.removeListener(listener_);
    controller_.stop();
  }
  // The child is read from the current widget, so rebuilding the entry swaps the content without
  // starting the fade again; only a new state does that.
  ui::WidgetRef build(ui::BuildContext&) override {
    return ui::Opacity({.opacity = controller_.value(), .child = widget().child});
  }

 private:
  ui::AnimationController controller_{{.duration = ParaTextSelectionOverlay::kFadeDuration, .vsync = this}};
  ui::ListenerId listener_{};
};

std::unique_ptr<ui::StateBase> FadeInOnShow::createState() const { return std::make_unique<FadeInOnShowState>(); }

// Pins the child to the overlay's corner, so that its place on screen comes from the layer link
// and its offset alone.
ui::WidgetRef atOverlayOrigin(ui::WidgetRef child) {
  return ui::Positioned({.left = 0, .top = 0, .child = std::move(child)});
}

class TextSelectionHandleOverlayState : public ui::State<TextSelectionHandleOverlay> {
 public:
  ui::WidgetRef build(ui::BuildContext&) override {
    const TextSelectionHandleOverlay::Args& a = widget().args;
    const bool start = a.position == TextSelectionHandlePosition::start;
    // Half of 48 is 24: shifting the square by (-24, -24) puts its centre, not its corner, on the
    // linked point.
    constexpr double half = TextSelectionHandleOverlay::kTouchTarget / 2;
    ui::WidgetRef target = ui::GestureDetector({
        .onTap = [this] { if (widget().args.onSelectionHandleTapped) widget().args.onSelectionHandleTapped(); },
        .onPanStart = [this](const ui::DragStartDetails& d) { dragPosition_ = d.globalPosition; },
        .onPanUpdate = [this](const ui::DragUpdateDetails& d) { handleDragUpdate(d.delta); },
        // The text below never sees a press on a handle.
        .behavior = ui::HitTestBehavior::opaque,
        .child = ui::SizedBox::square(TextSelectionHandleOverlay::kTouchTarget),
    });
    return ui::CompositedTransformFollower({
        .link = start ? a.startHandleLayerLink : a.endHandleLayerLink,
        .showWhenUnlinked = false,
        .offset = {-half, -half},
        .child = FadeInOnShow(std::move(target)),
    });
  }

 private:
  void handleDragUpdate(ui::Offset delta) {
    const TextSelectionHandleOverlay::Args& a = widget().args;
    ParaRenderEditable* box = a.renderObject ? a.renderObject() : nullptr;
    if (!box) return;
    // The position is advanced before the new selection is tested, so it keeps up with the pointer
    // during dropped moves and the handle resumes correctly when the pointer comes back.
    dragPosition_ = dragPosition_ + delta;
    const TextPosition position = box->getPositionForPoint(dragPosition_);
    ui::TextSelection next;
    // A caret moves whole; otherwise the dragged end takes the new offset and the other stays.
    // With 3 to 8 selected, dragging the end to 5 gives 3 to 5, while dragging it to 3 is dropped
    // below.
    if (a.selection.isCollapsed()) {
      next = {position.offset, position.offset, position.affinity};
    } else if (a.position == TextSelectionHandlePosition::end) {
      next = {a.selection.baseOffset, position.offset};
    } else {
      next = {position.offset, a.selection.extentOffset};
    }
    // The ends never meet or cross: the start stays before the end.
    if (!a.selection.isCollapsed() && next.baseOffset >= next.extentOffset) return;
    if (a.onSelectionHandleChanged) a.onSelectionHandleChanged(next);
  }

  ui::Offset dragPosition_;
};

}  // namespace

std::unique_ptr<ui::StateBase> TextSelectionHandleOverlay::createState() const {
  return std::make_unique<TextSelectionHandleOverlayState>();
}

// value_ is copied from args_, not from the parameter, which has been moved from by then. This
// relies on args_ being declared before value_.
ParaTextSelectionOverlay::ParaTextSelectionOverlay(Args args) : args_(std::move(args)), value_(args_.value) {}

// The entries' builders capture this, so they must leave the overlay before the object does.
ParaTextSelectionOverlay::~ParaTextSelectionOverlay() { dispose(); }

ui::OverlayState* ParaTextSelectionOverlay::rootOverlay() const {
  return args_.context ? ui::Overlay::of(*args_.context, true) : nullptr;
}

ParaRenderEditable* ParaTextSelectionOverlay::renderObject() const {
  return args_.delegate ? args_.delegate->renderEditable() : nullptr;
}

// Does nothing when the handles are already in. Both entries are inserted even for a caret, and
// they build empty boxes until setHandlesVisible(true). Without an overlay no entry is created, so
// handlesShown() stays false and a later call can try again.
void ParaTextSelectionOverlay::showHandles() {
  if (handlesShown()) return;
  ui::OverlayState* overlay = rootOverlay();
  if (!overlay) return;
  handles_[0] = ui::OverlayEntry::create(
      {.builder = [this](ui::BuildContext&) { return buildHandle(TextSelectionHandlePosition::start); }});
  handles_[1] = ui::OverlayEntry::create(
      {.builder = [this](ui::BuildContext&) { return buildHandle(TextSelectionHandlePosition::end); }});
  overlay->insertAll({handles_[0], handles_[1]});
}

void ParaTextSelectionOverlay::hide() {
  for (std::shared_ptr<ui::OverlayEntry>& entry : handles_) {
    if (entry) entry->remove();
    entry.reset();
  }
  hideToolbar();
}

void ParaTextSelectionOverlay::showToolbar() {
  ui::OverlayState* overlay = rootOverlay();
  if (!overlay) return;
  // An entry already showing is replaced, not reused, so the toolbar fades in afresh.
  hideToolbar();
  toolbar_ = ui::OverlayEntry::create({.builder = [this](ui::BuildContext&) { return buildToolbar(); }});
  overlay->insert(toolbar_);
}

void ParaTextSelectionOverlay::hideToolbar() {
  if (toolbar_) toolbar_->remove();
  toolbar_.reset();
}

void ParaTextSelectionOverlay::update(const ui::TextEditingValue& value) {
  if (value == value_) return;
  value_ = value;
  markNeedsBuild();
}

void ParaTextSelectionOverlay::setHandlesVisible(bool visible) {
  if (visible == handlesVisible_) return;
  handlesVisible_ = visible;
  markNeedsBuild();
}

void ParaTextSelectionOverlay::markNeedsBuild() {
  auto* binding = ui::WidgetsBinding::instance();
  if (binding && binding->scheduler().phase() == ui::SchedulerPhase::persistentCallbacks) {
    // Entries cannot be marked while the frame that asked is being built.
    std::weak_ptr<int> alive = lifetime_;
    // The overlay may be replaced before the frame ends. The weak pointer expires with lifetime_,
    // so the callback then leaves the dead object alone; entries hidden meanwhile are null and
    // skipped by rebuildEntries().
    binding->addPostFrameCallback([this, alive](ui::Duration) {
      if (!alive.expired()) rebuildEntries();
    });
    return;
  }
  rebuildEntries();
}

void ParaTextSelectionOverlay::rebuildEntries() {
  for (const std::shared_ptr<ui::OverlayEntry>& entry : handles_)
    if (entry) entry->markNeedsBuild();
  if (toolbar_) toolbar_->markNeedsBuild();
}

ui::WidgetRef ParaTextSelectionOverlay::buildHandle(TextSelectionHandlePosition position) {
  const ui::TextSelection selection = value_.selection;
  // A caret has one handle.
  const bool shown = handlesVisible_ && selection.isValid() &&
                     (position == TextSelectionHandlePosition::start || !selection.isCollapsed());
  // An empty box, not a removed entry: the handle can come back at the next rebuild, for example
  // when a caret grows into a range and needs its end handle.
  if (!shown) return ui::SizedBox({});
  return atOverlayOrigin(TextSelectionHandleOverlay({
      .selection = selection,
      .position = position,
      .startHandleLayerLink = args_.startHandleLayerLink,
      .endHandleLayerLink = args_.endHandleLayerLink,
      .renderObject = [this] { return renderObject(); },
      .onSelectionHandleChanged = [this](ui::TextSelection next) { handleSelectionHandleChanged(next); },
      .onSelectionHandleTapped = args_.onSelectionHandleTapped,
  }));
}

void ParaTextSelectionOverlay::handleSelectionHandleChanged(ui::TextSelection selection) {
  if (!args_.delegate) return;
  // Works on a copy, because the delegate decides whether the change is accepted. The copy also
  // carries no composing range.
  ui::TextEditingValue next = value_;
  next.selection = selection;
  next.composing = ui::TextRange::empty();
  args_.delegate->userUpdateTextEditingValue(next, ui::SelectionChangedCause::drag);
}

ui::WidgetRef ParaTextSelectionOverlay::buildToolbar() {
  ParaRenderEditable* box = renderObject();
  if (!box || !box->hasSize() || !value_.selection.isValid()) return ui::SizedBox({});
  const std::vector<TextSelectionPoint> endpoints = box->getEndpointsForSelection(value_.selection);
  // front() and back() below need at least one endpoint.
  if (endpoints.empty()) return ui::SizedBox({});
  const ui::Rect region = ui::Rect::fromOffsetSize(box->localToGlobal({}), box->size());
  const double lineHeight = box->preferredLineHeight();
  const ui::Offset first = endpoints.front().point, last = endpoints.back().point;
  // With a line height of 20, endpoints (10, 20) and (50, 20) share a line and give the midpoint
  // (30, 0). If the last is (50, 60), the difference of 40 exceeds 10, so the toolbar is centred
  // on the box's width instead. Half a line of tolerance keeps small vertical differences from
  // counting as a new line.
  const bool spansLines = last.dy - first.dy > lineHeight / 2;
  const ui::Offset midpoint{spansLines ? region.width() / 2 : (first.dx + last.dx) / 2, first.dy - lineHeight};
  auto point = [](ui::Offset p) { return "(" + std::to_string(p.dx) + ", " + std::to_string(p.dy) + ")"; };
  Logger::debug("--------- _buildToolbar()  /" + point(region.topLeft()) + " " + point({region.width(), region.height()}) +
                    " /" + std::to_string(lineHeight) + " /" + point(midpoint) + " /" + point(first) + " " + point(last),
                "para");

  ParaEditableTextState* state = args_.delegate;
  const ui::TextSelection selection = value_.selection;
  const bool hasRange = !selection.isCollapsed();
  const bool wholeSelected = selection.start() == 0 && selection.end() == int(value_.text.size());
  // Wraps an operation of the editable text state as a toolbar callback. lifetime_ is checked
  // twice: before, since the callback can outlive the overlay, and after, since the operation
  // itself may destroy it and leave this dangling.
  auto act = [state, alive = std::weak_ptr<int>(lifetime_),
              this](void (ParaEditableTextState::*operation)()) -> std::function<void()> {
    return [state, alive, operation, this] {
      if (alive.expired()) return;
      (state->*operation)();
      // A new selection replaces this overlay, toolbar and all.
      if (!alive.expired()) hideToolbar();
    };
  };
  // An empty function marks a command as not available: cut and copy need a range, and select all
  // needs text that is not already wholly selected. Paste is offered without looking at the
  // clipboard.
  ui::WidgetRef toolbar = ui::DesktopTextSelectionToolbar({
      .onCut = hasRange ? act(&ParaEditableTextState::semanticsCut) : std::function<void()>(),
      .onCopy = hasRange ? act(&ParaEditableTextState::semanticsCopy) : std::function<void()>(),
      .onPaste = act(&ParaEditableTextState::semanticsPaste),
      .onSelectAll = !value_.text.empty() && !wholeSelected ? act(&ParaEditableTextState::selectAll) : std::function<void()>(),
  });
  // The toolbar's bottom centre sits on the midpoint, one line height above the first endpoint, so
  // it grows upwards from there.
  return atOverlayOrigin(ui::CompositedTransformFollower({
      .link = args_.toolbarLayerLink,
      .showWhenUnlinked = false,
      .offset = midpoint,
      .followerAnchor = ui::Alignment::bottomCenter(),
      .child = FadeInOnShow(std::move(toolbar)),
  }));
}

}  // namespace folivra
