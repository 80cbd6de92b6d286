#pragma once

#include <string>
#include <string_view>

#include "window_actions/intent_actions.h"

namespace folivra {

// The root action map of the screen tree: what each application command
// does when no screen nearer the focus handles it. Document commands run on
// the selected document tab and are enabled only while its document has
// opened; window, tab, help and application commands are always enabled.
// Made once, on first use; its rows never change, and every enabled answer
// is worked out at the moment of dispatch.
class ApplicationActionManager {
 public:
  static ApplicationActionManager& instance();

  const ActionMap& actions() const { return actions_; }

 private:
  ApplicationActionManager();

  ActionMap actions_;
};

// The address of a page of the product's site ("/help").
std::string makerPageAddress(std::string_view path);
// The web search for `text`: the search address as built, followed by the
// text as one query component (its UTF-8 percent-encoded but for letters,
// digits and "-", ".", "_", "~").
std::string webSearchAddress(std::string_view text);

}  // namespace folivra
