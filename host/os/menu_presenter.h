#pragma once

#include <functional>
#include <string>

#include "host/os/geometry.h"
#include "host/os/native_menu.h"

namespace gui {

// Native popup menus. The user chooses while the event loop runs on: showing
// returns at once and the answer comes later.
class MenuPresenter {
 public:
  virtual ~MenuPresenter() = default;

  // Opens the menu with its top-left corner at a screen point (whole pixels,
  // cut toward zero). `done` runs once, on the main thread, with the chosen
  // command's intent, or "" when the menu was dismissed.
  virtual void show(const NativeMenu& menu, Point screenPosition,
                    std::function<void(std::string intent)> done) = 0;
};

}  // namespace gui
