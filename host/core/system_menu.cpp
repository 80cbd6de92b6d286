/*
 * Builds the window menu as plain data. Each command's label is also its intent, so changing a
 * label constant changes what the chosen item answers.
 */
#include "host/core/system_menu.h"

#include <string>

namespace gui {

namespace {

NativeMenuItem Command(std::string_view label) {
  return {.label = std::string(label), .intent = std::string(label)};
}

}  // namespace

NativeMenu SystemMenu(bool maximized) {
  return {.id = "system",
          .label = "",
          .isContextMenu = true,
          .items = {Command(kSystemMenuMinimize), Command(maximized ? kSystemMenuRestore : kSystemMenuMaximize),
                    {.kind = NativeMenuItem::Kind::divider}, Command(kSystemMenuClose)}};
}

}  // namespace gui
