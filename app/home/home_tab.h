#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "home/home_mode.h"
#include "tabs/tab_data.h"
#include "window_commands.h"

namespace folivra {

// The tab that holds no document: it shows the start page or one of the
// batch tools. It closes without asking and keeps nothing but its mode.
class HomeTab : public TabData {
 public:
  explicit HomeTab(const HomeMode& mode = defaultHomeMode()) : TabData(true), activeMode_(&mode) {}
  // On the mode that the intent's class selects; the start page when none.
  static std::shared_ptr<HomeTab> withIntent(const Intent& intent);
  // From the saved map: its "mode" id; the start page when the id is
  // missing, not a text, or names no mode.
  static std::shared_ptr<HomeTab> fromJSON(const nlohmann::json& props);

  const HomeMode& activeMode() const { return *activeMode_; }
  void setActiveMode(const HomeMode& mode);
  // Switches to the mode that the intent's class selects; nothing when none.
  void switchModeWithIntent(const Intent& intent);
  // `index` must be a position in homeModes().
  void switchModeWithIndex(int index);

  // The mode's label in the window's language.
  std::string title() const override;
  // {"mode": id}
  nlohmann::json props() const override;
  std::string_view kind() const override { return "home"; }
  std::string toString() const override { return TabData::toString() + " " + activeMode_->toString(); }

 protected:
  // Nothing to load.
  ui::Future<void> loadImpl() override { return ui::Future<void>::fromValue(); }

 private:
  const HomeMode* activeMode_;
};

}  // namespace folivra
