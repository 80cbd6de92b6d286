/*
 * Holds the UTF conversions and the grapheme walk to literal results, with lengths and offsets
 * counted in UTF-16 code units.
 */
#include "ui/foundation/utf.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(Utf, ConvertsBetweenUtf8AndUtf16) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é, €, 😀
  const std::u16string expected = u"a\u00E9\u20AC\U0001F600";
  EXPECT_EQ(utf8ToUtf16(text), expected);
  EXPECT_EQ(utf16ToUtf8(expected), text);
  // One unit each for the first three characters and a surrogate pair for the emoji: 3 + 2 = 5.
  EXPECT_EQ(utf16Length(text), 5u);
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"\xFF", u"\uFFFD"},  // not a lead byte
      {"\xE2\x82"
       "A",
       u"\uFFFDA"},                     // truncated sequence
      {"\xC0\xAF", u"\uFFFD"},          // overlong
      {"\xED\xA0\x80", u"\uFFFD"},      // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
  // The array has no terminating zero, so the view below is given its length; each unpaired
  // surrogate turns into one U+FFFD.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00};
  EXPECT_EQ(utf16ToUtf8(std::u16string_view(lone, 4)), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(Utf, IteratesGraphemeClusters) {
  // e + combining acute, a flag (two regional indicators), an emoji with a
  // skin-tone modifier, "x".
  const std::u16string text = u"e\u0301\U0001F1EB\U0001F1F7\U0001F44D\U0001F3FDx";
  // The clusters take 2, 4, 4 and 1 units, since each flag or emoji code point is a surrogate
  // pair.
  EXPECT_EQ(graphemeBoundaries(text), (std::vector<std::size_t>{0, 2, 6, 10, 11}));
  EXPECT_EQ(graphemeCount(text), 4u);
  EXPECT_EQ(nextGraphemeBoundary(text, 0), 2u);
  // Offset 3 is inside the flag, which spans units 2 to 6.
  EXPECT_EQ(nextGraphemeBoundary(text, 3), 6u);
  EXPECT_EQ(nextGraphemeBoundary(text, 11), 11u);
  EXPECT_EQ(previousGraphemeBoundary(text, 6), 2u);
  EXPECT_EQ(previousGraphemeBoundary(text, 8), 6u);
  EXPECT_EQ(previousGraphemeBoundary(text, 0), 0u);
  EXPECT_EQ(graphemeBoundaries(u""), std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace ui
