#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace folivra {

class AppLocalizations;
class HomeModeWidget;

// One page a Home tab can show: the start page or a batch tool.
struct HomeMode {
  // What a saved Home tab stores.
  std::string id;
  // The command that selects the mode; the start page's is the toolkit's
  // do-nothing intent, as no command selects it.
  std::type_index intentType;
  // The key of the mode's label among the localized texts.
  std::string labelKey;
  std::string icon;
  // The one page object of the mode, shared by every Home tab.
  std::shared_ptr<const HomeModeWidget> page;

  std::string_view label(const AppLocalizations& texts) const;
  // The position in homeModes().
  int index() const;
  // "Home/" and the id.
  std::string toString() const { return "Home/" + id; }

  friend bool operator==(const HomeMode& a, const HomeMode& b) { return a.id == b.id; }
};

// The five modes, the start page first; the same table for the whole run.
const std::vector<HomeMode>& homeModes();
const HomeMode& defaultHomeMode();

// The first mode that the intent class selects; none when no mode has it.
const HomeMode* getHomeModeByIntentType(std::type_index intentType);
// The mode with that id; none when no mode has it.
const HomeMode* getHomeModeById(std::string_view id);

}  // namespace folivra
