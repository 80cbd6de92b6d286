#pragma once

#include <nlohmann/json.hpp>

#include "host/os/native_menu.h"

namespace gui {

// Reads the menu that the application sends with "/PopupMenu". An entry with
// "isDivider" true is a separator, one with "submenu" opens that menu under
// the submenu's own label, any other is a command with a required "label".
// A malformed menu throws std::invalid_argument, which fails the request
// without ending the host.
NativeMenu ParseNativeMenu(const nlohmann::json& menu);

}  // namespace gui
