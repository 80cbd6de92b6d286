#include "ui/widgets/scrollable.h"

#include "ui/widgets/binding.h"

namespace ui {

Scrollable::Scrollable(Args a)
    : StatefulWidget(std::move(a.key)),
      axis(a.axis),
      controller(a.controller),
      physics(std::move(a.physics)),
      viewportBuilder(std::move(a.viewportBuilder)) {}

std::unique_ptr<StateBase> Scrollable::createState() const { return std::make_unique<ScrollableState>(); }

void ScrollableState::initState() {
  if (!widget().controller) ownController_ = std::make_unique<ScrollController>();
  attachPosition();
}

void ScrollableState::attachPosition() {
  position_ = controller().createScrollPosition(widget().physics, this, widget().axis);
  controller().attach(*position_);
}

void ScrollableState::detachPosition(ScrollController& controller) {
  controller.detach(*position_);
  position_->setContext(nullptr);
}

void ScrollableState::didUpdateWidget(const Scrollable& oldWidget) {
  if (widget().controller != oldWidget.controller) {
    // A new controller starts a new position, at its own initial offset.
    detachPosition(oldWidget.controller ? *oldWidget.controller : *ownController_);
    ownController_ = widget().controller ? nullptr : std::make_unique<ScrollController>();
    attachPosition();
    return;
  }
  if (widget().physics != oldWidget.physics) {
    position_->setPhysics(widget().physics ? widget().physics : std::make_shared<ClampingScrollPhysics>());
  }
  position_->setAxis(widget().axis);
}

void ScrollableState::dispose() { detachPosition(controller()); }

WidgetRef ScrollableState::build(BuildContext& context) {
  return widget().viewportBuilder ? widget().viewportBuilder(context, position_) : nullptr;
}

void ScrollableState::dispatchScrollNotification(const ScrollNotification& notification) {
  if (mounted()) context().dispatchNotification(notification);
}

FrameScheduler* ScrollableState::frameScheduler() {
  WidgetsBinding* binding = WidgetsBinding::instance();
  return binding ? &binding->scheduler() : nullptr;
}

}  // namespace ui
