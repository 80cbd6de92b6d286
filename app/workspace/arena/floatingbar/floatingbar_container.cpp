/*
 * Keeps the floating bar of the selected element on screen, first measuring it and then placing
 * it. A selection change stores the element and starts a measurement in the overlay; when the
 * width arrives, takeWidth stores it and build shows the bar. Each viewport frame rebuilds while
 * something is selected, so the bar follows the document. Measurements finish later than they
 * start, so results are checked against the current element and the latest measurement number
 * before they are used.
 */
#include "workspace/arena/floatingbar/floatingbar_container.h"

#include "base/src/logger.h"
#include "controls/measure.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/face_manager.h"
#include "pdf/src/viewport.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/rendering/render_box.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/state_coroutine.h"

namespace folivra {

std::unique_ptr<ui::StateBase> FloatingbarContainer::createState() const {
  return std::make_unique<FloatingbarContainerState>();
}

// Used both for measuring and for showing, so the measured width already includes the bar's
// padding. The Builder is needed for a context below the Theme; an outer one would look up the
// surrounding theme's colours.
ui::WidgetRef FloatingbarContainer::card(const std::shared_ptr<const Floatingbar>& bar) {
  return ui::Theme({
      .data = MyThemeManager::overlay(),
      .child = ui::Builder({.builder = [bar](ui::BuildContext& context) -> ui::WidgetRef {
        return ui::PhysicalModel({
            .color = MyOverlayTheme::of(context).barColor,
            .shadowColor = ui::Colors::black,
            .elevation = kElevation,
            .borderRadius = ui::BorderRadius::circular(kRadius),
            .child = ui::Padding({.padding = bar->padding(), .child = bar}),
        });
      }}),
  });
}

void FloatingbarContainerState::initState() {
  selectionListener_ = editor().selectionCounter().addListener([this] { onSelectionChanged(); });
  facesListener_ = FaceManager::instance().addListener([this] { measure(); });
  loadListener_ = editor().loadPhase().addListener([this] { listenToViewport(); });
  // The viewport may not be there yet, so this is tried now and again at each change of the load
  // phase.
  listenToViewport();
  // A selection made before the container came: its bar shows once measured.
  element_ = editor().selectedElement();
  measure();
}

void FloatingbarContainerState::dispose() {
  editor().selectionCounter().removeListener(selectionListener_);
  FaceManager::instance().removeListener(facesListener_);
  editor().loadPhase().removeListener(loadListener_);
  // Removed from the remembered viewport, the one the listener was added to, and not from whatever
  // the editor returns now.
  if (viewport_) viewport_->frameNotifier().removeListener(frameListener_);
  viewport_ = nullptr;
  State::dispose();
}

void FloatingbarContainerState::listenToViewport() {
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  // Returning for the same viewport matters because load phases repeat the call: a second listener
  // would be added and the id of the first lost.
  if (!viewport || viewport == viewport_) return;
  if (viewport_) viewport_->frameNotifier().removeListener(frameListener_);
  viewport_ = viewport;
  frameListener_ = viewport_->frameNotifier().addListener([this] { onFrame(); });
}

void FloatingbarContainerState::onSelectionChanged() {
  if (!mounted()) return;
  const std::shared_ptr<PDFElement>& selected = editor().selectedElement();
  // Another element: its bar shows only once measured, the old one goes at once.
  if (selected != element_) contentWidth_ = 0;
  element_ = selected;
  if (element_) measure();
  setState();
}

void FloatingbarContainerState::onFrame() {
  // Without a selection there is nothing to move, so frames cause no rebuild.
  if (mounted() && element_) setState();
}

void FloatingbarContainerState::measure() {
  if (!mounted() || !element_) return;
  std::shared_ptr<const Floatingbar> bar = Floatingbar::forElement(element_);
  ui::OverlayState* overlay = ui::Overlay::of(context(), true);
  if (!bar || !overlay) {
    contentWidth_ = 0;
    return;
  }
  // Numbers the measurements so that only the newest counts: if 5 and 6 are both under way, the
  // result of 5 is dropped whenever it comes. The element is passed on weakly, so a pending
  // measurement does not keep it alive.
  const int measurement = ++measurement_;
  ui::unawaited(takeWidth(measureSize(*overlay, FloatingbarContainer::card(bar)), measurement, element_),
                "FloatingbarContainer.measure");
}

ui::Future<void> FloatingbarContainerState::takeWidth(ui::Future<ui::Size> measuring, int measurement,
                                                      std::weak_ptr<PDFElement> measured) {
  const ui::Size size = co_await measuring;
  if (!mounted() || measurement != measurement_) co_return;
  // The expired() test is needed besides the comparison: with the element gone and nothing
  // selected both pointers are null and would compare equal.
  if (measured.expired() || measured.lock() != element_) co_return;
  // The height is left out because computeBounds supplies it from the bar's own constants.
  setState([this, size] { contentWidth_ = size.width; });
}

// Needs element_ to be set, which build checks before it creates the layout builder. The view
// starts as the container's whole area and is narrowed to the document view once the viewport can
// be asked.
FloatingbarPlacement FloatingbarContainerState::placement(ui::BuildContext& context,
                                                          const ui::BoxConstraints& constraints) const {
  FloatingbarPlacement placement;
  placement.view = ui::Rect::fromOffsetSize({}, constraints.biggest());
  placement.handlePadding = element_->itemPaddingForDragging();
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  if (!viewport || !viewport->didReceiveFirstFrame()) {
    placement.elementVisible = false;
    return placement;
  }
  auto* box = dynamic_cast<ui::RenderBox*>(context.findRenderObject());
  // Only the top left corners pass through this conversion; sizes are taken over as they are.
  // Without an attached render box the global position is used unchanged.
  const auto toLocal = [box](ui::Offset global) {
    return box && box->attached() ? box->globalToLocal(global) : global;
  };
  const ui::Rect view = viewport->globalRect();
  placement.view = ui::Rect::fromOffsetSize(toLocal(view.topLeft()), view.size());
  const ui::Rect inView = element_->viewportRect();
  placement.element =
      ui::Rect::fromOffsetSize(toLocal(viewport->viewportToGlobal(inView.topLeft())), inView.size());
  // Visibility is tested in document coordinates. The scrollbars are left out of the area, so an
  // element lying only beneath one counts as not visible.
  const ui::Rect visible =
      viewport->viewportToDocumentRect(ui::Rect::fromOffsetSize({}, viewport->sizeExcludingScrollbars()));
  placement.elementVisible = element_->documentRect().overlaps(visible);
  return placement;
}

ui::WidgetRef FloatingbarContainerState::build(ui::BuildContext&) {
  std::shared_ptr<const Floatingbar> bar;
  // The bar is chosen again on every build, so a change in the element, such as an image entering
  // editing, is picked up here. A width reset to 0 keeps the bar hidden until it is measured.
  if (element_ && contentWidth_ > FloatingbarContainer::kMinContentWidth) bar = Floatingbar::forElement(element_);
  if (!bar) return ui::Stack({});
  // Placement waits for layout because it needs the container's constraints as well as the
  // viewport's position.
  return ui::LayoutBuilder({.builder = [this, bar](ui::BuildContext& context,
                                                   const ui::BoxConstraints& constraints) -> ui::WidgetRef {
    const ui::Rect bounds = bar->computeBounds(placement(context, constraints), contentWidth_);
    Editor* shownFor = &editor();
    // Set on hover as well as on entry, so a cursor set in between is replaced at the next move
    // over the bar.
    auto pointer = [shownFor](const ui::PointerEvent&) { shownFor->setCursor(FloatingbarContainer::kCursor); };
    return ui::Stack({.children = {ui::Positioned({
                          .left = bounds.left,
                          .top = bounds.top,
                          .width = bounds.width(),
                          .height = bounds.height(),
                          .child = ui::MouseRegion({
                              .onEnter = pointer,
                              .onHover = pointer,
                              .child = FloatingbarContainer::card(bar),
                          }),
                      })}});
  }});
}

}  // namespace folivra
