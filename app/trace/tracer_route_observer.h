#pragma once

#include "ui/widgets/navigator.h"

namespace folivra {

class Tracer;

// Hands the navigator's route changes to the tracer, which records them by
// route name; the root screen registers it with the application's navigator.
class TracerRouteObserver : public ui::NavigatorObserver {
 public:
  // `tracer` must outlive the observer.
  explicit TracerRouteObserver(Tracer& tracer) : tracer_(tracer) {}

  void didPush(ui::Route& route, ui::Route* previousRoute) override;
  void didPop(ui::Route& route, ui::Route* previousRoute) override;
  void didReplace(ui::Route* newRoute, ui::Route* oldRoute) override;

 private:
  Tracer& tracer_;
};

}  // namespace folivra
