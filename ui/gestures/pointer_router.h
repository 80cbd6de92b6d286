#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/gestures/events.h"

namespace ui {

using PointerRoute = std::function<void(const PointerEvent& event)>;

// Sends the events of a pointer to the handlers that asked for them
// (recognizers tracking it), each in its own coordinates, and every event to
// the global routes. Routes are removed by the id they were added with; a
// route removed while events are routed is not called again.
class PointerRouter {
 public:
  int addRoute(int pointer, PointerRoute route, const Matrix4& transform = Matrix4());
  void removeRoute(int pointer, int id);
  int addGlobalRoute(PointerRoute route);
  void removeGlobalRoute(int id);
  bool hasGlobalRoutes() const { return !global_.empty(); }

  void routeToPointer(const PointerEvent& event);
  void routeToGlobal(const PointerEvent& event);

 private:
  struct Route {
    int id;
    std::shared_ptr<PointerRoute> route;
    Matrix4 transform;
  };
  std::map<int, std::vector<Route>> routes_;
  std::vector<Route> global_;
  int nextId_ = 1;
};

}  // namespace ui
