/*
 * Shows a message in an overlay entry beside a child widget and fades it in and out. Hovering
 * starts a wait timer that ends in show(), which measures the child, inserts the entry and runs
 * the shared controller forward. Leaving starts another timer that ends in hide(), which just
 * reverses the controller; the status listener removes the entry once the fade reports dismissed.
 * So entry_ stays set during a fade-out, and the methods test it to revive that entry rather than
 * insert a second one.
 */
#include "ui/widgets/tooltip.h"

#include <algorithm>

#include "ui/widgets/box_widgets.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/text.h"

namespace ui {

namespace {

constexpr double kScreenMargin = 10;

// Below (or above) the target point, centred on it, kept inside the overlay.
Offset tooltipPosition(Size size, Size child, Offset target, double verticalOffset, bool preferBelow) {
  bool fitsBelow = target.dy + verticalOffset + child.height <= size.height - kScreenMargin;
  bool fitsAbove = target.dy - verticalOffset - child.height >= kScreenMargin;
  // The preferred side wins when both sides fit or neither does; otherwise the side that fits is
  // taken. With height 600, target.dy 570, offset 24 and child height 30, below would end at 624,
  // past 590, so the tooltip goes above at y = 516.
  bool below = preferBelow ? fitsBelow || !fitsAbove : !(fitsAbove || !fitsBelow);
  double y = below ? std::min(target.dy + verticalOffset, size.height - kScreenMargin)
                   : std::max(target.dy - verticalOffset - child.height, kScreenMargin);
  // std::clamp needs its low bound not above its high one, so a child too wide for both margins is
  // centred instead: width 400 and child 390 give x = 5.
  double x = size.width - 2 * kScreenMargin < child.width
                 ? (size.width - child.width) / 2
                 : std::clamp(target.dx - child.width / 2, kScreenMargin, size.width - kScreenMargin - child.width);
  return {x, y};
}

}  // namespace

std::unique_ptr<StateBase> Tooltip::createState() const { return std::make_unique<TooltipState>(); }

void TooltipState::initState() {
  controller_ = std::make_shared<AnimationController>(AnimationController::Args{
      .duration = std::chrono::milliseconds(150), .reverseDuration = std::chrono::milliseconds(75), .vsync = this});
  statusListener_ = controller_->addStatusListener([this](AnimationStatus status) {
    if (status == AnimationStatus::dismissed) removeEntry();
  });
}

void TooltipState::dispose() {
  // The listener captures this, and the overlay entry's builder may keep the controller alive
  // longer, so it has to be detached here.
  controller_->removeStatusListener(statusListener_);
  controller_->stop();
  removeEntry();
}

WidgetRef TooltipState::build(BuildContext&) {
  const auto& a = widget().args;
  if (a.message.empty()) return a.child;
  return MouseRegion({
      .onEnter = [this](const PointerEvent&) { handleEnter(); },
      .onExit = [this](const PointerEvent&) { handleExit(); },
      .opaque = false,
      .child = Listener({.onPointerDown = [this](const PointerEvent&) { hide(); },
                         .behavior = HitTestBehavior::translucent,
                         .child = a.child}),
  });
}

bool TooltipState::ensureTooltipVisible() {
  // A tooltip that is fading out counts as not showing: it is brought back and the result is true.
  if (entry_ && controller_->status() != AnimationStatus::reverse) return false;
  showTimer_.cancel();
  hideTimer_.cancel();
  bool shown = show();
  // Shown by code with the mouse elsewhere: nothing would hide it.
  if (shown && !hovered_) hideTimer_ = Timer(widget().args.showDuration, [this] { hide(); });
  return shown;
}

bool TooltipState::show() {
  if (entry_) {
    controller_->forward();
    return true;
  }
  OverlayState* overlay = Overlay::of(context());
  auto* box = dynamic_cast<RenderBox*>(context().findRenderObject());
  auto* overlayBox = overlay ? dynamic_cast<RenderBox*>(overlay->context().findRenderObject()) : nullptr;
  if (!box || !overlayBox || !box->hasSize()) return false;
  Offset target = box->localToGlobal(box->size().center(), overlayBox);

  const auto& a = widget().args;
  std::shared_ptr<AnimationController> fade = controller_;
  // The builder captures copies and not this, so an entry already up keeps the message and target
  // point it was created with, even if the child moves.
  entry_ = OverlayEntry::create({.builder = [a, target, fade](BuildContext&) -> WidgetRef {
    return IgnorePointer({.child = CustomSingleChildLayout({
                              .delegate = {.positionForChild =
                                               [a, target](Size size, Size child) {
                                                 return tooltipPosition(size, child, target, a.verticalOffset, a.preferBelow);
                                               }},
                              .child = ListenableBuilder({
                                  .listenables = {fade.get()},
                                  .builder = [fade](BuildContext&, const WidgetRef& child) -> WidgetRef {
                                    return Opacity({.opacity = fade->value(), .child = child});
                                  },
                                  .child = Container({
                                      .padding = a.padding,
                                      .decoration = a.decoration,
                                      .child = Text(a.message, {.style = a.textStyle}),
                                  }),
                              }),
                          })});
  }});
  overlay->insert(entry_);
  controller_->forward();
  return true;
}

void TooltipState::hide() {
  showTimer_.cancel();
  hideTimer_.cancel();
  if (entry_) controller_->reverse();
}

void TooltipState::removeEntry() {
  hideTimer_.cancel();
  if (!entry_) return;
  entry_->remove();
  entry_.reset();
}

void TooltipState::handleEnter() {
  hovered_ = true;
  // Runs before the manual check, so a tooltip shown by code also stays while the mouse is over
  // the child; handleExit then times its end.
  hideTimer_.cancel();
  if (widget().args.triggerMode == TooltipTriggerMode::manual) return;
  if (entry_) {
    controller_->forward();
    return;
  }
  showTimer_ = Timer(widget().args.waitDuration, [this] { show(); });
}

void TooltipState::handleExit() {
  hovered_ = false;
  // Leaving before waitDuration has passed means the tooltip never appears.
  showTimer_.cancel();
  if (entry_) hideTimer_ = Timer(widget().args.exitDuration, [this] { hide(); });
}

}  // namespace ui
