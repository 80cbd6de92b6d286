#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/foundation/future.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/ticker_provider.h"

namespace ui {

class NavigatorState;

struct RouteSettings {
  // Observers and traces know a route by its name ("/" for the first page).
  std::string name;
  std::any arguments;
};

// One screen or floating layer managed by a navigator, shown through
// overlay entries. A route ends when it is popped, with a result that goes
// to whoever pushed it; a route removed without a pop ends without one.
class Route : public std::enable_shared_from_this<Route> {
 public:
  explicit Route(RouteSettings settings = {}) : settings_(std::move(settings)) {}
  virtual ~Route();
  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;

  const RouteSettings& settings() const { return settings_; }
  NavigatorState* navigator() const { return navigator_; }
  // Completes when the route is popped or removed; empty without a result.
  Future<std::any> popped() const { return popped_.future(); }
  // In the navigator's history (not leaving it).
  bool isActive() const;
  // The topmost active route.
  bool isCurrent() const;
  bool isFirst() const;
  const OverlayEntries& overlayEntries() const { return overlayEntries_; }

 protected:
  // --- Steps the navigator takes; subclasses extend them ---

  virtual OverlayEntries createOverlayEntries() { return {}; }
  // Before the entries are inserted: makes them.
  virtual void install() { overlayEntries_ = createOverlayEntries(); }
  // Pushed: the returned future completes when the route is fully shown.
  virtual Future<void> didPush() { return Future<void>::fromValue(); }
  // Added without a transition (the first route, a replacement).
  virtual void didAdd() {}
  // Popped: return true to be removed at once; a route that animates out
  // returns false and calls NavigatorState::finalizeRoute when done.
  virtual bool didPop(const std::any& result) {
    (void)result;
    return true;
  }
  // The route above this one was popped; this one is current again.
  virtual void didPopNext(Route& nextRoute) { (void)nextRoute; }
  // Leaving the navigator for good: removes the overlay entries.
  virtual void dispose();
  // Builds every overlay entry of the route again.
  void rebuildEntries();

 private:
  friend class NavigatorState;
  void complete(std::any result);

  RouteSettings settings_;
  NavigatorState* navigator_ = nullptr;
  OverlayEntries overlayEntries_;
  Completer<std::any> popped_;
};

// Hears a navigator's route changes, for traces and breadcrumbs.
class NavigatorObserver {
 public:
  virtual ~NavigatorObserver() = default;
  NavigatorState* navigator() const { return navigator_; }
  virtual void didPush(Route& route, Route* previousRoute) { (void)route, (void)previousRoute; }
  virtual void didPop(Route& route, Route* previousRoute) { (void)route, (void)previousRoute; }
  virtual void didRemove(Route& route, Route* previousRoute) { (void)route, (void)previousRoute; }
  virtual void didReplace(Route* newRoute, Route* oldRoute) { (void)newRoute, (void)oldRoute; }

 private:
  friend class NavigatorState;
  NavigatorState* navigator_ = nullptr;
};

using RouteFactory = std::function<std::shared_ptr<Route>(const RouteSettings& settings)>;

// A stack of routes over one overlay. The first route is made from
// `initialRoute` by `onGenerateRoute` (else `onUnknownRoute`); named pushes
// go the same way.
class Navigator : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::string initialRoute = "/";
    RouteFactory onGenerateRoute;
    RouteFactory onUnknownRoute;
    // Not owned; they must outlive the navigator.
    std::vector<NavigatorObserver*> observers;
  };
  explicit Navigator(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  // The nearest navigator above `context` (the outermost with
  // `rootNavigator`); null when there is none.
  static NavigatorState* of(const BuildContext& context, bool rootNavigator = false);
  // Pops the nearest navigator's current route; false when nothing was popped.
  static bool pop(const BuildContext& context, std::any result = {});
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

// The result of a route as the type the pusher expects: empty when the
// route ended without a result or with one of another type.
template <class T>
Future<std::optional<T>> routeResult(Future<std::any> popped) {
  std::any result = co_await popped;
  if (const T* value = std::any_cast<T>(&result)) co_return std::optional<T>(*value);
  co_return std::optional<T>();
}

class NavigatorState : public TickerProviderStateMixin<State<Navigator>> {
 public:
  // Pushes `route` on top; completes with its result.
  Future<std::any> pushRoute(std::shared_ptr<Route> route);
  template <class T>
  Future<std::optional<T>> push(std::shared_ptr<Route> route) {
    return routeResult<T>(pushRoute(std::move(route)));
  }
  // Pushes the route the navigator makes for `name`; a name it cannot make
  // completes empty at once.
  template <class T>
  Future<std::optional<T>> pushNamed(std::string name, std::any arguments = {}) {
    return push<T>(generateRoute({std::move(name), std::move(arguments)}));
  }
  // Pushes `route` and, once it is shown, removes the current route, which
  // completes with `result`.
  template <class T>
  Future<std::optional<T>> pushReplacement(std::shared_ptr<Route> route, std::any result = {}) {
    return routeResult<T>(pushReplacementRoute(std::move(route), std::move(result)));
  }
  Future<std::any> pushReplacementRoute(std::shared_ptr<Route> route, std::any result = {});
  // Puts `newRoute` in place of `oldRoute` without transitions.
  void replace(Route& oldRoute, std::shared_ptr<Route> newRoute);
  // Takes a route out of the history wherever it is, without a result.
  void removeRoute(Route& route);

  // Whether a route other than the first one is there to pop.
  bool canPop() const { return history_.size() > 1; }
  // Pops the current route with `result`; the first route is never popped.
  bool pop(std::any result = {});
  // Pops until `predicate` holds for the current route.
  void popUntil(const std::function<bool(Route&)>& predicate);
  // Called by a route that animated out after its pop.
  void finalizeRoute(Route& route);

  OverlayState* overlay() const { return overlayKey_.currentState<OverlayState>(); }
  // The scope the routes' own focus scopes live in.
  FocusScopeNode& focusScopeNode() { return focusScopeNode_; }
  const std::vector<std::shared_ptr<Route>>& history() const { return history_; }

  void initState() override;
  void dispose() override;
  WidgetRef build(BuildContext& context) override;

 private:
  std::shared_ptr<Route> generateRoute(const RouteSettings& settings) const;
  void insertEntries(Route& route, Route* below);
  void notify(const std::function<void(NavigatorObserver&)>& event);

  std::vector<std::shared_ptr<Route>> history_;
  std::vector<std::shared_ptr<Route>> leaving_;
  GlobalKey overlayKey_;
  FocusScopeNode focusScopeNode_{{.debugLabel = "Navigator"}};
};

}  // namespace ui
