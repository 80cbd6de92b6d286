/*
 * Checks how an engine reply becomes paragraph state. The first tests parse a delta and apply it
 * straight to a mirror, collecting the warnings through a callback. The later ones send replies
 * through the backend, which also updates the rect, the flags and the style shared by the
 * characters, and notifies its listeners. Style loads finish later on the event loop, so a test
 * must run the loop until it is idle before it reads the result.
 */
#include <gtest/gtest.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "pdf/src/para/reply_delta.h"
#include "tests/support/para_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;

// Gives every character the same style and advance, since the merge tests compare only the codes.
// Lines and word boundaries stay empty.
ParaMirror mirrorOf(std::u16string_view text) {
  ParaMirror mirror;
  for (char16_t code : text) mirror.chars.push_back(ParaChar{code, 0, 5, {}, -1});
  return mirror;
}

std::u16string textOf(const ParaMirror& mirror) {
  std::u16string text;
  for (const ParaChar& c : mirror.chars) text.push_back(c.code);
  return text;
}

// Deletion comes before insertion, and the insertion offset counts in the text that is left:
// "abcd" without 1..3 is "ad", and "xy" at 1 makes "axyd". Ranges are cut to the text, but only
// the range that starts inside it and runs past its end warns; a reversed range or one wholly
// beyond the end just deletes nothing. Of unequal arrays only as many characters are taken as all
// of them can fill, so three codes with two styles insert two.
TEST(ReplyDeltaTest, MergesClampAndWarnWithOffsetsOnly) {
  // A char literal becomes a JSON number here, so these are code values; a string such as "q" in a
  // later case is not one.
  const json xy = {{"codes", {'x', 'y'}}, {"styles", {1, 2}}, {"advances", {3, 4}}};
  struct Case {
    const char* what;
    std::u16string before;
    json delta;
    std::u16string after;
    std::string warning;  // "" for none
  } cases[] = {
      {"empty delta", u"abc", json::object(), u"abc", ""},
      {"FULL drops every character and inserts from 0", u"abc",
       {{"type", "FULL"}, {"insertStart", 5}, {"chars", xy}}, u"xy", ""},
      {"partial delete and insert", u"abcd",
       {{"deleteStart", 1}, {"deleteEnd", 3}, {"insertStart", 1}, {"chars", xy}}, u"axyd", ""},
      {"delete range past the end", u"abcd", {{"deleteStart", 2}, {"deleteEnd", 9}}, u"ab",
       "[para] delete range out of bounds, clamped: 2..9 -> 2..4 (length: 4)"},
      {"start after end", u"abcd", {{"deleteStart", 3}, {"deleteEnd", 1}}, u"abcd", ""},
      {"both beyond the end", u"abcd", {{"deleteStart", 7}, {"deleteEnd", 9}}, u"abcd", ""},
      {"non-integer offsets read as 0", u"ab", {{"deleteStart", "1"}, {"deleteEnd", 1.5}, {"chars", xy}}, u"xyab", ""},
      {"fewer styles than codes", u"",
       {{"chars", {{"codes", {'p', 'q', 'r'}}, {"styles", {0, 0}}, {"advances", {1, 1, 1}}}}}, u"pq",
       "[para] inserted arrays differ in length: codes=3 styles=2 advances=3"},
      {"more styles than codes", u"",
       {{"chars", {{"codes", {'p', 'q'}}, {"styles", {0, 0, 0}}, {"advances", {1, 1, 1}}}}}, u"pq", ""},
      {"insertion past the end goes to the end", u"ab", {{"insertStart", 9}, {"chars", xy}}, u"abxy", ""},
      {"codes outside UTF-16 are skipped", u"",
       {{"chars", {{"codes", {'p', 0x1F600, -1, "q"}}, {"styles", {0}}, {"advances", {1}}}}}, u"p",
       "[para] skipped 2 codes outside the UTF-16 range"},
  };
  for (const Case& c : cases) {
    ParaMirror mirror = mirrorOf(c.before);
    std::vector<std::string> warnings;
    ReplyDelta::fromJson(c.delta).applyTo(mirror, [&](std::string_view text) { warnings.emplace_back(text); });
    EXPECT_EQ(textOf(mirror), c.after) << c.what;
    // A case without a warning demands that none came at all; the others compare the first one.
    // The check for empty keeps a missing warning a plain test failure instead of a read outside
    // the vector.
    if (c.warning.empty())
      EXPECT_TRUE(warnings.empty()) << c.what << ": " << (warnings.empty() ? "" : warnings[0]);
    else
      EXPECT_EQ(warnings.empty() ? "" : warnings[0], c.warning) << c.what;
  }
}

// Lines and word boundaries are replaced by each delta, never merged with the old ones, because
// their offsets refer to the text as it was. The first delta shortens the text to "abc", so the
// second is cut to a length of 3.
TEST(ReplyDeltaTest, LinesAndBoundariesTravelWholeAndStayInsideTheText) {
  ParaMirror mirror = mirrorOf(u"abcd");
  mirror.lines.push_back(LineMetrics{0, 4});
  mirror.wordBoundaries = {0, 4};
  std::vector<std::string> warnings;
  // Copies the text, because the view need not stay valid after the callback returns.
  auto warn = [&](std::string_view text) { warnings.emplace_back(text); };

  ReplyDelta::fromJson({{"deleteStart", 3}, {"deleteEnd", 4}}).applyTo(mirror, warn);
  EXPECT_TRUE(mirror.lines.empty());  // a delta without lines leaves none
  EXPECT_TRUE(mirror.wordBoundaries.empty());

  json lines = json::array({{{"start", -2}, {"end", 1}, {"left", "x"}, {"height", 12}, {"leading", 2}},
                            "not a line",
                            {{"start", 1}, {"end", 9}, {"ascent", 8}, {"hardBreak", true}}});
  // The text length itself is a valid boundary, so 0 and 3 stay. The warning counts -4, 4 and the
  // huge number as outside; the string "1" is dropped without being counted. An entry that is not
  // an object is left out of the lines, and a value of the wrong type, such as the left edge "x",
  // reads as 0.
  ReplyDelta::fromJson({{"lines", lines}, {"wordBoundaries", {-4, 0, "1", 3, 4, 999999999999}}}).applyTo(mirror, warn);
  ASSERT_EQ(mirror.lines.size(), 2u);
  EXPECT_EQ(std::pair(mirror.lines[0].start, mirror.lines[0].end), std::pair(0, 1));
  EXPECT_EQ(mirror.lines[0].left, 0);
  EXPECT_EQ(mirror.lines[0].height, 12);
  EXPECT_EQ(std::pair(mirror.lines[1].start, mirror.lines[1].end), std::pair(1, 3));
  EXPECT_EQ(mirror.lines[1].ascent, 8);
  EXPECT_EQ(mirror.wordBoundaries, (std::vector<std::int64_t>{0, 3}));
  EXPECT_EQ(warnings, (std::vector<std::string>{"[para] line out of bounds, clamped: -2..1 -> 0..1 (length: 3)",
                                                "[para] line out of bounds, clamped: 1..9 -> 1..3 (length: 3)",
                                                "[para] skipped 3 word boundaries outside the text (length: 3)"}));
}

class ParaApplyReplyTest : public testing::ParaFixture {};

TEST_F(ParaApplyReplyTest, ALoadTakesRectFlagsAndTheUnitedStyle) {
  int notified = 0;
  // Added before the load, so that the count shows text, rect and flags arriving under a single
  // notification.
  backend->addListener([&] { ++notified; });
  std::int64_t big = service.addStyle({"Times", 20, 4278190335});
  service.addBlock(kBlock, kBlockRect, u"ab", big);
  // The host has received no rect yet, so the one compared below must come from the reply.
  ASSERT_TRUE(host.rectSets == 0);
  auto loaded = backend->init();
  loop.runUntilIdle();
  EXPECT_TRUE(loaded.value());
  EXPECT_TRUE(backend->inited());
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(backend->text(), u"ab");
  EXPECT_EQ(host.rect(), service.rect(kBlock));
  ASSERT_TRUE(backend->unitedStyle());
  EXPECT_EQ(backend->unitedStyle()->fontSize(), 20);
  json sent = engine.receivedNamed("/LoadData").at(0);
  EXPECT_EQ(sent["id"], kBlock);
  EXPECT_EQ(sent["pageId"], 2);
  EXPECT_EQ(sent["_activeType"], "Text");
  EXPECT_EQ(sent["_handler"], "CONTENT");
}

// The united style exists only while all characters share one style. Its load ends after the merge
// that asked for it, so a late answer to the earlier reply must not replace the outcome of the
// later one: in the first case size 20 would return although the text is already mixed.
TEST_F(ParaApplyReplyTest, OverlappingMergesLeaveTheLatestUnitedStyle) {
  const std::int64_t big = service.addStyle({"Times", 20, 4278190335});
  auto replyWithStyles = [&](std::int64_t first, std::int64_t second) {
    json chars = {{"codes", {'a', 'b'}}, {"styles", {first, second}}, {"advances", {6, 6}}};
    // The props object is needed even when it is empty, because a reply without one is skipped
    // whole.
    return json{{"props", json::object()}, {"para", {{"delta", {{"type", "FULL"}, {"chars", chars}}}}}};
  };
  struct Case {
    const char* what;
    json earlier;
    json later;
    std::optional<double> unitedSize;  // none: no united style
  } cases[] = {
      {"one style, then mixed", replyWithStyles(big, big), replyWithStyles(0, big), std::nullopt},
      {"mixed, then one style", replyWithStyles(0, big), replyWithStyles(big, big), 20},
      {"one style, then another", replyWithStyles(big, big), replyWithStyles(0, 0), 12},
  };
  for (const Case& c : cases) {
    load(u"ab");
    // The earlier merge's style is still loading when the later one comes.
    backend->applyReplyDelta(c.earlier);
    backend->applyReplyDelta(c.later);
    loop.runUntilIdle();
    const auto& united = backend->unitedStyle();
    EXPECT_EQ(united ? std::optional(united->fontSize()) : std::nullopt, c.unitedSize) << c.what;
  }
}

// A reply without a props object changes nothing, not even through its paragraph part: the first
// case carries a FULL delta that would otherwise empty the text. With props present the reply
// counts and notifies, but each value of an unknown kind or wrong type leaves the old one in
// place.
TEST_F(ParaApplyReplyTest, RepliesChangeOnlyWhatTheyCarryWellFormed) {
  load(u"abc");
  const ui::Rect rect = host.rect();
  int notified = 0;
  backend->addListener([&] { ++notified; });
  struct Case {
    const char* what;
    json data;
    bool notifies;
  } cases[] = {
      {"no props", {{"para", {{"alignment", "right"}, {"inited", false}, {"delta", {{"type", "FULL"}}}}}}, false},
      {"props not an object", {{"props", 3}, {"para", {{"alignment", "right"}}}}, false},
      {"no data at all", nullptr, false},
      {"props without rect, odd para values",
       {{"props", {{"color", 1}}}, {"para", {{"alignment", "justify"}, {"inited", "false"}, {"beginningStyle", 1.5}}}},
       true},
  };
  for (const Case& c : cases) {
    // The listener stays registered through all cases, so the count starts again for each one.
    notified = 0;
    backend->applyReplyDelta(c.data);
    loop.runUntilIdle();
    EXPECT_EQ(notified, c.notifies ? 1 : 0) << c.what;
    EXPECT_EQ(backend->text(), u"abc") << c.what;
    EXPECT_EQ(backend->alignment(), "left") << c.what;
    EXPECT_TRUE(backend->inited()) << c.what;
    EXPECT_EQ(backend->beginningStyle(), 0) << c.what;
    EXPECT_EQ(host.rect(), rect) << c.what;
  }
  // The warning names the keys it found, never the reply's values.
  EXPECT_TRUE(logged("[para] reply without props, skipped: {para}"));
  // The replies above carried "right" as an alignment; finding it in the log would mean that
  // document values leak into it.
  EXPECT_FALSE(logged("right"));
}

}  // namespace
}  // namespace folivra
