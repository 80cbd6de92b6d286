/*
 * Mounts the Home tab's container around real HomeTab objects, changes the mode through the tab or
 * by a tap on the mode list, and settles before looking at the result. What it looks at is the
 * entry's accent colour, the traced page path, the lists held by the page states and the keyboard
 * focus. The tab is the one source of the mode: the card, the list and the trace are checked
 * against it. The last test leaves the tab out and lays out two HomeButtons by themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actions/intents.h"
#include "home/home_blocks.h"
#include "home/home_tab.h"
#include "home/home_tab_contents_container.h"
#include "tests/support/home_fixture.h"
#include "ui/material/card.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/text_field.h"

namespace folivra {
namespace {

using nlohmann::json;

// The empty history is given in the constructor, before a test mounts a container, because the
// start page asks the host for it.
class HomeFrameTest : public testing::HomeFixture {
 protected:
  HomeFrameTest() { host.reply("/History.Load", json{{"items", json::array()}}); }

  // The entry of a mode in the list is filled with the accent colour.
  bool highlighted(const std::string& id) const {
    // Entries bear the mode's id as their key. Only a Container with that key is accepted, so the
    // colour read is that of the entry's own box and not of a widget inside it.
    return tester->widget<ui::Container>(ui::Finder("entry " + id, [id](const ui::Element& e) {
                                           auto* box = dynamic_cast<const ui::Container*>(&e.widget());
                                           return box && box->key == ui::Key(ui::ValueKey(id));
                                         }))
               .args.color == MyThemeManager::kAccent;
  }
};

TEST_F(HomeFrameTest, TwoHomeTabsKeepSeparateListsOfTheSamePage) {
  // Both tabs come from the same table entry, mode 1, so a list kept with the mode instead of with
  // the tab would show up in both.
  auto first = std::make_shared<HomeTab>(homeModes()[1]);
  auto second = std::make_shared<HomeTab>(homeModes()[1]);
  show(ui::Column({.children = {ui::Expanded({.child = HomeTabContentsContainer(first)}),
                                ui::Expanded({.child = HomeTabContentsContainer(second)})}}),
       {900, 1400});
  ASSERT_EQ(pageStates().size(), 2u) << "the Combine page of each tab";
  host.reply("/OpenPanel.Open", json{{"items", {"/a.pdf"}}});
  // The future is dropped because settle() runs the work to its end.
  ui::unawaited(pageStates()[0]->addItems());
  settle();
  EXPECT_EQ(urls(*pageStates()[0]), std::vector<std::string>{"/a.pdf"});
  EXPECT_TRUE(pageStates()[1]->items().empty());

  // Another mode and back: the list is still there.
  first->switchModeWithIndex(2);
  settle();
  first->switchModeWithIndex(1);
  settle();
  // The order of pageStates() after the switches is not relied on: it is enough that one of the
  // states still holds the list.
  bool kept = false;
  for (HomeModeState* state : pageStates()) {
    kept = kept || urls(*state) == std::vector<std::string>{"/a.pdf"};
  }
  EXPECT_TRUE(kept);
}

TEST_F(HomeFrameTest, TheCardFollowsTheTabAndTheListSwitchesIt) {
  auto tab = std::make_shared<HomeTab>();
  show(HomeTabContentsContainer(tab));
  EXPECT_TRUE(highlighted("default"));
  EXPECT_EQ(tester->count(ui::find::byType<ui::Divider>()), 1) << "one separator, after the start page";

  tab->switchModeWithIntent(ToolMergeIntent());
  settle();
  EXPECT_TRUE(highlighted("combine"));
  EXPECT_FALSE(highlighted("default"));
  EXPECT_EQ(Tracer::instance().pagePath(), "/home/combine");

  // A marker path that no mode uses. Entering a mode would write over it, so finding it unchanged
  // proves that the tap did not enter the mode again.
  TRACE_PAGE("/elsewhere");
  // By its entry: the tool pages' own buttons bear the same labels.
  tester->tap(ui::find::byKey(ui::ValueKey("combine")));
  settle();
  EXPECT_EQ(tab->activeMode().id, "combine");
  EXPECT_EQ(Tracer::instance().pagePath(), "/elsewhere") << "the highlighted entry does nothing";

  tester->tap(ui::find::byKey(ui::ValueKey("split")));
  settle();
  EXPECT_EQ(tab->props(), json({{"mode", "split"}}));
  EXPECT_TRUE(highlighted("split"));
  EXPECT_EQ(Tracer::instance().pagePath(), "/home/split");
}

TEST_F(HomeFrameTest, APageNoLongerShownNeitherKeepsNorTakesTheFocus) {
  // Index 2 is the Split page, here for its text field, which is told apart by the \"1-5\" in its
  // hint.
  auto tab = std::make_shared<HomeTab>(homeModes()[2]);
  show(HomeTabContentsContainer(tab));
  tester->tap(ui::find::byWidgetPredicate(
      [](const ui::Widget& w) {
        auto* field = dynamic_cast<const ui::TextField*>(&w);
        return field && field->args.hintText.find("1-5") != std::string::npos;
      },
      "the ranges field"));
  settle();
  ui::FocusManager& focus = tester->binding().focusManager();
  // The node is kept and asked again after the switch, which relies on the hidden page staying
  // mounted together with its field.
  ui::FocusNode* ranges = focus.primaryFocus();
  ASSERT_TRUE(ranges && ranges->hasPrimaryFocus()) << "the Split page's ranges field takes the keys";

  // On another page, keys typed must not land in the hidden field, nor may
  // moving the focus along reach it.
  tab->switchModeWithIndex(4);
  settle();
  EXPECT_FALSE(ranges->hasFocus());
  ASSERT_TRUE(focus.primaryFocus());
  // The check comes before each move, so step 0 covers the place where the switch itself left the
  // focus.
  for (int step = 0; step < 12; ++step) {
    ASSERT_NE(focus.primaryFocus(), ranges) << "after " << step << " steps";
    focus.primaryFocus()->nextFocus();
    settle();
  }
}

TEST_F(HomeFrameTest, AHiddenHomeButtonTakesNoSpaceAndADisabledOneShows) {
  // Both buttons count into the same number, which has to stay 0.
  int presses = 0;
  show(ui::Center({.child = ui::Row({
                       .mainAxisSize = ui::MainAxisSize::min,
                       .children = {HomeButton({.key = ui::ValueKey("hidden"), .label = "Hidden", .visible = false,
                                                .onPressed = [&] { ++presses; }}),
                                    HomeButton({.key = ui::ValueKey("off"), .label = "Off", .width = 76,
                                                .enabled = false, .onPressed = [&] { ++presses; }})},
                   })}));
  EXPECT_EQ(tester->getSize(ui::Finder("hidden", [](const ui::Element& e) {
              return e.widget().key == ui::Key(ui::ValueKey("hidden"));
            })),
            ui::Size(0, 0));
  EXPECT_FALSE(tester->any(ui::find::text("Hidden")));
  // The width given is 76 and the button is 36 high. Each grows by 16 for the margins, which makes
  // 92 by 52.
  EXPECT_EQ(tester->getSize(ui::Finder("off", [](const ui::Element& e) {
              return e.widget().key == ui::Key(ui::ValueKey("off"));
            })),
            ui::Size(76 + 16, 36 + 16))
      << "the disabled one shows, with its margins";
  tester->tap(ui::find::text("Off"));
  settle();
  EXPECT_EQ(presses, 0);
}

}  // namespace
}  // namespace folivra
