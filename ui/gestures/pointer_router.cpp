/*
 * Delivers pointer events to per-pointer and global handlers, each in the coordinates it
 * registered. Handlers may add or remove routes while an event is delivered, so both routing
 * methods walk a copy and check the live list before every call.
 */
#include "ui/gestures/pointer_router.h"

#include <algorithm>

namespace ui {

namespace {
template <class Routes>
bool containsRoute(const Routes& routes, int id) {
  return std::any_of(routes.begin(), routes.end(), [id](const auto& r) { return r.id == id; });
}
}  // namespace

int PointerRouter::addRoute(int pointer, PointerRoute route, const Matrix4& transform) {
  // Ids count up across both kinds of route and are not reused, so a removed id cannot match a
  // later route.
  int id = nextId_++;
  routes_[pointer].push_back({id, std::make_shared<PointerRoute>(std::move(route)), transform});
  return id;
}

void PointerRouter::removeRoute(int pointer, int id) {
  auto it = routes_.find(pointer);
  if (it == routes_.end()) return;
  std::erase_if(it->second, [id](const Route& r) { return r.id == id; });
  // Dropping the empty list keeps finished pointers from piling up in the map.
  if (it->second.empty()) routes_.erase(it);
}

int PointerRouter::addGlobalRoute(PointerRoute route) {
  int id = nextId_++;
  global_.push_back({id, std::make_shared<PointerRoute>(std::move(route)), Matrix4()});
  return id;
}

void PointerRouter::removeGlobalRoute(int id) {
  std::erase_if(global_, [id](const Route& r) { return r.id == id; });
}

void PointerRouter::routeToPointer(const PointerEvent& event) {
  auto it = routes_.find(event.pointer);
  if (it == routes_.end()) return;
  // The copy shares ownership of each handler, so one that removes itself stays alive until it
  // returns. Routes added during delivery wait for the next event.
  std::vector<Route> copy = it->second;
  for (const Route& route : copy) {
    // Looked up again each time, because a handler may have erased this pointer's whole list.
    auto now = routes_.find(event.pointer);
    if (now == routes_.end() || !containsRoute(now->second, route.id)) continue;
    (*route.route)(event.transformed(route.transform));
  }
}

void PointerRouter::routeToGlobal(const PointerEvent& event) {
  std::vector<Route> copy = global_;
  for (const Route& route : copy) {
    if (containsRoute(global_, route.id)) (*route.route)(event.transformed(route.transform));
  }
}

}  // namespace ui
