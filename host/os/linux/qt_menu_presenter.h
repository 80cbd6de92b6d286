#pragma once

#include <memory>

#include "host/os/menu_presenter.h"

namespace gui {

// Popup menus on Qt (QMenu): each request opens its own menu and answers
// from the menu's signals, so the event loop and the dispatch go on while
// the user chooses.
class QtMenuPresenter final : public MenuPresenter {
 public:
  QtMenuPresenter();
  // Closes the menus still open without answering them.
  ~QtMenuPresenter() override;

  void show(const NativeMenu& menu, Point screenPosition,
            std::function<void(std::string intent)> done) override;

 private:
  class OpenMenus;
  std::unique_ptr<OpenMenus> open_;
};

}  // namespace gui
