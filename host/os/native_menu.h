#pragma once

#include <cstdint>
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
  // The command's keyboard shortcut, shown beside the label: a key's label
  // ("s"), or a code for a key without one (F1..F12, arrows, ...), with the
  // modifiers as a sum (1 Meta, 2 Shift, 4 Alt, 8 Control).
  std::string keyEquivalent;
  std::int32_t specialKey = 0;
  std::int32_t keyModifiers = 0;
  // The entries of a submenu.
  std::vector<NativeMenuItem> items;
};

// A popup menu as the application describes it.
struct NativeMenu {
  std::string id;
  std::string label;
  bool isContextMenu = false;
  // Laid out from the right, submenus included, for a right-to-left language.
  bool rightToLeft = false;
  std::vector<NativeMenuItem> items;
};

}  // namespace gui
