/*
 * Keeps a stack of routes and shows their overlay entries in one overlay. A route is linked to its
 * navigator, installed, given its place in the overlay and put in history_, whose last element is
 * the current route. Popped and push-replaced routes wait in leaving_ until finalizeRoute disposes
 * of them, whereas replace and removeRoute dispose at once. Observers are told of each change
 * after the history has been altered.
 */
#include "ui/widgets/navigator.h"

#include <algorithm>

#include "ui/foundation/event_loop.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/focus_scope.h"

namespace ui {

// --- Route ---

Route::~Route() { complete({}); }

// Looks in the history only, so a popped route still waiting in leaving_ is no longer active.
bool Route::isActive() const {
  if (!navigator_) return false;
  const auto& history = navigator_->history();
  return std::any_of(history.begin(), history.end(), [this](const auto& r) { return r.get() == this; });
}

bool Route::isCurrent() const { return navigator_ && !navigator_->history().empty() && navigator_->history().back().get() == this; }

bool Route::isFirst() const { return navigator_ && !navigator_->history().empty() && navigator_->history().front().get() == this; }

// Clearing the list makes a second call harmless.
void Route::dispose() {
  for (const auto& entry : overlayEntries_) entry->remove();
  overlayEntries_.clear();
}

void Route::rebuildEntries() {
  for (const auto& entry : overlayEntries_) entry->markNeedsBuild();
}

void Route::complete(std::any result) {
  // The first result wins, so the empty completions made on disposal and destruction do not
  // disturb a result given by pop.
  if (!popped_.isCompleted()) popped_.complete(std::move(result));
}

// --- Navigator ---

namespace {

// A route that left keeps living until the next frame has unmounted what its
// overlay entries built, since those widgets listen to its animation.
void releaseAfterNextFrame(std::shared_ptr<Route> route) {
  if (WidgetsBinding* binding = WidgetsBinding::instance()) {
    // The callback does nothing itself; its capture holds the route until it has run. The frame is
    // requested because none may be pending.
    binding->addPostFrameCallback([route](Duration) {});
    binding->scheduleFrame();
  } else if (EventLoop* loop = EventLoop::currentOrNull()) {
    loop->scheduleMicrotask([route] {});
  }
}

}  // namespace

NavigatorState* Navigator::of(const BuildContext& context, bool rootNavigator) {
  return rootNavigator ? context.findRootAncestorStateOfType<NavigatorState>()
                       : context.findAncestorStateOfType<NavigatorState>();
}

bool Navigator::pop(const BuildContext& context, std::any result) {
  NavigatorState* navigator = of(context);
  return navigator && navigator->pop(std::move(result));
}

std::unique_ptr<StateBase> Navigator::createState() const { return std::make_unique<NavigatorState>(); }

std::shared_ptr<Route> NavigatorState::generateRoute(const RouteSettings& settings) const {
  std::shared_ptr<Route> route;
  if (widget().args.onGenerateRoute) route = widget().args.onGenerateRoute(settings);
  // Asked only when onGenerateRoute is unset or returned null.
  if (!route && widget().args.onUnknownRoute) route = widget().args.onUnknownRoute(settings);
  return route;
}

void NavigatorState::notify(const std::function<void(NavigatorObserver&)>& event) {
  for (NavigatorObserver* observer : widget().args.observers) {
    if (observer) event(*observer);
  }
}

void NavigatorState::initState() {
  for (NavigatorObserver* observer : widget().args.observers) {
    if (observer) observer->navigator_ = this;
  }
  std::shared_ptr<Route> first = generateRoute({widget().args.initialRoute, {}});
  if (!first) return;
  first->navigator_ = this;
  // No entries are inserted for the first route, since build hands them to the overlay as its
  // initial ones.
  first->install();
  history_.push_back(first);
  first->didAdd();
  notify([&](NavigatorObserver& o) { o.didPush(*first, nullptr); });
}

void NavigatorState::dispose() {
  for (NavigatorObserver* observer : widget().args.observers) {
    if (observer && observer->navigator_ == this) observer->navigator_ = nullptr;
  }
  // Both lists are emptied before any route is disposed of, so callbacks see no active route.
  // Completing with an empty result resolves the futures of routes that were never popped.
  auto routes = std::move(history_);
  routes.insert(routes.end(), leaving_.begin(), leaving_.end());
  history_.clear();
  leaving_.clear();
  for (const auto& route : routes) {
    route->dispose();
    route->complete({});
    route->navigator_ = nullptr;
  }
}

WidgetRef NavigatorState::build(BuildContext&) {
  // The overlay takes these once; later routes insert their own entries.
  OverlayEntries initial;
  for (const auto& route : history_) {
    initial.insert(initial.end(), route->overlayEntries().begin(), route->overlayEntries().end());
  }
  return FocusScope({.node = &focusScopeNode_, .child = Overlay({.key = overlayKey_, .initialEntries = std::move(initial)})});
}

void NavigatorState::insertEntries(Route& route, Route* below) {
  OverlayState* overlayState = overlay();
  if (!overlayState) return;  // not built yet: the overlay starts with them
  const OverlayEntry* above = nullptr;
  // Anchors on the topmost entry of the route below, so the new entries cover all of that route's.
  if (below && !below->overlayEntries().empty()) above = below->overlayEntries().back().get();
  overlayState->insertAll(route.overlayEntries(), {.above = above});
}

Future<std::any> NavigatorState::pushRoute(std::shared_ptr<Route> route) {
  // A route that already belongs to a navigator is refused, and the caller gets a finished future
  // with an empty result.
  if (!route || route->navigator_) return Future<std::any>::fromValue(std::any());
  Route* previous = history_.empty() ? nullptr : history_.back().get();
  route->navigator_ = this;
  // Runs before insertEntries, which reads the route's overlay entries.
  route->install();
  insertEntries(*route, previous);
  history_.push_back(route);
  Future<std::any> result = route->popped();
  route->didPush();
  notify([&](NavigatorObserver& o) { o.didPush(*route, previous); });
  return result;
}

Future<std::any> NavigatorState::pushReplacementRoute(std::shared_ptr<Route> route, std::any result) {
  // With nothing to replace this is a plain push, and the result is dropped.
  if (history_.empty()) return pushRoute(std::move(route));
  if (!route || route->navigator_) return Future<std::any>::fromValue(std::any());
  std::shared_ptr<Route> old = history_.back();
  route->navigator_ = this;
  route->install();
  insertEntries(*route, old.get());
  history_.back() = route;
  // The old route leaves the history at once and its future completes now, but its entries stay in
  // the overlay until finalizeRoute.
  leaving_.push_back(old);
  old->complete(std::move(result));
  Future<std::any> popped = route->popped();
  // The old route stays visible below until the new one covers it.
  std::weak_ptr<StateBase> self = weak_from_this();
  // The weak reference lets the navigator go away before the push completes; its dispose has then
  // dealt with the old route. Capturing old keeps the route alive for the call.
  route->didPush().onComplete([self, old] {
    if (auto alive = self.lock()) static_cast<NavigatorState&>(*alive).finalizeRoute(*old);
  });
  notify([&](NavigatorObserver& o) { o.didReplace(route.get(), old.get()); });
  return popped;
}

// Swaps a route in place at any depth. For [A, B, C] with B replaced by D, D's entries go in above
// B's, then B's are removed, leaving [A, D, C]. The new route gets didAdd, not didPush, and the
// old one is not kept waiting.
void NavigatorState::replace(Route& oldRoute, std::shared_ptr<Route> newRoute) {
  auto it = std::find_if(history_.begin(), history_.end(), [&](const auto& r) { return r.get() == &oldRoute; });
  if (it == history_.end() || !newRoute || newRoute->navigator_) return;
  std::shared_ptr<Route> old = *it;
  newRoute->navigator_ = this;
  newRoute->install();
  insertEntries(*newRoute, old.get());
  *it = newRoute;
  old->dispose();
  old->complete({});
  newRoute->didAdd();
  notify([&](NavigatorObserver& o) { o.didReplace(newRoute.get(), old.get()); });
  old->navigator_ = nullptr;
  releaseAfterNextFrame(std::move(old));
}

void NavigatorState::removeRoute(Route& route) {
  auto it = std::find_if(history_.begin(), history_.end(), [&](const auto& r) { return r.get() == &route; });
  if (it == history_.end()) return;
  std::shared_ptr<Route> removed = *it;
  // Read before the erase, which invalidates the iterator.
  Route* previous = it == history_.begin() ? nullptr : (it - 1)->get();
  history_.erase(it);
  removed->dispose();
  removed->complete({});
  notify([&](NavigatorObserver& o) { o.didRemove(*removed, previous); });
  // Unlinked only after the observers have run, so they can still reach the navigator through the
  // route.
  removed->navigator_ = nullptr;
  releaseAfterNextFrame(std::move(removed));
}

bool NavigatorState::pop(std::any result) {
  // This check must ensure a second route underneath, because history_.back() is read again after
  // the pop.
  if (!canPop()) return false;
  std::shared_ptr<Route> route = history_.back();
  history_.pop_back();
  // Has to be in leaving_ before didPop, as finalizeRoute looks for it there. When didPop returns
  // false the route stays there until a later finalizeRoute call.
  leaving_.push_back(route);
  route->complete(result);
  Route& next = *history_.back();
  if (route->didPop(result)) finalizeRoute(*route);
  next.didPopNext(*route);
  notify([&](NavigatorObserver& o) { o.didPop(*route, &next); });
  return true;
}

// Tests the top route before each pop, so a match stays. For [A, B, C] and a predicate matching A,
// C and B are popped. A refused pop ends the loop, which would otherwise never finish.
void NavigatorState::popUntil(const std::function<bool(Route&)>& predicate) {
  while (!history_.empty() && !predicate(*history_.back())) {
    if (!pop()) return;
  }
}

void NavigatorState::finalizeRoute(Route& route) {
  auto it = std::find_if(leaving_.begin(), leaving_.end(), [&](const auto& r) { return r.get() == &route; });
  // A route not in leaving_, such as one already finalized, is ignored.
  if (it == leaving_.end()) return;
  // Holds the route through the erase, which may drop the last other owner.
  std::shared_ptr<Route> finished = *it;
  leaving_.erase(it);
  finished->dispose();
  finished->navigator_ = nullptr;
  releaseAfterNextFrame(std::move(finished));
}

}  // namespace ui
