/*
 * Pins the text of intents and the names from which resolveIntentWithType makes one. An intent's
 * text is its class name, followed by its source in parentheses where it has one, and the second
 * test compares that text to see what was made from a name and its JSON parameters. Payloads such
 * as urls and positions do not appear in the text, so they are checked separately after a
 * downcast.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "tests/support/log_capture.h"
#include "window_actions/intent_dispatch.h"

namespace folivra {
namespace {

using nlohmann::json;

TEST(IntentNamesTest, AnIntentIsNamedByItsClassAndShowsItsSource) {
  std::pair<IntentPtr, const char*> cases[] = {
      {std::make_shared<ViewZoom100Intent>(), "ViewZoom100Intent"},
      {std::make_shared<AnnotateHighlightIntent>(), "AnnotateHighlightIntent"},
      {std::make_shared<EditContentRedactIntent>(), "EditContentRedactIntent"},
      {std::make_shared<TabCloseOtherTabsIntent>(nullptr), "TabCloseOtherTabsIntent"},
      {std::make_shared<SearchWithGoogleIntent>("word"), "SearchWithGoogleIntent"},
      {std::make_shared<DocumentOpenIntent>(std::vector<std::string>{"a.pdf"}, "Native"),
       "DocumentOpenIntent ( Native )"},
      {std::make_shared<DocumentChooseFilesIntent>("AppMenu"), "DocumentChooseFilesIntent ( AppMenu )"},
  };
  for (const auto& [intent, text] : cases) EXPECT_EQ(intent->toString(), text);
  EXPECT_EQ(DocumentOpenIntent({}, "x").typeName(), "DocumentOpenIntent");
  // Action maps tell the annotate commands apart although they share a base.
  EXPECT_NE(std::type_index(typeid(AnnotatePenIntent)), std::type_index(typeid(AnnotateLineIntent)));
}

TEST(IntentNamesTest, ResolvesOnlyTheIntentsAHostMayName) {
  testing::LogCapture log;
  // Rows with bad urls expect nothing, be it a plain text, a list with a number in it or no urls
  // at all. A bad position is treated more mildly: DraggingUpdatedIntent is still made from the
  // text far. PrintIntent is a real class, yet it cannot be created by name.
  struct Case {
    const char* name;
    json params;
    const char* expected;  // null: nothing made
  } cases[] = {
      {"DocumentOpenIntent", {{"urls", {"a.pdf", "b.pdf"}}}, "DocumentOpenIntent ( Native )"},
      {"DocumentOpenIntent", {{"urls", "a.pdf"}}, nullptr},
      {"DocumentOpenIntent", {{"urls", {"a.pdf", 3}}}, nullptr},
      {"DocumentOpenIntent", json::object(), nullptr},
      {"PrefsIntent", json::object(), "PrefsIntent"},
      {"AboutIntent", json::object(), "AboutIntent"},
      {"CheckUpdatesIntent", json::object(), "CheckUpdatesIntent"},
      {"TabNextIntent", json::object(), "TabNextIntent"},
      {"TabPrevIntent", json::object(), "TabPrevIntent"},
      {"DraggingEnteredIntent", {{"position", {1, 2}}}, "DraggingEnteredIntent"},
      {"DraggingUpdatedIntent", {{"position", "far"}}, "DraggingUpdatedIntent"},
      {"DraggingExitedIntent", json::object(), "DraggingExitedIntent"},
      {"PerformDragOperationIntent", {{"urls", {"c.pdf"}}}, "PerformDragOperationIntent"},
      {"PrintIntent", json::object(), nullptr},
      {"NoSuchIntent", json::object(), nullptr},
      {"Print", json::object(), nullptr},
  };
  for (const Case& c : cases) {
    IntentPtr intent = resolveIntentWithType(c.name, c.params);
    EXPECT_EQ(intent ? intent->toString() : "null", c.expected ? c.expected : "null") << c.name << " " << c.params;
  }

  // The indexes 0, 9 and 12 here and below are positions in the table above. A row inserted before
  // them shifts the parameters, so the numbers have to move with it.
  auto open = std::dynamic_pointer_cast<const DocumentOpenIntent>(resolveIntentWithType("DocumentOpenIntent", cases[0].params));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->urls, (std::vector<std::string>{"a.pdf", "b.pdf"}));
  auto entered = std::dynamic_pointer_cast<const DraggingEnteredIntent>(resolveIntentWithType("DraggingEnteredIntent", cases[9].params));
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->position, ui::Offset(1, 2));
  auto drop = std::dynamic_pointer_cast<const PerformDragOperationIntent>(resolveIntentWithType("PerformDragOperationIntent", cases[12].params));
  ASSERT_TRUE(drop);
  EXPECT_EQ(drop->urls, std::vector<std::string>{"c.pdf"});

  auto warnings = [&](std::string_view text) {
    return std::count_if(log.lines().begin(), log.lines().end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  // Of the refused names, just Print lacks the Intent ending and is logged. The total of one also
  // shows that PrintIntent, NoSuchIntent and the rows with bad urls leave no such warning.
  EXPECT_EQ(warnings("Failed to resolve intent: \"Print\""), 1);
  EXPECT_EQ(warnings("Failed to resolve intent"), 1) << "names ending in Intent are dropped quietly";
}

}  // namespace
}  // namespace folivra
