/*
 * Opens the save prompt in a widget tester, answers it by button, key or outside click, and checks
 * the disposition its future gives. The fixture mounts a stage that supplies the build context
 * each test opens the prompt from. Frames are pumped after opening, so the prompt can be found,
 * and again after the input, before the answer is read.
 */
#include <gtest/gtest.h>

#include "base/src/svg_icon.h"
#include "test_paths.h"
#include "tests/support/dialog_stage.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/default_shortcuts.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/shortcuts.h"
#include "workspace/save_prompt.h"

namespace folivra {
namespace {

// Logs pushes only, so a route's name stays in the log after it is popped.
struct RouteNames : ui::NavigatorObserver {
  std::vector<std::string> log;
  void didPush(ui::Route& route, ui::Route*) override { log.push_back(route.settings().name); }
};

class SavePromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    // Under the window's keys (Enter, Escape, Tab).
    tester.pumpWidget(
        testing::dialogStage({.theme = MyThemeManager::light(), .home = &home, .observers = {&routes}}));
  }

  RouteNames routes;  // outlives the navigator
  ui::WidgetTester tester{{900, 600}};
  // Set through its address while SetUp pumps the stage; the tests dereference it without a check.
  ui::BuildContext* home = nullptr;
};

// Save, the highlighted choice, is the default: Enter takes it.
TEST_F(SavePromptTest, EachButtonGivesItsDispositionAndAClickOutsideCancels) {
  using D = TabCloseDisposition;
  using Key = ui::LogicalKeyboardKey;
  struct Case {
    std::string what;  // a button's label, "outside" or a key's name
    D expected;
  };
  // All cases share one tester and navigator, so each prompt must be gone before the next opens.
  for (const Case& c : std::vector<Case>{{"DON'T SAVE", D::discardChanges},
                                         {"CANCEL", D::cancel},
                                         {"SAVE", D::save},
                                         {"outside", D::cancel},
                                         {"Enter", D::save},
                                         {"Escape", D::cancel}}) {
    ui::Future<D> answer = showSavePrompt(*home, "report.pdf");
    tester.pumpAndSettle();
    EXPECT_TRUE(tester.any(ui::find::text("Do you want to save the changes made to the document \"report.pdf\"?")));
    EXPECT_TRUE(tester.any(ui::find::text("Your changes will be lost if you don't save them.")));
    if (c.what == "outside") {
      // Near the top-left corner of the 900 by 600 surface, clear of the dialog.
      tester.tapAt({5, 5});
    } else if (c.what == "Enter") {
      tester.sendKey(Key::enter);
    } else if (c.what == "Escape") {
      tester.sendKey(Key::escape);
    } else {
      tester.tap(ui::find::text(c.what));
    }
    tester.pumpAndSettle();
    // Stops here if the prompt is still open, before reading a value that isn't there.
    ASSERT_TRUE(answer.isCompleted()) << c.what;
    EXPECT_EQ(answer.value(), c.expected) << c.what;
  }
  EXPECT_EQ(routes.log.back(), "dialog/save_prompt_tab_closing");
}

// Two presses before a frame: the second must not pop the page under the prompt.
TEST_F(SavePromptTest, ASecondPressLeavesThePageUnderThePrompt) {
  // This future completes when the page is popped, which makes it the probe for a pop too many.
  auto page = ui::Navigator::of(*home)->pushNamed<int>("/page");
  tester.pumpAndSettle();
  ui::Future<TabCloseDisposition> answer = showSavePrompt(*home, "report.pdf");
  tester.pumpAndSettle();
  tester.tap(ui::find::text("SAVE"));
  // With no pump since the first tap, the prompt's button is still in the tree to be hit.
  tester.tap(ui::find::text("SAVE"));
  tester.pumpAndSettle();
  EXPECT_EQ(answer.value(), TabCloseDisposition::save);
  EXPECT_FALSE(page.isCompleted()) << "the page under the prompt was popped";
}

}  // namespace
}  // namespace folivra
