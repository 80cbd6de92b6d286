#include "trace/tracer_route_observer.h"

#include "trace/tracer.h"

namespace folivra {

namespace {

// A route made without a name has none.
std::optional<std::string> nameOf(const ui::Route& route) {
  const std::string& name = route.settings().name;
  return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

}  // namespace

void TracerRouteObserver::didPush(ui::Route& route, ui::Route* /*previousRoute*/) {
  tracer_.didPushRoute(nameOf(route));
}

void TracerRouteObserver::didPop(ui::Route& /*route*/, ui::Route* /*previousRoute*/) { tracer_.didPopRoute(); }

void TracerRouteObserver::didReplace(ui::Route* newRoute, ui::Route* /*oldRoute*/) {
  if (newRoute) {
    tracer_.didReplaceRoute(nameOf(*newRoute));
  } else {
    tracer_.didPopRoute();
  }
}

}  // namespace folivra
