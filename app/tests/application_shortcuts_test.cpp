/*
 * Checks the table from key sets to intents, the reverse lookup from an intent type to the keys a
 * menu shows, and the building of a web search address. The shortcut tests read the table through
 * applicationShortcuts(), whose entries keep an order that the first test relies on by index. The
 * address test takes the address of an empty text as its base and expects only the escaped text to
 * follow it.
 */
#include "actions/application_shortcuts.h"

#include <gtest/gtest.h>

#include "actions/intents.h"
#include "window_actions/application_actions.h"

namespace folivra {
namespace {

using Key = ui::LogicalKeyboardKey;

// Scans the entries in order and returns a pointer that the table's entry still owns, or null when
// no entry has exactly these keys and modifiers.
const ui::Intent* intentOf(const ui::SingleActivator& keys) {
  for (const auto& [activator, intent] : applicationShortcuts().entries()) {
    if (activator == keys) return intent.get();
  }
  return nullptr;
}

// Two key sets are bound twice: the later command wins in the earlier place.
TEST(ApplicationShortcutsTest, LaterRowsReplaceEarlierOnesInPlace) {
  EXPECT_EQ(applicationShortcuts().size(), 67u);
  const ui::Intent* controlShiftS = intentOf({Key::keyS, {.control = true, .shift = true}});
  const ui::Intent* controlAltS = intentOf({Key::keyS, {.control = true, .alt = true}});
  // Both lookups must have succeeded before the next lines, because typeid on a dereferenced null
  // pointer throws instead of failing the comparison.
  ASSERT_TRUE(controlShiftS && controlAltS);
  EXPECT_EQ(typeid(*controlShiftS), typeid(ToolSplitIntent));
  EXPECT_EQ(typeid(*controlAltS), typeid(AnnotateSignatureIntent));
  const auto& entries = applicationShortcuts().entries();
  EXPECT_EQ(entries[12].first, (ui::SingleActivator{Key::keyS, {.control = true, .shift = true}}))
      << "kept the place of the first row";
}

TEST(ApplicationShortcutsTest, MenusShowTheLastKeysOfEachCommand) {
  struct Case {
    std::optional<ui::SingleActivator> keys;
    std::optional<ui::SingleActivator> expected;
  };
  // Rows expecting nullopt are commands for which a menu shows no keys; two empty optionals
  // compare equal, so they need no separate check.
  const Case cases[] = {
      {getApplicationShortcut<DeleteIntent>(), ui::SingleActivator(Key::backspace)},
      {getApplicationShortcut<ViewZoomInIntent>(), ui::SingleActivator(Key::numpadAdd, {.control = true})},
      {getApplicationShortcut<ViewZoomOutIntent>(), ui::SingleActivator(Key::numpadSubtract, {.control = true})},
      {getApplicationShortcut<ToolSplitIntent>(), ui::SingleActivator(Key::keyS, {.control = true, .shift = true})},
      {getApplicationShortcut<DocumentSaveAsIntent>(), std::nullopt},
      {getApplicationShortcut<AnnotateStrikeoutIntent>(), std::nullopt},
      {getApplicationShortcut<TabNextIntent>(), std::nullopt},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].keys, cases[i].expected) << "case " << i;
}

// The selected text is one query value: nothing in it may add, cut or end
// parameters of the search address.
TEST(ApplicationActionsTest, WebSearchesCarryTheTextAsOneQueryValue) {
  const std::string base = webSearchAddress("");
  EXPECT_TRUE(base.ends_with("search?q=")) << base;
  struct Case {
    const char* text;
    const char* query;
  };
  // A plus must be escaped because form-style decoding reads a bare one as a space. Text outside
  // ASCII is escaped byte by byte from its UTF-8 form, so U+00E9 gives %C3%A9, and the unreserved
  // characters of the last row pass unchanged.
  const Case cases[] = {
      {"two words", "two%20words"},
      {" padded\t", "%20padded%09"},
      {"A&B", "A%26B"},
      {"C#", "C%23"},
      {"1+1=2", "1%2B1%3D2"},
      {"a/b?c%d", "a%2Fb%3Fc%25d"},
      {"caf\u00e9 \u65e5\u672c", "caf%C3%A9%20%E6%97%A5%E6%9C%AC"},
      {"Az09-._~", "Az09-._~"},
  };
  for (const Case& c : cases) EXPECT_EQ(webSearchAddress(c.text), base + c.query) << c.text;
}

}  // namespace
}  // namespace folivra
