#pragma once

#include <string>
#include <vector>

#include "ui/widgets/navigator.h"

namespace folivra::testing {

// The names of the routes a navigator pushed and popped ("name/pop"), in order.
struct RouteNames : ui::NavigatorObserver {
  std::vector<std::string> log;
  void didPush(ui::Route& route, ui::Route*) override { log.push_back(route.settings().name); }
  void didPop(ui::Route& route, ui::Route*) override { log.push_back(route.settings().name + "/pop"); }
};

}  // namespace folivra::testing
