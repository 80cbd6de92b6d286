#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "ui/animation/animation_controller.h"
#include "ui/painting/color.h"
#include "ui/widgets/navigator.h"

namespace ui {

// A route that animates in when pushed and out when popped. Once shown, an
// opaque route hides (and mutes) the routes below it.
class TransitionRoute : public Route {
 public:
  using Route::Route;
  ~TransitionRoute() override;

  virtual Duration transitionDuration() const = 0;
  virtual Duration reverseTransitionDuration() const { return transitionDuration(); }
  virtual bool opaque() const = 0;
  // 0 while hidden, 1 when fully shown; runs backwards when popped.
  Animation<double>& animation();

 protected:
  void install() override;
  Future<void> didPush() override;
  void didAdd() override;
  bool didPop(const std::any& result) override;
  void dispose() override;

 private:
  void handleStatusChanged(AnimationStatus status);
  std::unique_ptr<AnimationController> controller_;
};

// A route that blocks what lies below it: a barrier over the routes below
// (coloured; a tap on it or the dismiss intent pops the route if allowed)
// and the page on top of it. Popping from inside: Navigator::pop(context, value).
// The page is a focus scope that takes the focus when the route is pushed
// and gets it back when the route above it is popped.
class ModalRoute : public TransitionRoute {
 public:
  using TransitionRoute::TransitionRoute;

  virtual bool barrierDismissible() const { return false; }
  // None: the barrier is invisible (it still blocks the pointer).
  virtual std::optional<Color> barrierColor() const { return std::nullopt; }
  // Whether the barrier lets clicks through to what lies below it while the
  // route leaves. By default it keeps taking them until the route is gone,
  // so that the second click of a double-click on a closing dialog cannot
  // land on the page under it.
  virtual bool barrierPassesClicksWhileLeaving() const { return false; }
  // Whether the page keeps its state while covered by an opaque route.
  virtual bool maintainState() const { return true; }

  // The page's content, built once and kept while the route lasts.
  virtual WidgetRef buildPage(BuildContext& context, Animation<double>& animation) = 0;
  // Wraps the page in its transition; by default none.
  virtual WidgetRef buildTransitions(BuildContext& context, Animation<double>& animation, WidgetRef child);

  // The route whose page holds `context`; null outside routes.
  static ModalRoute* of(BuildContext& context);
  // Builds the page again (after a change to what buildPage reads).
  void changedInternalState();
  FocusScopeNode& focusScopeNode() { return focusScopeNode_; }

 protected:
  OverlayEntries createOverlayEntries() override;
  Future<void> didPush() override;
  void didAdd() override;
  bool didPop(const std::any& result) override;
  void didPopNext(Route& nextRoute) override;

 private:
  friend class ModalScopeState;
  void takeFocus();
  int pageGeneration_ = 0;
  FocusScopeNode focusScopeNode_{{.debugLabel = "Route"}};
};

// A modal route that floats over the current page (menus, popups, dialogs):
// not opaque, dismissed by a tap outside it.
class PopupRoute : public ModalRoute {
 public:
  using ModalRoute::ModalRoute;
  bool opaque() const override { return false; }
  bool barrierDismissible() const override { return true; }
};

using RoutePageBuilder = std::function<WidgetRef(BuildContext& context, Animation<double>& animation)>;
using RouteTransitionsBuilder =
    std::function<WidgetRef(BuildContext& context, Animation<double>& animation, WidgetRef child)>;

// A full page built by functions: the routes a navigator makes by name.
class PageRouteBuilder : public ModalRoute {
 public:
  struct Args {
    RouteSettings settings;
    RoutePageBuilder pageBuilder;
    RouteTransitionsBuilder transitionsBuilder;  // none: no transition
    Duration transitionDuration = std::chrono::milliseconds(300);
    bool opaque = true;
    bool maintainState = true;
  };
  explicit PageRouteBuilder(Args args) : ModalRoute(args.settings), args_(std::move(args)) {}
  Duration transitionDuration() const override { return args_.transitionDuration; }
  bool opaque() const override { return args_.opaque; }
  bool maintainState() const override { return args_.maintainState; }
  WidgetRef buildPage(BuildContext& context, Animation<double>& animation) override;
  WidgetRef buildTransitions(BuildContext& context, Animation<double>& animation, WidgetRef child) override;

 private:
  Args args_;
};

// A dialog: its content fades in over a coloured barrier.
class RawDialogRoute : public PopupRoute {
 public:
  struct Args {
    RouteSettings settings;
    std::function<WidgetRef(BuildContext&)> builder;
    bool barrierDismissible = true;
    std::optional<Color> barrierColor = Color(0x8A000000);
    Duration transitionDuration = std::chrono::milliseconds(150);
  };
  explicit RawDialogRoute(Args args) : PopupRoute(args.settings), args_(std::move(args)) {}
  Duration transitionDuration() const override { return args_.transitionDuration; }
  bool barrierDismissible() const override { return args_.barrierDismissible; }
  std::optional<Color> barrierColor() const override { return args_.barrierColor; }
  WidgetRef buildPage(BuildContext& context, Animation<double>& animation) override;
  WidgetRef buildTransitions(BuildContext& context, Animation<double>& animation, WidgetRef child) override;

 private:
  Args args_;
};

struct DialogArgs {
  std::function<WidgetRef(BuildContext&)> builder;
  // The route's name, as observers see it.
  std::string name;
  bool barrierDismissible = true;
  // Black at 54 %.
  std::optional<Color> barrierColor = Color(0x8A000000);
  Duration transitionDuration = std::chrono::milliseconds(150);
  bool useRootNavigator = true;
};

// Shows a dialog over the window's navigator; completes with the value it
// is popped with, or empty when dismissed by the barrier (or when there is
// no navigator above `context`).
template <class T>
Future<std::optional<T>> showDialog(const BuildContext& context, DialogArgs args) {
  NavigatorState* navigator = Navigator::of(context, args.useRootNavigator);
  if (!navigator) return Future<std::optional<T>>::fromValue(std::nullopt);
  return navigator->push<T>(std::make_shared<RawDialogRoute>(RawDialogRoute::Args{
      .settings = {.name = std::move(args.name)},
      .builder = std::move(args.builder),
      .barrierDismissible = args.barrierDismissible,
      .barrierColor = args.barrierColor,
      .transitionDuration = args.transitionDuration,
  }));
}

}  // namespace ui
