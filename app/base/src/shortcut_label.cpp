/*
 * Builds the label in two passes: the keys are first sorted into modifier flags and one other key,
 * then joined in a fixed order. The order and repetition of modifiers in the input therefore do
 * not show.
 */
#include "base/src/shortcut_label.h"

namespace folivra {

std::string toPlatformLabel(const std::vector<ui::LogicalKeyboardKey>& keys) { return toWindowsLabel(keys); }

std::string toWindowsLabel(const std::vector<ui::LogicalKeyboardKey>& keys) {
  using Key = ui::LogicalKeyboardKey;
  bool ctrl = false, alt = false, shift = false, win = false;
  std::string other;
  for (const Key& key : keys) {
    if (key == Key::control) ctrl = true;
    else if (key == Key::alt) alt = true;
    else if (key == Key::shift) shift = true;
    else if (key == Key::meta) win = true;
    else other = key.keyLabel();
  }
  std::string label;
  auto add = [&label](std::string_view part) {
    // Modifiers alone thus give "Ctrl+Shift", without a trailing "+".
    if (part.empty()) return;
    if (!label.empty()) label += '+';
    label += part;
  };
  if (ctrl) add("Ctrl");
  if (alt) add("Alt");
  if (shift) add("Shift");
  if (win) add("Win");
  add(other);
  return label;
}

}  // namespace folivra
