#pragma once

#include <memory>
#include <string>

#include "ui/widgets/actions.h"
#include "ui/widgets/framework.h"

namespace folivra {

class ApplicationWindow;

// The root of the application's screens once the window object has started:
// themes, locales and the navigator around the window's layout, the title
// band's place above the selected tab's contents.
class FolivraApp : public ui::StatefulWidget {
 public:
  explicit FolivraApp(ApplicationWindow& window) : window(&window) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  ApplicationWindow* window;
};

// The root screen's own actions, under the application's: the toolkit's
// focus moves, and keyboard scrolling of the list that holds the focus when
// nothing nearer answers the scroll keys.
ui::ActionMap rootScreenActions();

// Shown instead of the root screen when the application could not start:
// who to contact, and the error with its stack. It has no controls; the
// user closes the window through the system.
class StartupFailedScreen : public ui::StatelessWidget {
 public:
  StartupFailedScreen(std::string supportAddress, std::string error, std::string stackTrace)
      : supportAddress(std::move(supportAddress)), error(std::move(error)), stackTrace(std::move(stackTrace)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;

  static constexpr const char* kTitle = "Startup Failed";

  std::string supportAddress;
  std::string error;
  std::string stackTrace;
};

}  // namespace folivra
