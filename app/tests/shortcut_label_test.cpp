/*
 * Checks the label built for a key combination: modifiers come first in a fixed order, whatever
 * their order in the list, then the key.
 */
#include "base/src/shortcut_label.h"

#include <gtest/gtest.h>

namespace folivra {
namespace {

using Key = ui::LogicalKeyboardKey;

TEST(ShortcutLabel, OrdersModifiersThenTheKey) {
  struct Case { std::vector<Key> keys; const char* label; };
  // controlLeft counts as a plain key, not as the Ctrl modifier, so paired with C it is simply the
  // later of the two that names the label.
  const Case cases[] = {
      {{Key::shift, Key::control, Key::keyS}, "Ctrl+Shift+S"},
      {{Key::keyS, Key::shift, Key::control}, "Ctrl+Shift+S"},
      {{Key::deleteKey, Key::alt, Key::control}, "Ctrl+Alt+Delete"},
      {{Key::meta, Key::keyD}, "Win+D"},
      {{Key::control, Key::comma}, "Ctrl+,"},
      {{Key::control, Key::numpadAdd}, "Ctrl+Numpad Add"},
      {{Key::f11}, "F11"},
      {{Key::control, Key::shift}, "Ctrl+Shift"},
      {{Key::controlLeft, Key::keyC}, "C"},  // the last plain key wins
      {{Key::keyC, Key::controlLeft}, "Control Left"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toPlatformLabel(c.keys), c.label) << c.label;
}

}  // namespace
}  // namespace folivra
