#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class ApplicationWindow;

// Keeps the window of a failed start closable. Once the host has answered
// "/Window.FlutterInit" it routes the window's close button to the
// application, whose close protocol needs the tabs that the failed start
// never made; so, while `child` (the start-failure screen) is shown, a close
// request closes the window channel at once. The host then closes the window
// and keeps the state of the previous run for the next start.
class FailedStartClosing : public ui::StatefulWidget {
 public:
  struct Args {
    // Started as far as it got; it outlives this widget.
    ApplicationWindow* window = nullptr;
    ui::WidgetRef child;
  };
  explicit FailedStartClosing(Args args) : window(args.window), child(std::move(args.child)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  ApplicationWindow* window;
  ui::WidgetRef child;
};

}  // namespace folivra
