#include <gtest/gtest.h>

#include "controls/popup.h"
#include "base/src/svg_icon.h"
#include "tests/support/route_names.h"
#include "theme.h"
#include "ui/gestures/binding.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "test_paths.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using ui::Offset;
using ui::Rect;
using ui::Size;
using ui::WidgetRef;

TEST(UIPopupRouteLayoutTest, PlacesTheCardUnderItsAnchorInsideTheWindow) {
  const Size window{800, 600};
  struct Case {
    const char* what;
    Rect anchor;
    Size popup;
    Offset expected;
  };
  const Case cases[] = {
      {"centred one pixel under the anchor", Rect::fromLTWH(100, 50, 20, 10), {60, 30}, {80, 61}},
      {"at the window's left edge", Rect::fromLTWH(0, 50, 20, 10), {60, 30}, {4, 61}},
      {"8 px from the right edge", Rect::fromLTWH(780, 50, 20, 10), {60, 30}, {732, 61}},
      {"wider than the window: sticks out on the left", Rect::fromLTWH(100, 50, 20, 10), {900, 30}, {-108, 61}},
      {"no room below: one pixel above the anchor", Rect::fromLTWH(100, 580, 20, 10), {60, 30}, {80, 549}},
      {"just fits below", Rect::fromLTWH(100, 559, 20, 10), {60, 30}, {80, 570}},
  };
  for (const Case& c : cases) {
    UIPopupRouteLayout layout{.anchor = c.anchor};
    EXPECT_EQ(layout.positionForChild(window, c.popup), c.expected) << c.what;
    EXPECT_EQ(layout.constraintsForChild(ui::BoxConstraints::tight(window)), ui::BoxConstraints::loose(window));
  }
}

using testing::RouteNames;

// A bar of three buttons at the top left; the first opens the popup.
class PopupTest : public ::testing::Test {
 protected:
  static constexpr Rect kBar = Rect::fromLTWH(0, 0, 120, 30);

  void SetUp() override {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    MyPopup::capturedPointerEvents().clear();
    show();
  }

  void show(ui::ThemeData theme = MyThemeManager::light()) {
    auto button = [this](int index) -> WidgetRef {
      return ui::GestureDetector({
          .onTap = [this, index] { presses.push_back(index); },
          .behavior = ui::HitTestBehavior::opaque,
          .child = ui::SizedBox({.key = ui::ValueKey(index), .width = 40, .height = 30}),
      });
    };
    tester.pumpWidget(ui::Theme({
        .data = std::move(theme),
        .child = ui::Navigator({
            .onGenerateRoute = [=](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [=](ui::BuildContext&, ui::Animation<double>&) -> WidgetRef {
                    return ui::Align({.alignment = ui::Alignment::topLeft(),
                                      .child = ui::Row({.mainAxisSize = ui::MainAxisSize::min,
                                                        .children = {button(0), button(1), button(2)}})});
                  },
              });
            },
            .observers = {&routes},
        }),
    }));
  }

  ui::Future<void> open(std::optional<Rect> capture) {
    auto done = MyPopup::popup(
        [](ui::BuildContext&) -> WidgetRef {
          return ui::SizedBox({.key = ui::ValueKey("contents"), .width = 61, .height = 20});
        },
        tester.element(ui::find::byKey(ui::ValueKey(0))), "shapes", capture);
    tester.pumpAndSettle();
    return done;
  }
  bool isOpen() const { return tester.any(ui::find::byKey(ui::ValueKey("contents"))); }

  RouteNames routes;  // outlives the navigator
  ui::WidgetTester tester{{800, 600}};
  std::vector<int> presses;
};

TEST_F(PopupTest, OpensUnderItsAnchorWithContentsRoundedToEightAndClosesOutside) {
  auto done = open(std::nullopt);
  // 61 wide rounds up to 64, centred under the 40 px button: (40 - 64) / 2 is
  // left of the window, so it starts at 4.
  EXPECT_EQ(tester.getRect(ui::find::byKey(ui::ValueKey("contents"))), Rect::fromLTWH(4, 31, 64, 20));
  // Built under the overlay theme, text included.
  ui::Element& contents = tester.element(ui::find::byKey(ui::ValueKey("contents")));
  EXPECT_EQ(ui::Theme::of(contents).brightness, ui::Brightness::dark);
  EXPECT_EQ(ui::DefaultTextStyle::of(contents).args.style.color, ThemeEx::dark.textColor);

  tester.tapAt({400, 400});
  tester.pumpAndSettle();
  EXPECT_TRUE(done.isCompleted());
  EXPECT_FALSE(isOpen());
  EXPECT_EQ(routes.log, (std::vector<std::string>{"/", "popup/shapes", "popup/shapes/pop"}));
}

TEST_F(PopupTest, TheCardFadesAndGrowsOverItsTransition) {
  auto done = MyPopup::popup([](ui::BuildContext&) -> WidgetRef { return ui::SizedBox({.width = 80, .height = 40}); },
                             tester.element(ui::find::byKey(ui::ValueKey(1))), "grow");
  tester.pump();
  // A fifth of the way: the card 0.6 opaque and half grown, the contents
  // not yet fading in.
  tester.pump(kFloatingRouteTransitionDuration / 5);
  const auto& card = tester.widget<ui::PhysicalModel>(ui::find::byType<ui::PhysicalModel>());
  EXPECT_EQ(card.style.elevation, 8);
  auto align = tester.widget<ui::Align>(ui::find::byWidgetPredicate([](const ui::Widget& w) {
    auto* a = dynamic_cast<const ui::Align*>(&w);
    return a && a->widthFactor;
  }));
  EXPECT_NEAR(*align.widthFactor, 0.5, 1e-9);
  EXPECT_NEAR(*align.heightFactor, 0.5, 1e-9);
  std::vector<double> opacities;
  for (ui::Element* e : tester.elements(ui::find::byType<ui::Opacity>())) {
    opacities.push_back(static_cast<const ui::Opacity&>(e->widget()).opacity);
  }
  ASSERT_EQ(opacities.size(), 2u);
  EXPECT_NEAR(opacities[0], 0.6, 1e-9);
  EXPECT_NEAR(opacities[1], 0, 1e-9);
  tester.pumpAndSettle();
  EXPECT_EQ(tester.getSize(ui::find::byType<ui::PhysicalModel>()), (Size{80, 40}));
  tester.tapAt({400, 400});
  tester.pumpAndSettle();
  EXPECT_TRUE(done.isCompleted());
}

TEST_F(PopupTest, AClickOnAnotherButtonOfTheRegionClosesThePopupAndPressesItLater) {
  auto done = open(kBar);
  tester.tap(ui::find::byKey(ui::ValueKey(2)));
  tester.pump();
  EXPECT_TRUE(done.isCompleted());
  EXPECT_TRUE(presses.empty()) << "the barrier took the click";
  EXPECT_TRUE(MyPopup::capturedPointerEvents().empty());
  tester.pump(MyPopup::kReplayDelay - 1ms);
  EXPECT_TRUE(presses.empty());
  tester.pump(1ms);
  EXPECT_EQ(presses, std::vector<int>{2});
  tester.pumpAndSettle();
  EXPECT_FALSE(isOpen());

  // Elsewhere: only closes.
  done = open(kBar);
  tester.tapAt({400, 400});
  tester.pumpAndSettle();
  tester.pump(1s);
  EXPECT_TRUE(done.isCompleted());
  EXPECT_EQ(presses, std::vector<int>{2});
}

// Two capturing popups opened in one frame: a click on another button of the
// bar closes both and presses the button once.
TEST_F(PopupTest, OneClickClosesEveryCapturingPopupAndPressesOnce) {
  auto contents = [](ui::BuildContext&) -> WidgetRef { return ui::SizedBox({.width = 40, .height = 20}); };
  auto lower = MyPopup::popup(contents, tester.element(ui::find::byKey(ui::ValueKey(0))), "lower", kBar);
  auto upper = MyPopup::popup(contents, tester.element(ui::find::byKey(ui::ValueKey(1))), "upper", kBar);
  tester.pumpAndSettle();
  tester.tap(ui::find::byKey(ui::ValueKey(2)));
  tester.pump();
  EXPECT_TRUE(upper.isCompleted());
  EXPECT_TRUE(lower.isCompleted());
  tester.pump(MyPopup::kReplayDelay);
  tester.pumpAndSettle();
  tester.pump(1s);
  EXPECT_EQ(presses, std::vector<int>{2});
  EXPECT_TRUE(MyPopup::capturedPointerEvents().empty());
}

TEST_F(PopupTest, OnlyTheEventsInsideTheRegionComeBackInOrder) {
  std::vector<ui::PointerEvent> arrived;
  auto watch = [&] {
    return ui::GestureBinding::instance()->pointerRouter().addGlobalRoute([&](const ui::PointerEvent& e) {
      if (e.type == ui::PointerEventType::down || e.type == ui::PointerEventType::up) arrived.push_back(e);
    });
  };

  // Pressed outside the bar and released on one of its buttons: a drag,
  // which leaves the popup open; then a click elsewhere closes it.
  auto done = open(kBar);
  ui::TestGesture gesture = tester.startGesture({400, 400});
  gesture.moveTo(tester.getCenter(ui::find::byKey(ui::ValueKey(1))));
  gesture.up();
  tester.pump();
  EXPECT_FALSE(done.isCompleted());
  tester.tapAt({400, 400});
  tester.pump();
  EXPECT_TRUE(done.isCompleted());
  int watcher = watch();
  tester.pump(MyPopup::kReplayDelay);
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].type, ui::PointerEventType::up);
  EXPECT_TRUE(presses.empty());
  ui::GestureBinding::instance()->pointerRouter().removeGlobalRoute(watcher);
}

TEST_F(PopupTest, APopupWithoutACaptureRegionRecordsNothing) {
  std::vector<ui::PointerEvent> arrived;
  auto done = open(std::nullopt);
  tester.tap(ui::find::byKey(ui::ValueKey(2)));
  EXPECT_TRUE(MyPopup::capturedPointerEvents().empty());
  tester.pump();
  EXPECT_TRUE(done.isCompleted());
  int watcher = ui::GestureBinding::instance()->pointerRouter().addGlobalRoute(
      [&](const ui::PointerEvent& e) { arrived.push_back(e); });
  tester.pump(1s);
  EXPECT_TRUE(arrived.empty());
  EXPECT_TRUE(presses.empty());
  ui::GestureBinding::instance()->pointerRouter().removeGlobalRoute(watcher);
}

TEST_F(PopupTest, RendersInBothThemes) {
  for (auto [theme, file] : {std::pair(MyThemeManager::light(), "popup_light.png"),
                             std::pair(MyThemeManager::dark(), "popup_dark.png")}) {
    show(theme);
    auto done = MyPopup::popup(
        [](ui::BuildContext&) -> WidgetRef {
          return ui::Padding({.padding = ui::EdgeInsets::all(8),
                              .child = ui::Row({.mainAxisSize = ui::MainAxisSize::min,
                                                .children = {SVGIcon({.name = "highlight"}), ui::SizedBox({.width = 8}),
                                                             ui::Text("Highlight")}})});
        },
        tester.element(ui::find::byKey(ui::ValueKey(1))), "render");
    tester.pumpAndSettle();
    // The icon counts in the contents' natural width: the label is not cut.
    const ui::Rect label = tester.getRect(ui::find::text("Highlight"));
    EXPECT_LE(label.right + 8, tester.getRect(ui::find::byType<ui::PhysicalModel>()).right);
    EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/" + file));
    tester.tapAt({400, 400});
    tester.pumpAndSettle();
    EXPECT_TRUE(done.isCompleted());
  }
}

}  // namespace
}  // namespace folivra
