/*
 * Checks the dialog frame and the alert built on it: size, veil, route name, ways of closing and
 * the value handed to the caller. A test first calls show(), which builds a navigator and fills
 * the home context that dialogs are opened from. Opening a dialog returns a future, which
 * completes with the popped value, or with an empty one when a click outside dismisses the dialog.
 * The route observer records the names that are pushed and popped along the way.
 */
#include <gtest/gtest.h>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "test_paths.h"
#include "tests/support/dialog_stage.h"
#include "tests/support/route_names.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/modal_barrier.h"
#include "ui/widgets/routes.h"

namespace folivra {
namespace {

using ui::WidgetRef;

using testing::RouteNames;

// Contents whose class name holds "Dialog" twice; filled by a keyed box.
class DialogInDialog : public ui::StatelessWidget {
 public:
  explicit DialogInDialog(ui::Key key) : StatelessWidget(std::move(key)) {}
  // Expands to whatever the frame offers, so the size measured by key is the room the dialog gives
  // its contents.
  WidgetRef build(ui::BuildContext&) const override { return ui::SizedBox::expand(); }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data"); }

  void show(ui::ThemeData theme = MyThemeManager::light()) {
    tester.pumpWidget(testing::dialogStage(
        {.theme = std::move(theme), .home = &home, .observers = {&routes}, .windowKeys = false}));
  }
  // Settles first, so that the size is read after the dialog has been built and its opening has
  // come to rest.
  ui::Size shownSize(const ui::Key& key) {
    tester.pumpAndSettle();
    return tester.getSize(ui::find::byKey(key));
  }
  std::optional<ui::Color> veil() {
    return tester.widget<ui::ModalBarrier>(ui::find::byType<ui::ModalBarrier>()).args.color;
  }

  // Members are destroyed in reverse order, so standing before the tester keeps the observer alive
  // while the tree is taken down.
  RouteNames routes;  // outlives the navigator
  ui::WidgetTester tester{{900, 600}};
  ui::BuildContext* home = nullptr;
};

TEST_F(DialogTest, FramesContentsAtTheirSizeUnderTheirRouteName) {
  show();
  ui::ValueKey<int> key(1);
  auto plain = showMyDialog<int>(DialogInDialog(key), *home);
  EXPECT_EQ(shownSize(key), (ui::Size{580, 380}));
  EXPECT_EQ(veil(), ui::Color(0x8A000000));
  // The pop starts from a context inside the dialog, and its 7 becomes the value of the future
  // that showMyDialog returned.
  ui::Navigator::pop(*tester.elements(ui::find::byKey(key)).front(), 7);
  tester.pumpAndSettle();
  EXPECT_EQ(plain.value(), 7);

  // Giving a width changes the width alone; the height stays at 380.
  auto narrow = showMyDialog<int>(DialogInDialog(key), *home, {.debugLabel = "GoTo", .width = 480});
  EXPECT_EQ(shownSize(key), (ui::Size{480, 380}));
  tester.tapAt({5, 5});  // outside the frame
  tester.pumpAndSettle();
  EXPECT_EQ(narrow.value(), std::nullopt);
  // Without a debugLabel the name comes from the contents' class: DialogInDialog without both
  // "Dialog" parts leaves "in", in lower case. The given label GoTo is used as written.
  EXPECT_EQ(routes.log, (std::vector<std::string>{"/", "dialog/in", "dialog/in/pop", "dialog/GoTo",
                                                  "dialog/GoTo/pop"}));
}

TEST_F(DialogTest, AnUndismissibleDialogClosesOnlyFromInside) {
  show();
  ui::ValueKey<int> key(2);
  // The same click at (5, 5) that dismissed the dialog in the test above must leave this one open
  // and its future pending.
  auto result = showMyDialog<int>(DialogInDialog(key), *home, {.barrierDismissible = false});
  tester.pumpAndSettle();
  tester.tapAt({5, 5});
  tester.pumpAndSettle();
  EXPECT_FALSE(result.isCompleted());
  ui::Navigator::pop(*tester.elements(ui::find::byKey(key)).front(), 3);
  tester.pumpAndSettle();
  EXPECT_EQ(result.value(), 3);
}

TEST_F(DialogTest, AlertClosesWithItsButtonsValueOrEmptyWhenDismissed) {
  show();
  // An alert without buttons can still be left by a click outside, and then yields no value.
  auto bare = showAlertDialog<std::string>(*home, "bare", "Title", "Message", {});
  tester.pumpAndSettle();
  EXPECT_TRUE(tester.any(ui::find::text("Title")));
  EXPECT_TRUE(tester.any(ui::find::text("Message")));
  EXPECT_TRUE(tester.any(ui::find::byType<SVGIcon>()));
  tester.tapAt({5, 5});
  tester.pumpAndSettle();
  EXPECT_EQ(bare.value(), std::nullopt);

  // Filled in when a button is built, because a context inside the alert exists only from then on.
  // Both buttons write to it, and either context will do, as both lie in the same dialog.
  ui::BuildContext* alert = nullptr;
  auto button = [&](std::string label, bool active) -> WidgetRef {
    // The label is captured by value since the closure outlives this call; alert is captured by
    // reference since it is set later.
    return ui::Builder({.builder = [&alert, label, active](ui::BuildContext& c) -> WidgetRef {
      alert = &c;
      return MyButton({.onPressed = [&alert, label] { ui::Navigator::pop(*alert, label); },
                       .active = active, .label = label});
    }});
  };
  auto saved = showAlertDialog<std::string>(*home, "save", "Save changes?", "Your changes will be lost.",
                                            {button("Don't Save", false), ui::Spacer(), button("Save", true)});
  tester.pumpAndSettle();
  EXPECT_EQ(tester.getSize(ui::find::byType<AlertDialog>()), (ui::Size{560, 320}));
  // Spaced apart: the first button at the left, the last at the right.
  EXPECT_LT(tester.getRect(ui::find::text("Don't Save")).right + 100, tester.getRect(ui::find::text("Save")).left);
  tester.tap(ui::find::text("Save"));
  tester.pumpAndSettle();
  EXPECT_EQ(saved.value(), "Save");
  EXPECT_EQ(routes.log.back(), "dialog/save/pop");
}

TEST_F(DialogTest, RendersInBothThemes) {
  // The two themes run through one tester, and a pass ends with its alert dismissed, so the next
  // one starts from the bare page.
  for (auto [theme, file] : {std::pair(MyThemeManager::light(), "dialog_light.png"),
                             std::pair(MyThemeManager::dark(), "dialog_dark.png")}) {
    show(theme);
    // The row shows the three looks side by side: plain, active, and disabled for want of a
    // callback.
    auto done = showAlertDialog<int>(*home, "save", "Save changes to the document?", "Your changes will be lost.",
                                     {MyButton({.onPressed = [] {}, .label = "Don't Save"}), ui::Spacer(),
                                      MyButton({.onPressed = [] {}, .label = "Cancel"}),
                                      MyButton({.onPressed = [] {}, .active = true, .label = "Save"}),
                                      MyButton({.label = "Off"})});
    tester.pumpAndSettle();
    EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/" + file));
    tester.tapAt({5, 5});
    tester.pumpAndSettle();
  }
}

}  // namespace
}  // namespace folivra
