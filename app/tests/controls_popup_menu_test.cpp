#include <gtest/gtest.h>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "controls/popup_menu.h"
#include "test_paths.h"
#include "tests/support/app_fixture.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/default_shortcuts.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/shortcuts.h"
#include "window_actions/intent_actions.h"
#include "window_actions/intent_dispatch.h"
#include "window_actions/widget_action_lookup.h"

namespace folivra {
namespace {

using ui::Offset;
using ui::Rect;
using ui::Size;
using ui::WidgetRef;
using Align = MyPopupMenuPositionAlignment;

TEST(PopupMenuRouteLayoutTest, PlacesTheMenuByItsControlOrItsPosition) {
  const Size window{800, 600};
  struct Case {
    const char* what;
    PositionSettings settings;
    Size menu;
    Offset expected;
    ui::TextDirection direction = ui::TextDirection::ltr;
  };
  const Rect control = Rect::fromLTWH(200, 40, 60, 20);
  const Case cases[] = {
      {"below, left edges aligned", {.anchor = control}, {100, 64}, {200, 60}},
      {"bottomRight: right edges aligned", {.anchor = control, .alignment = Align::bottomRight}, {100, 64}, {160, 60}},
      {"bottomRight at the window's left edge",
       {.anchor = Rect::fromLTWH(0, 40, 60, 20), .alignment = Align::bottomRight}, {100, 64}, {4, 60}},
      {"bottomCenter", {.anchor = control, .alignment = Align::bottomCenter}, {100, 64}, {180, 60}},
      {"rightCenter", {.anchor = control, .alignment = Align::rightCenter}, {100, 64}, {260, 18}},
      {"8 px from the right edge", {.anchor = Rect::fromLTWH(750, 40, 40, 20)}, {100, 64}, {692, 60}},
      {"no room below: above the control", {.anchor = Rect::fromLTWH(50, 560, 60, 20)}, {100, 64}, {50, 496}},
      {"bottomCenter above the control too",
       {.anchor = Rect::fromLTWH(50, 560, 60, 20), .alignment = Align::bottomCenter}, {100, 64}, {30, 496}},
      {"room neither below nor above: its bottom 8 px inside",
       {.anchor = Rect::fromLTWH(50, 300, 60, 20)}, {100, 500}, {50, 92}},
      {"just fits below", {.anchor = Rect::fromLTWH(50, 508, 60, 20)}, {100, 64}, {50, 528}},
      {"rightCenter at the top edge", {.anchor = Rect::fromLTWH(200, 0, 60, 20), .alignment = Align::rightCenter},
       {100, 64}, {260, 8}},
      {"position: left under 8", {.position = RelativeRect{4, 50, 696, 486}}, {100, 64}, {8, 50}},
      {"position: nearer the right edge", {.position = RelativeRect{600, 50, 50, 486}}, {100, 64}, {650, 50}},
      {"position: past the bottom edge", {.position = RelativeRect{100, 580, 600, 0}}, {100, 64}, {100, 528}},
      {"position: equal sides, left to right", {.position = RelativeRect{300, 50, 300, 486}}, {100, 64}, {300, 50}},
      {"position: equal sides, right to left", {.position = RelativeRect{300, 50, 300, 486}}, {100, 64}, {400, 50},
       ui::TextDirection::rtl},
  };
  for (const Case& c : cases) {
    PopupMenuRouteLayout layout{.settings = c.settings, .textDirection = c.direction};
    EXPECT_EQ(layout.positionForChild(window, c.menu), c.expected) << c.what;
  }
  EXPECT_EQ(PopupMenuRouteLayout{}.constraintsForChild(ui::BoxConstraints::tight(window)),
            ui::BoxConstraints::loose({784, 584}));
}

TEST(PopupMenuTest, EntriesFadeInOneAfterAnother) {
  struct Case {
    int index, count;
    TransitionInterval expected;
  };
  const Case cases[] = {
      {0, 3, {2 / 9.0, 5 / 9.0}},  // 0.222 to 0.556
      {1, 3, {4 / 9.0, 7 / 9.0}},
      {2, 3, {6 / 9.0, 1}},  // 0.667 to 1
      {0, 1, {0.4, 1}},
      {4, 5, {5 / 6.5, 1}},
  };
  for (const Case& c : cases) {
    TransitionInterval got = PopupMenu::entryInterval(c.index, c.count);
    EXPECT_NEAR(got.begin, c.expected.begin, 1e-12) << c.index << " of " << c.count;
    EXPECT_NEAR(got.end, c.expected.end, 1e-12) << c.index << " of " << c.count;
  }
  EXPECT_NEAR(PopupMenu::widthInterval(3).end, 2 / 9.0, 1e-12);
  EXPECT_NEAR(PopupMenu::heightInterval(3).end, 6 / 9.0, 1e-12);
}

// A control at (200, 40) whose menus open over the page; the window's
// commands run the actions around the navigator.
class PopupMenuWidgetTest : public ::testing::Test {
 protected:
  PopupMenuWidgetTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    WindowParts parts;
    parts.commands = std::make_shared<IntentDispatcher>(std::make_shared<WidgetActionLookup>());
    window = std::make_unique<ApplicationWindow>(messengers.application(), std::move(parts));
    show();
  }
  ~PopupMenuWidgetTest() override {
    tester.pumpWidget(ui::SizedBox::shrink());
    testing::dropWindowForTesting(window);
  }

  // The window's keys (Enter, Space, Escape) stand around the navigator.
  void show(ui::ThemeData theme = MyThemeManager::light()) {
    tester.pumpWidget(ui::Shortcuts(
        {.shortcuts = ui::defaultShortcuts(),
         .child = ui::Actions({
             .actions = {bindAction<CopyIntent>(std::make_shared<SimpleCallbackAction>(
                 [this] { runs.push_back(result.isCompleted() ? "copy after closing" : "copy"); }))},
             .child = ui::Theme({
                 .data = std::move(theme),
                 .child = ui::Navigator({
                     .onGenerateRoute = [this](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
                       return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                           .settings = s,
                           .pageBuilder = [](ui::BuildContext&, ui::Animation<double>&) -> WidgetRef {
                             // The page holds the keyboard's focus, as a screen
                             // of the window does, so that a menu takes it over.
                             return ui::Focus(
                                 {.autofocus = true,
                                  .child = ui::Stack(
                                      {.children = {ui::Positioned({
                                           .left = 200,
                                           .top = 40,
                                           .child = ui::SizedBox(
                                               {.key = ui::ValueKey("control"), .width = 60, .height = 20}),
                                       })}})});
                           },
                       });
                     },
                     .observers = {&routes},
                 }),
             }),
         })}));
  }

  static std::shared_ptr<MyPopupMenuItem> item(std::string label, std::any value, MyPopupMenuItem::Args args = {}) {
    args.key = ui::ValueKey(label);
    args.child = ui::Text(label);
    args.value = std::move(value);
    return std::make_shared<MyPopupMenuItem>(std::move(args));
  }

  void open(MyPopupMenuEntries entries, MyPopupMenuOptions options = {}) {
    result = MyPopupMenu::show<int>(tester.element(ui::find::byKey(ui::ValueKey("control"))), std::move(entries),
                                    "test", options);
    tester.pumpAndSettle();
  }
  PopupMenuRoute& route() {
    auto* navigator = tester.elements(ui::find::byType<ui::Navigator>()).front();
    auto& state = static_cast<ui::NavigatorState&>(static_cast<ui::StatefulElement*>(navigator)->state());
    return dynamic_cast<PopupMenuRoute&>(*state.history().back());
  }
  Rect rectOf(const std::string& text) { return tester.getRect(ui::find::text(text)); }

  struct RouteNames : ui::NavigatorObserver {
    std::vector<std::string> log;
    void didPush(ui::Route& route, ui::Route*) override { log.push_back(route.settings().name); }
    void didPop(ui::Route& route, ui::Route*) override { log.push_back(route.settings().name + "/pop"); }
  } routes;  // outlives the navigator
  ui::MessengerPair messengers;
  std::unique_ptr<ApplicationWindow> window;
  ui::WidgetTester tester{{800, 600}};
  ui::Future<std::optional<int>> result;
  std::vector<std::string> runs;
};

TEST_F(PopupMenuWidgetTest, ClosesWithTheChosenValueAfterRunningItsIntent) {
  open({item("Copy", 1, {.intent = std::make_shared<CopyIntent>()}),
        item("Properties", 2, {.intent = std::make_shared<DocumentShowPropertiesIntent>()}),
        item("Off", 3, {.enabled = false})});
  // Under the control, left edges aligned, inside the frame's inset and
  // border.
  EXPECT_EQ(rectOf("Copy").left, 200 + 4 + 0.5 + 4 + 4);
  EXPECT_GE(rectOf("Copy").top, 60);
  EXPECT_TRUE(tester.any(ui::find::text("Ctrl+C")));
  EXPECT_EQ(tester.count(ui::find::byWidgetPredicate([](const ui::Widget& w) {
              auto* text = dynamic_cast<const ui::Text*>(&w);
              return text && text->data.find('+') != std::string::npos;
            })), 1) << "an intent without keys shows no label";

  tester.tap(ui::find::text("Off"));
  tester.pumpAndSettle();
  EXPECT_FALSE(result.isCompleted()) << "a disabled item ignores clicks";

  tester.tap(ui::find::text("Copy"));
  tester.pumpAndSettle();
  EXPECT_EQ(result.value(), 1);
  EXPECT_EQ(runs, std::vector<std::string>{"copy"});

  // No action for the intent: the dispatcher only logs it, and the menu
  // still closes with the value.
  open({item("Properties", 2, {.intent = std::make_shared<DocumentShowPropertiesIntent>()})});
  tester.tap(ui::find::text("Properties"));
  tester.pumpAndSettle();
  EXPECT_EQ(result.value(), 2);

  open({item("Copy", 1)});
  tester.tapAt({700, 500});
  tester.pumpAndSettle();
  EXPECT_EQ(result.value(), std::nullopt);
  EXPECT_EQ(routes.log, (std::vector<std::string>{"/", "popupmenu/test", "popupmenu/test/pop", "popupmenu/test",
                                                  "popupmenu/test/pop", "popupmenu/test", "popupmenu/test/pop"}));
}

TEST_F(PopupMenuWidgetTest, ACheckColumnOnlyWhenSomeItemHasACheckValue) {
  const double iconSize = MyThemeManager::light().iconTheme.size;
  const double start = 200 + 4 + 0.5 + 4 + 4;  // frame inset and border, item margin, item padding
  open({item("Plain", 1), item("Also plain", 2)});
  EXPECT_EQ(rectOf("Plain").left, start);
  tester.tapAt({700, 500});
  tester.pumpAndSettle();

  open({item("On", 1, {.checked = true}), item("Off", 2, {.checked = false}), item("Plain", 3)});
  EXPECT_EQ(rectOf("On").left, start + iconSize + MyPopupMenuItem::kCheckGap);
  EXPECT_EQ(rectOf("Off").left, start + iconSize + MyPopupMenuItem::kCheckGap);
  EXPECT_EQ(rectOf("Plain").left, start);
  EXPECT_EQ(tester.count(ui::find::byType<SVGIcon>()), 1);
}

TEST_F(PopupMenuWidgetTest, ReportsItsEntriesSizesAndRoundsItsWidthUpToEight) {
  open({item("A", 1), std::make_shared<MyPopupMenuDivider>(), item("A longer label", 2)});
  const auto& sizes = route().itemSizes();
  ASSERT_EQ(sizes.size(), 3u);
  ASSERT_TRUE(sizes[0] && sizes[1] && sizes[2]);
  EXPECT_EQ(sizes[0]->height, MyPopupMenuItem::kHeight);
  EXPECT_EQ(sizes[1]->height, MyPopupMenuDivider::kHeight);
  EXPECT_EQ(sizes[0]->width, sizes[2]->width) << "entries share the list's width";
  EXPECT_EQ(std::fmod(sizes[0]->width, 8), 0);
  EXPECT_GE(sizes[0]->width, rectOf("A longer label").width() + 16);
  EXPECT_LT(sizes[0]->width, rectOf("A longer label").width() + 16 + 8);
}

TEST_F(PopupMenuWidgetTest, AnEnabledItemIsHighlightedWhileHovered) {
  open({item("One", 1), item("Two", 2), item("Off", 3, {.enabled = false})});
  auto& one = tester.state<MyPopupMenuItemState>(ui::find::byKey(ui::ValueKey(std::string("One"))));
  auto& off = tester.state<MyPopupMenuItemState>(ui::find::byKey(ui::ValueKey(std::string("Off"))));
  tester.hover(ui::find::text("One"));
  tester.pump();
  EXPECT_TRUE(one.hovered());
  tester.hover(ui::find::text("Off"));
  tester.pump();
  EXPECT_FALSE(one.hovered());
  EXPECT_FALSE(off.hovered());
}

// One item is highlighted at a time, and it is the one Enter chooses: the
// arrow keys move the highlight over dividers and disabled items, round the
// ends, and the pointer takes it along.
TEST_F(PopupMenuWidgetTest, TheKeysAndThePointerMoveOneHighlight) {
  using Key = ui::LogicalKeyboardKey;
  const auto highlighted = [&] {
    std::vector<std::string> labels;
    for (ui::Element* e : tester.elements(ui::find::byType<MyPopupMenuItem>())) {
      if (dynamic_cast<MyPopupMenuItemState&>(dynamic_cast<ui::StatefulElement&>(*e).state()).highlighted()) {
        labels.push_back(
            dynamic_cast<const ui::Text&>(*dynamic_cast<const MyPopupMenuItem&>(e->widget()).args.child)
                .data);
      }
    }
    return labels;
  };
  using Labels = std::vector<std::string>;
  open({item("One", 1), std::make_shared<MyPopupMenuDivider>(), item("Off", 2, {.enabled = false}),
        item("Two", 3), item("Three", 4)});
  EXPECT_EQ(highlighted(), Labels{});

  struct Step {
    std::function<void()> act;
    const char* what;
    Labels expected;
  };
  const Step steps[] = {
      {[&] { tester.sendKey(Key::arrowDown); }, "Down with nothing highlighted", {"One"}},
      {[&] { tester.sendKey(Key::arrowDown); }, "Down over the divider and the disabled item", {"Two"}},
      {[&] { tester.sendKey(Key::arrowDown); }, "Down", {"Three"}},
      {[&] { tester.sendKey(Key::arrowDown); }, "Down from the last", {"One"}},
      {[&] { tester.sendKey(Key::arrowUp); }, "Up from the first", {"Three"}},
      {[&] { tester.sendKey(Key::home); }, "Home", {"One"}},
      {[&] { tester.sendKey(Key::end); }, "End", {"Three"}},
      {[&] { tester.hover(ui::find::text("Two")); }, "the pointer over another item", {"Two"}},
      {[&] { tester.sendKey(Key::arrowUp); }, "Up from the item under the pointer", {"One"}},
      {[&] { tester.hover(ui::find::text("Three")); }, "the pointer onto another item", {"Three"}},
      {[&] {
         tester.hoverAt({700, 500});
       },
       "the pointer out of the menu",
       {}},
      {[&] { tester.sendKey(Key::arrowUp); }, "Up with nothing highlighted", {"Three"}},
  };
  for (const Step& step : steps) {
    step.act();
    tester.pump();
    EXPECT_EQ(highlighted(), step.expected) << step.what;
  }
  tester.sendKey(Key::arrowUp);
  tester.sendKey(Key::enter);
  tester.pumpAndSettle();
  EXPECT_EQ(result.value(), 3) << "Enter chooses the highlighted item";

  open({item("One", 1), item("Two", 2)});
  tester.hover(ui::find::text("Two"));
  tester.sendKey(Key::space);
  tester.pumpAndSettle();
  EXPECT_EQ(result.value(), 2) << "Space chooses the item under the pointer";

  open({item("One", 1), item("Two", 2)});
  tester.sendKey(Key::arrowDown);
  tester.sendKey(Key::escape);
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isCompleted());
  EXPECT_EQ(result.value(), std::nullopt) << "Escape closes the menu without a value";
}

TEST_F(PopupMenuWidgetTest, RendersInBothThemes) {
  for (auto [theme, file] : {std::pair(MyThemeManager::light(), "popup_menu_light.png"),
                             std::pair(MyThemeManager::dark(), "popup_menu_dark.png")}) {
    show(theme);
    open({item("Single Page", 1, {.checked = true}), item("Two Pages", 2, {.checked = false}),
          std::make_shared<MyPopupMenuDivider>(),
          item("Copy", 3, {.checked = false, .intent = std::make_shared<CopyIntent>()}),
          item("Print", 4, {.checked = false, .intent = std::make_shared<PrintIntent>()}),
          item("Disabled", 5, {.checked = false, .enabled = false})});
    tester.hover(ui::find::text("Copy"));
    tester.pump();
    EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/" + file));
    tester.tapAt({700, 500});
    tester.pumpAndSettle();
    EXPECT_EQ(result.value(), std::nullopt);
  }
}

}  // namespace
}  // namespace folivra
