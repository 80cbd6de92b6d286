#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/os/menu_presenter.h"

namespace gui {

// Menus that stay open until the test answers for the user.
class FakeMenuPresenter final : public MenuPresenter {
 public:
  struct Shown {
    NativeMenu menu;
    Point at;
    std::function<void(std::string intent)> done;
  };
  std::vector<Shown> shown;

  void show(const NativeMenu& menu, Point screenPosition,
            std::function<void(std::string intent)> done) override {
    shown.push_back({menu, screenPosition, std::move(done)});
  }
};

}  // namespace gui
