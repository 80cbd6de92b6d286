/*
 * Follows a paragraph edit through two conversions: a text editing delta from the input method
 * becomes a local delta, and a local delta becomes the JSON edit command for the engine. Tables of
 * cases pin which fields each command carries and which it leaves out, since a missing field has a
 * meaning of its own. The remaining checks cover the text forms of the deltas, where the loggable
 * form and the report of an unknown delta must not contain the user's text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pdf/src/para/para_backend.h"
#include "pdf/src/para/para_local_delta.h"
#include "tests/support/log_capture.h"

namespace folivra {
namespace {

using nlohmann::json;
using Type = ParaLocalDeltaTextType;

// Puts a collapsed selection at the start of the range and leaves the composing range empty, so a
// case in the command table only names the values that its expected command depends on.
ParaLocalDeltaText textDelta(Type type, int start, int end, std::u16string text = u"",
                             ParaLocalDeltaText::StylePtr caretStyle = nullptr) {
  return ParaLocalDeltaText(type, start, end, std::move(text), ui::TextSelection::collapsed(start),
                            ui::TextRange::empty(), TextEditingDeltaSource::action, std::move(caretStyle));
}

// An insertion becomes the empty range at its offset, here 2 to 2, and an update without text
// becomes a selection with the range 0 to 0. The caret at 4 and the composing range 2 to 4 must
// come through unchanged in every case, even where the resulting text is shorter, as after the
// deletion that leaves one unit.
TEST(ParaLocalDeltaTest, TextEditingDeltasBecomeLocalDeltas) {
  const ui::TextSelection caret = ui::TextSelection::collapsed(4);
  const ui::TextRange composing{2, 4};
  struct Case {
    const char* what;
    ui::TextEditingDelta delta;
    Type type;
    int start;
    int end;
    std::u16string text;
  } cases[] = {
      {"insertion", ui::TextEditingDeltaInsertion{u"abc", u"xy", 2, caret, composing}, Type::insert, 2, 2, u"xy"},
      {"deletion", ui::TextEditingDeltaDeletion{u"abc", {1, 3}, caret, composing}, Type::remove, 1, 3, u""},
      {"replacement", ui::TextEditingDeltaReplacement{u"abc", u"Z", {0, 2}, caret, composing}, Type::replace, 0, 2,
       u"Z"},
      {"non-text update", ui::TextEditingDeltaNonTextUpdate{u"abc", caret, composing}, Type::select, 0, 0, u""},
  };
  for (const Case& c : cases) {
    auto local = ParaLocalDeltaText::fromTextEditingDelta(c.delta, TextEditingDeltaSource::ime);
    EXPECT_EQ(local.type, c.type) << c.what;
    EXPECT_EQ(local.start, c.start) << c.what;
    EXPECT_EQ(local.end, c.end) << c.what;
    EXPECT_EQ(local.text, c.text) << c.what;
    EXPECT_EQ(local.selection, caret) << c.what;
    EXPECT_EQ(local.composing, composing) << c.what;
    EXPECT_EQ(local.source, TextEditingDeltaSource::ime) << c.what;
    EXPECT_EQ(local.isTextEditingDeltaNonTextUpdate(), c.type == Type::select) << c.what;
  }
}

// The full form writes out the inserted text, while the describing form gives only its length in
// UTF-16 units, two for this text, so that it can go into a log. The double dash in the style's
// form is the separator followed by the end -1.
TEST(ParaLocalDeltaTest, TextFormsAndTheirLoggableForms) {
  ParaLocalDeltaText insert(Type::insert, 3, 3, u"h\u00e9", {5, 5}, {}, TextEditingDeltaSource::action);
  EXPECT_EQ(insert.toString(), "TEXT: insert/action/3-3/h\u00e9 SEL:5-5");
  EXPECT_EQ(insert.describe(), "TEXT: insert/action/3-3/<2 units> SEL:5-5");
  EXPECT_EQ(ParaLocalDeltaStyle(0, -1, nullptr, 14.5, ui::Color(4278190335u)).toString(),
            "STYLE: 0--1/null/14.5/4278190335");
  EXPECT_EQ(ParaLocalDeltaAlignment("center").toString(), "ALIGN: center");
}

// Text travels as UTF-16 units, so the emoji after "a" becomes the two codes 0xD83D and 0xDE00. A
// replacement with the end -1 leaves the end out, whereas a style update sends -1 as it is. A
// caret style without a font sends an empty font name, but a style update without a font sends no
// font name at all.
TEST(ParaEditCommandTest, EachLocalDeltaHasItsCommand) {
  auto caretStyle = std::make_shared<const PDFTextStyle>(nullptr, 18, ui::Color(4294901760u), true);
  struct Case {
    const char* what;
    std::shared_ptr<const ParaLocalDelta> delta;
    json command;  // null: nothing is sent
  } cases[] = {
      {"selection", std::make_shared<ParaLocalDeltaText>(textDelta(Type::select, 0, 0)), nullptr},
      {"deletion", std::make_shared<ParaLocalDeltaText>(textDelta(Type::remove, 3, 5)),
       {{"name", "DELETE"}, {"start", 3}, {"end", 5}}},
      {"insertion", std::make_shared<ParaLocalDeltaText>(textDelta(Type::insert, 2, 2, u"a\U0001F600")),
       {{"name", "INSERT"}, {"start", 2}, {"codes", {97, 0xD83D, 0xDE00}}}},
      {"insertion with a caret style", std::make_shared<ParaLocalDeltaText>(textDelta(Type::insert, 0, 0, u"b", caretStyle)),
       {{"name", "INSERT"}, {"start", 0}, {"codes", {98}}, {"fontName", ""}, {"fontSize", 18}, {"fillColor", 4294901760u}}},
      {"replacement", std::make_shared<ParaLocalDeltaText>(textDelta(Type::replace, 1, 4, u"c")),
       {{"name", "REPLACE"}, {"start", 1}, {"codes", {99}}, {"end", 4}}},
      // An absent end reads as the end of the text: [0, 0) must say so.
      {"replacement of [0, 0)", std::make_shared<ParaLocalDeltaText>(textDelta(Type::replace, 0, 0, u"c")),
       {{"name", "REPLACE"}, {"start", 0}, {"codes", {99}}, {"end", 0}}},
      {"replacement to the end", std::make_shared<ParaLocalDeltaText>(textDelta(Type::replace, 2, -1, u"c")),
       {{"name", "REPLACE"}, {"start", 2}, {"codes", {99}}}},
      {"alignment", std::make_shared<ParaLocalDeltaAlignment>("right"), {{"name", "UPDATE"}, {"alignment", "right"}}},
      {"style of the whole paragraph", std::make_shared<ParaLocalDeltaStyle>(0, -1, nullptr, 9.5),
       {{"name", "UPDATE"}, {"start", 0}, {"end", -1}, {"fontSize", 9.5}}},
      {"colour of a range", std::make_shared<ParaLocalDeltaStyle>(2, 6, nullptr, std::nullopt, ui::Color(4278190080u)),
       {{"name", "UPDATE"}, {"start", 2}, {"end", 6}, {"fillColor", 4278190080u}}},
  };
  for (const Case& c : cases) {
    std::optional<json> command = paraEditCommand(*c.delta);
    // A delta that needs no command gives an empty optional, which is turned into JSON null here
    // to match the null in the table.
    EXPECT_EQ(command.value_or(json()), c.command) << c.what;
  }
}

// A delta type that the conversion doesn't know gives no command and exactly one report. Its text
// form stands for what a user typed, so the report must not quote it.
TEST(ParaEditCommandTest, AnUnknownDeltaIsReportedWithoutItsContent) {
  struct Other : ParaLocalDelta {
    std::string toString() const override { return "secret text"; }
  };
  testing::LogCapture log;
  EXPECT_FALSE(paraEditCommand(Other()).has_value());
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_NE(log.reports()[0].text.find("Unexpected delta: "), std::string::npos);
  EXPECT_EQ(log.reports()[0].text.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace folivra
