/*
 * Checks the page numbers that the tab container gives to the tabs of a real model. Tabs are
 * numbered in the order they are first shown, not in their order in the strip, and the test
 * follows the numbers through several selections and past the container's disposal.
 */
#include "tabs/tab_contents_container.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "prefs.h"
#include "tabs/tab_model.h"
#include "tests/support/fake_workspace.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"

namespace folivra {
namespace {

using nlohmann::json;

// A tab gets its page on its first selection and keeps it: switching back
// and forth never renumbers, and a new tab takes the next index.
TEST(TabContentsContainerTest, GivesEachTabOnePageForItsLife) {
  ui::WidgetTester tester;
  {
    TabModelEnvironment environment;
    environment.workspaces.withURL = [](const std::string& url, const json& state) {
      return std::make_shared<testing::FakeWorkspace>(url, state);
    };
    environment.isWindowClosing = [] { return false; };
    // The middle tab is the selected one, so it takes page 0 although it is second in the strip.
    json saved = json::parse(R"([{"type": "workspace", "url": "a"},
                                 {"type": "workspace", "url": "b", "selected": true},
                                 {"type": "workspace", "url": "c"}])");
    TabModel model({}, saved, std::move(environment));
    TabPtr a = model.tabs()[0];
    TabPtr b = model.tabs()[1];
    TabPtr c = model.tabs()[2];

    tester.pumpWidget(std::make_shared<TabContentsContainer>(model));
    EXPECT_EQ(b->pageIndex, 0);
    EXPECT_FALSE(a->pageIndex) << "a tab never shown has no page";

    model.select(a);
    tester.pump();
    model.select(b);
    tester.pump();
    model.select(c);
    tester.pump();
    // The tabs were first shown in the order b, a, c. Going back to b used up no number, so c has
    // 2 and not 3.
    EXPECT_EQ(a->pageIndex, 1);
    EXPECT_EQ(b->pageIndex, 0);
    EXPECT_EQ(c->pageIndex, 2);

    // Takes the container off the screen before the model it refers to is destroyed.
    tester.pumpWidget(std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}));
    model.select(a);
    EXPECT_EQ(a->pageIndex, 1) << "a disposed container no longer listens";
  }
  Prefs::resetForTesting();
}

}  // namespace
}  // namespace folivra
