/*
 * Checks HomeTab and the mode table without any widgets: which intent leads to which mode, what is
 * saved and restored, when listeners are told, and how a tab closes. A mode is saved as its id
 * under \"mode\", and input that names no known mode ends at the start page.
 */
#include "home/home_tab.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;

TEST(HomeTabTest, TheModeTableIsFixed) {
  std::vector<std::string> ids;
  for (const HomeMode& mode : homeModes()) ids.push_back(mode.id + ":" + std::to_string(mode.index()));
  // Id and index are checked together because tabs are saved by id but switched by index.
  EXPECT_EQ(ids, (std::vector<std::string>{"default:0", "combine:1", "split:2", "compress:3", "password:4"}));
  EXPECT_EQ(getHomeModeByIntentType(typeid(ToolBatchChangePasswordIntent))->id, "password");
  EXPECT_EQ(getHomeModeByIntentType(typeid(ToolBatchSignIntent)), nullptr);
  EXPECT_EQ(homeModes()[3].toString(), "Home/compress");
}

TEST(HomeTabTest, RestoresItsModeAndFallsBackToTheStartPage) {
  std::pair<json, const char*> cases[] = {
      {{{"mode", "compress"}}, "compress"}, {{{"mode", "nothing"}}, "default"},
      {{{"mode", 3}}, "default"},           {json::object(), "default"},
      {json::array(), "default"},
  };
  // An unknown id, a number in place of a string, a missing key and a value that is no object must
  // all fall back without throwing.
  for (const auto& [props, id] : cases) EXPECT_EQ(HomeTab::fromJSON(props)->activeMode().id, id) << props;
}

TEST(HomeTabTest, SwitchesModeByCommandAndSavesIt) {
  HomeTab tab;
  int notices = 0;
  (void)tab.addListener([&] { ++notices; });
  tab.switchModeWithIntent(ToolSplitIntent());
  EXPECT_EQ(tab.props(), json({{"mode", "split"}}));
  // No mode belongs to this intent, so the tab stays on Split and tells nobody: the count below is
  // still 1.
  tab.switchModeWithIntent(ToolBatchSignIntent());
  EXPECT_EQ(tab.activeMode().id, "split");
  EXPECT_EQ(notices, 1);
  tab.switchModeWithIndex(1);
  EXPECT_EQ(tab.title(), "Combine");
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(HomeTab::withIntent(ToolBatchConvertIntent())->activeMode().id, "default");
}

TEST(HomeTabTest, ClosesWithoutAskingAndReportsItsDisposalLater) {
  ui::VirtualEventLoop loop;
  auto tab = std::make_shared<HomeTab>();
  // The answer is there before the loop has run, so closing a Home tab waits for nothing.
  ui::Future<TabCloseDisposition> answer = tab->shouldClose();
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_EQ(answer.value(), TabCloseDisposition::save);
  ui::Future<bool> accepted = tab->willClose(TabCloseDisposition::save);
  EXPECT_TRUE(accepted.isCompleted() && accepted.value());
  EXPECT_EQ(tab->toString(), "[home][Home] P#null closed Home/default");
  // Runs what the closing left on the loop while that loop still exists.
  loop.runUntilIdle();
}

}  // namespace
}  // namespace folivra
