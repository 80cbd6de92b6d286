#include "ui/widgets/routes.h"

#include "ui/painting/lerp.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/modal_barrier.h"

namespace ui {

// --- TransitionRoute ---

TransitionRoute::~TransitionRoute() = default;

Animation<double>& TransitionRoute::animation() {
  // Before install() (or without a navigator) the route counts as shown.
  if (!controller_) controller_ = std::make_unique<AnimationController>(AnimationController::Args{.value = 1});
  return *controller_;
}

void TransitionRoute::install() {
  controller_ = std::make_unique<AnimationController>(AnimationController::Args{
      .duration = transitionDuration(),
      .reverseDuration = reverseTransitionDuration(),
      .vsync = navigator(),
  });
  controller_->addStatusListener([this](AnimationStatus status) { handleStatusChanged(status); });
  Route::install();
}

Future<void> TransitionRoute::didPush() {
  Future<void> shown = controller_->forward();
  // The caller waits for the route to be shown, not for the ticker's fate.
  return shown.then([] {});
}

void TransitionRoute::didAdd() {
  controller_->setValue(1);
  handleStatusChanged(controller_->status());
}

bool TransitionRoute::didPop(const std::any&) {
  controller_->reverse();
  return controller_->isDismissed();
}

void TransitionRoute::dispose() {
  Route::dispose();
  if (controller_) controller_->stop(false);
}

void TransitionRoute::handleStatusChanged(AnimationStatus status) {
  // Only a fully shown opaque route hides the routes below it.
  if (!overlayEntries().empty()) overlayEntries().back()->setOpaque(status == AnimationStatus::completed && opaque());
  if (status == AnimationStatus::dismissed && !isActive() && navigator()) navigator()->finalizeRoute(*this);
}

// --- ModalRoute ---

namespace {

// Lets the page's widgets find their route.
class RouteScope : public InheritedWidget {
 public:
  RouteScope(ModalRoute* route, WidgetRef child) : InheritedWidget({}, std::move(child)), route(route) {}
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override {
    return static_cast<const RouteScope&>(oldWidget).route != route;
  }
  ModalRoute* route;
};

class ModalScope : public StatefulWidget {
 public:
  explicit ModalScope(std::weak_ptr<Route> route) : route(std::move(route)) {}
  std::unique_ptr<StateBase> createState() const override;
  std::weak_ptr<Route> route;
};

std::shared_ptr<ModalRoute> lockModal(const std::weak_ptr<Route>& route) {
  return std::static_pointer_cast<ModalRoute>(route.lock());
}

// Escape, or whatever dismisses, pops a route that a tap outside it would
// pop, while it is the top one.
class DismissModalAction : public Action {
 public:
  explicit DismissModalAction(std::weak_ptr<Route> route) : route_(std::move(route)) {}
  bool isEnabled(const Intent&) const override {
    auto route = lockModal(route_);
    return route && route->isCurrent() && route->barrierDismissible() && route->navigator();
  }
  void invoke(const Intent& intent, BuildContext*) override {
    if (isEnabled(intent)) lockModal(route_)->navigator()->pop();
  }

 private:
  std::weak_ptr<Route> route_;
};

}  // namespace

// Keeps the built page, so that transitions and route changes rebuild only
// what wraps it.
class ModalScopeState : public State<ModalScope> {
 public:
  WidgetRef build(BuildContext& context) override {
    auto route = lockModal(widget().route);
    if (!route) return nullptr;
    if (!page_ || generation_ != route->pageGeneration_) {
      page_ = route->buildPage(context, route->animation());
      generation_ = route->pageGeneration_;
    }
    // A leaving route takes no more input.
    WidgetRef content = RouteScope(route.get(), IgnorePointer({
                                                    .ignoring = !route->isActive(),
                                                    .child = route->buildTransitions(context, route->animation(), page_),
                                                }));
    content = FocusScope({.node = &route->focusScopeNode_, .child = std::move(content)});
    // Only a dismissible route answers the dismiss intent, so that the pages
    // leave it to the actions above them. The action stands above the
    // route's focus scope: a route whose page has no focusable node yet
    // holds the focus on the scope itself, and Escape is looked up from
    // there.
    if (route->barrierDismissible()) {
      content = Actions({.actions = {bindAction<DismissIntent>(std::make_shared<DismissModalAction>(widget().route))},
                         .child = std::move(content)});
    }
    return content;
  }

 private:
  WidgetRef page_;
  int generation_ = 0;
};

std::unique_ptr<StateBase> ModalScope::createState() const { return std::make_unique<ModalScopeState>(); }

ModalRoute* ModalRoute::of(BuildContext& context) {
  const RouteScope* scope = context.dependOnInheritedWidgetOfExactType<RouteScope>();
  return scope ? scope->route : nullptr;
}

void ModalRoute::changedInternalState() {
  ++pageGeneration_;
  rebuildEntries();
}

void ModalRoute::takeFocus() {
  if (navigator()) navigator()->focusScopeNode().setFirstFocus(focusScopeNode_);
}

Future<void> ModalRoute::didPush() {
  takeFocus();
  return TransitionRoute::didPush();
}

void ModalRoute::didAdd() {
  takeFocus();
  TransitionRoute::didAdd();
}

void ModalRoute::didPopNext(Route& nextRoute) {
  takeFocus();
  TransitionRoute::didPopNext(nextRoute);
}

bool ModalRoute::didPop(const std::any& result) {
  rebuildEntries();  // the leaving page stops taking input
  return TransitionRoute::didPop(result);
}

WidgetRef ModalRoute::buildTransitions(BuildContext&, Animation<double>&, WidgetRef child) { return child; }

OverlayEntries ModalRoute::createOverlayEntries() {
  std::weak_ptr<Route> weak = weak_from_this();
  auto barrier = OverlayEntry::create({.builder = [weak](BuildContext&) -> WidgetRef {
    auto route = lockModal(weak);
    if (!route) return nullptr;
    Animation<double>& animation = route->animation();
    std::optional<Color> color = route->barrierColor();
    bool dismissible = route->barrierDismissible();
    bool passesClicks = !route->isActive() && route->barrierPassesClicksWhileLeaving();
    return IgnorePointer({.ignoring = passesClicks, .child = ListenableBuilder({
        .listenables = {&animation},
        .builder = [&animation, color, dismissible, weak](BuildContext&, const WidgetRef&) -> WidgetRef {
          std::optional<Color> shown;
          if (color) shown = lerp(color->withAlpha(0), *color, animation.value());
          return ModalBarrier({
              .color = shown,
              .dismissible = dismissible,
              .onDismiss =
                  [weak] {
                    auto route = weak.lock();
                    if (route && route->isCurrent()) route->navigator()->pop();
                  },
          });
        },
    })});
  }});
  auto page = OverlayEntry::create({.builder = [weak](BuildContext&) -> WidgetRef { return ModalScope(weak); },
                                    .maintainState = maintainState()});
  return {barrier, page};
}

// --- PageRouteBuilder ---

WidgetRef PageRouteBuilder::buildPage(BuildContext& context, Animation<double>& animation) {
  return args_.pageBuilder ? args_.pageBuilder(context, animation) : nullptr;
}

WidgetRef PageRouteBuilder::buildTransitions(BuildContext& context, Animation<double>& animation, WidgetRef child) {
  return args_.transitionsBuilder ? args_.transitionsBuilder(context, animation, std::move(child)) : child;
}

// --- RawDialogRoute ---

WidgetRef RawDialogRoute::buildPage(BuildContext& context, Animation<double>&) {
  return args_.builder ? args_.builder(context) : nullptr;
}

WidgetRef RawDialogRoute::buildTransitions(BuildContext&, Animation<double>& animation, WidgetRef child) {
  return ListenableBuilder({
      .listenables = {&animation},
      .builder = [&animation](BuildContext&, const WidgetRef& child) -> WidgetRef {
        return Opacity({.opacity = Curves::easeOut.transform(animation.value()), .child = child});
      },
      .child = std::move(child),
  });
}

}  // namespace ui
