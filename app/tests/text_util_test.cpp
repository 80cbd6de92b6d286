/*
 * Checks cutting UTF-8 text by characters and making control characters visible.
 */
#include "base/src/text_util.h"

#include <gtest/gtest.h>

namespace folivra {
namespace {

TEST(Utf8Prefix, CountsCharactersNotBytes) {
  struct Case { const char* text; std::size_t count; const char* prefix; };
  // A character here is a code point: "e" followed by a combining accent counts as two, so a
  // prefix of 1 drops the accent.
  for (auto c : {Case{"abcdef", 3, "abc"}, Case{"ab", 5, "ab"}, Case{"", 2, ""}, Case{"abc", 0, ""},
                 Case{"年度报告", 2, "年度"}, Case{"a😀b", 2, "a😀"}, Case{"e\xcc\x81x", 1, "e"}}) {
    EXPECT_EQ(utf8Prefix(c.text, c.count), c.prefix) << c.text;
  }
}

TEST(EscapeControlCharacters, LeavesNoLineBreakOrTerminalCode) {
  struct Case { const char* text; const char* escaped; };
  // Backslashes are doubled so that a typed \n differs from an escaped line break. The C1 literal
  // is split because "\x9b31" would read as one longer hex escape.
  for (auto c : {Case{"plain 年度 😀", "plain 年度 😀"},
                 Case{"a\nb\r\tc", "a\\nb\\r\\tc"},
                 Case{"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
                 Case{"C1 \xc2\x9b" "31m", "C1 \\u009b31m"},
                 Case{"back\\slash", "back\\\\slash"}}) {
    EXPECT_EQ(escapeControlCharacters(c.text), c.escaped) << c.escaped;
  }
}

}  // namespace
}  // namespace folivra
