#pragma once

#include <string>
#include <vector>

namespace gui {

// One entry of a popup menu: a command, a separator, or a submenu.
struct NativeMenuItem {
  enum class Kind { command, divider, submenu };

  Kind kind = Kind::command;
  // The command's text, or the submenu's own label.
  std::string label;
  // A font family to draw the label in; empty for the menu's font.
  std::string labelFontName;
  // What choosing the command answers; empty answers as a dismissed menu does.
  std::string intent;
  bool enabled = true;
  bool checked = false;
  // The entries of a submenu.
  std::vector<NativeMenuItem> items;
};

// A popup menu as the application describes it.
struct NativeMenu {
  std::string id;
  std::string label;
  bool isContextMenu = false;
  std::vector<NativeMenuItem> items;
};

}  // namespace gui
