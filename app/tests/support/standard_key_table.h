#pragma once

#include <string>
#include <vector>

#include "ui/services/key_event.h"
#include "ui/widgets/shortcuts.h"

namespace folivra::testing {

// One row of the standard key map as its users see it: a key press (or a
// repeat) and the intent it raises, or "" for none.
struct StandardKeyRow {
  ui::LogicalKeyboardKey key;
  ui::KeyModifiers modifiers;
  std::string intent;
};

// The whole standard key map, with the near misses that must raise nothing.
inline const std::vector<StandardKeyRow>& standardKeyTable() {
  using Key = ui::LogicalKeyboardKey;
  static const std::vector<StandardKeyRow> rows{
      {Key::enter, {}, "ActivateIntent"},
      {Key::numpadEnter, {}, "ActivateIntent"},
      {Key::space, {}, "ActivateIntent"},
      {Key::escape, {}, "DismissIntent"},
      {Key::tab, {}, "NextFocusIntent"},
      {Key::tab, {.shift = true}, "PreviousFocusIntent"},
      {Key::arrowLeft, {}, "DirectionalFocusIntent left"},
      {Key::arrowRight, {}, "DirectionalFocusIntent right"},
      {Key::arrowDown, {}, "DirectionalFocusIntent down"},
      {Key::arrowUp, {}, "DirectionalFocusIntent up"},
      {Key::arrowUp, {.control = true}, "ScrollIntent up line"},
      {Key::arrowDown, {.control = true}, "ScrollIntent down line"},
      {Key::arrowLeft, {.control = true}, "ScrollIntent left line"},
      {Key::arrowRight, {.control = true}, "ScrollIntent right line"},
      {Key::pageUp, {}, "ScrollIntent up page"},
      {Key::pageDown, {}, "ScrollIntent down page"},
      {Key::arrowDown, {.numLock = true}, "DirectionalFocusIntent down"},
      {Key::arrowUp, {.shift = true}, ""},
      {Key::tab, {.control = true}, ""},
      {Key::enter, {.alt = true}, ""},
      {Key::pageDown, {.control = true}, ""},
      {Key::arrowDown, {.meta = true}, ""},
      {Key::keyA, {}, ""},
  };
  return rows;
}

// An intent as the table names it.
inline std::string describeStandardIntent(const ui::Intent* intent) {
  if (!intent) return "";
  static const char* const directions[] = {"up", "right", "down", "left"};
  if (auto* focus = dynamic_cast<const ui::DirectionalFocusIntent*>(intent)) {
    return "DirectionalFocusIntent " + std::string(directions[static_cast<int>(focus->direction)]);
  }
  if (auto* scroll = dynamic_cast<const ui::ScrollIntent*>(intent)) {
    return "ScrollIntent " + std::string(directions[static_cast<int>(scroll->direction)]) +
           (scroll->type == ui::ScrollIncrementType::line ? " line" : " page");
  }
  return intent->toString();
}

// Checks a key map against the table, for presses and repeats.
inline std::vector<std::string> standardKeyMismatches(const ui::ShortcutMap& map) {
  std::vector<std::string> mismatches;
  for (const StandardKeyRow& row : standardKeyTable()) {
    for (ui::KeyEventType type : {ui::KeyEventType::down, ui::KeyEventType::repeat}) {
      std::string seen = describeStandardIntent(map.find({.type = type, .logicalKey = row.key, .modifiers = row.modifiers}));
      if (seen != row.intent) mismatches.push_back(std::string(row.key.keyLabel()) + ": expected '" + row.intent + "', got '" + seen + "'");
    }
  }
  return mismatches;
}

}  // namespace folivra::testing
