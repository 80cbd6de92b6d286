/*
 * Exercises six small controls, each on a tester of its own with no shared fixture. Input is
 * simulated as taps, drags, notifier changes or passing time, and results are read from callback
 * counters and logs, from laid-out sizes and positions, or from rendered pixels. Time moves only
 * as far as a pump says, which lets the tests check limits to the millisecond.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "controls/draggable_vertical_divider.h"
#include "controls/fast_double_tap_detector.h"
#include "controls/inspector_scaffold.h"
#include "controls/multi_value_listenable_builder.h"
#include "controls/ripple_effect_animation.h"
#include "controls/url_widget.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using ui::Offset;
using ui::WidgetRef;

// Puts the app's light theme above a control. The divider, URL and inspector tests need it; the
// others pump their widgets bare.
WidgetRef themed(WidgetRef child) { return ui::Theme({.data = MyThemeManager::light(), .child = std::move(child)}); }

TEST(FastDoubleTapDetectorTest, PairsReleasesLessThan250MillisecondsApart) {
  struct Case {
    std::vector<std::chrono::milliseconds> gaps;  // before each further tap
    int doubleTaps;
  };
  // The limit is exclusive: 249 ms pairs and 250 ms does not. A tap that completes a pair cannot
  // open the next one, so three quick taps give one double tap and four give two. With gaps of 300
  // and 100 the first tap lapses and the second pairs with the third.
  const Case cases[] = {{{249ms}, 1}, {{250ms}, 0}, {{100ms, 100ms}, 1}, {{100ms, 100ms, 100ms}, 2}, {{300ms, 100ms}, 1}};
  for (const Case& c : cases) {
    // A new tester for each case, so that a last unpaired tap cannot pair with the first tap of
    // the next case.
    ui::WidgetTester tester{{200, 200}};
    int doubleTaps = 0, taps = 0;
    // The child is opaque to hit tests because an empty sized box would not be hit by itself.
    tester.pumpWidget(FastDoubleTapDetector({
        .child = ui::GestureDetector({.onTap = [&] { ++taps; },
                                      .behavior = ui::HitTestBehavior::opaque,
                                      .child = ui::SizedBox({.width = 100, .height = 100})}),
        .onDoubleTap = [&] { ++doubleTaps; },
    }));
    tester.tapAt({50, 50});
    for (auto gap : c.gaps) {
      tester.pump(gap);
      tester.tapAt({50, 50});
    }
    EXPECT_EQ(doubleTaps, c.doubleTaps) << c.gaps.size() << " gaps, first " << c.gaps[0].count();
    EXPECT_EQ(taps, int(c.gaps.size()) + 1);  // the child's own taps still work
  }
}

TEST(DraggableVerticalDividerTest, StartsOnPrimaryMouseOrTouchAndReportsWindowPositions) {
  ui::WidgetTester tester{{300, 100}};
  std::vector<std::string> log;
  // Lays the divider out right after a box 100 wide, so it covers x from 100 to 100 + width. The
  // log therefore tells window positions from local ones: a press at 104 is logged as 104, not as
  // 4.
  auto show = [&](double width, DraggableVerticalDividerAffinity affinity) {
    tester.pumpWidget(themed(ui::Row({.children = {
                                          ui::SizedBox({.width = 100}),
                                          DraggableVerticalDivider({
                                              .affinity = affinity,
                                              .width = width,
                                              .color = ui::Colors::white,
                                              .onDragStart = [&](Offset p) { log.push_back("start " + std::to_string(int(p.dx))); },
                                              .onDragUpdate = [&](Offset p) { log.push_back("move " + std::to_string(int(p.dx))); },
                                          }),
                                          ui::Expanded({.child = ui::SizedBox::shrink()}),
                                      }})));
  };
  show(8, DraggableVerticalDividerAffinity::right);
  // Presses in the middle of the 8 wide divider and moves to 130, well outside it, so the logged
  // move also shows that a drag goes on beyond the divider's edge.
  auto press = [&](ui::PointerDeviceKind kind, int buttons) {
    auto gesture = tester.startGesture({104, 50}, kind, buttons);
    gesture.moveTo({130, 50});
    gesture.up();
  };
  press(ui::PointerDeviceKind::mouse, ui::kSecondaryButton);
  EXPECT_TRUE(log.empty());
  // The primary button has to be the only one held: adding the secondary button keeps the drag
  // from starting.
  press(ui::PointerDeviceKind::mouse, ui::kPrimaryButton | ui::kSecondaryButton);
  EXPECT_TRUE(log.empty());
  press(ui::PointerDeviceKind::mouse, ui::kPrimaryButton);
  EXPECT_EQ(log, (std::vector<std::string>{"start 104", "move 130"}));
  log.clear();
  press(ui::PointerDeviceKind::touch, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"start 104", "move 130"}));

  // The line sits on the affinity's side.
  tester.renderImage();
  // Renders afresh on each call and scans the divider's own eight columns for the first pixel that
  // is not its white fill. It gives 107, the last column, for the right side and 100 for the left,
  // or -1 if no line is found.
  auto lineX = [&] {
    ui::Image image = tester.renderImage();
    for (int x = 100; x < 108; ++x) {
      if (image.pixelAt(x, 50) != ui::Colors::white) return x;
    }
    return -1;
  };
  EXPECT_EQ(lineX(), 107);
  show(8, DraggableVerticalDividerAffinity::left);
  EXPECT_EQ(lineX(), 100);

  log.clear();
  // A divider of no width leaves nothing to hit, so even a plain primary press starts no drag.
  show(0, DraggableVerticalDividerAffinity::left);
  press(ui::PointerDeviceKind::mouse, ui::kPrimaryButton);
  EXPECT_TRUE(log.empty());
}

TEST(MultiValueListenableBuilderTest, RebuildsOncePerChangeAcrossResubscriptions) {
  ui::WidgetTester tester;
  ui::ValueNotifier<int> a(0), b(0), c(0);
  int builds = 0;
  auto show = [&](std::vector<ui::ValueListenable<int>*> holders) {
    tester.pumpWidget(MultiValueListenableBuilder<int>({
        .valueListenables = std::move(holders),
        .builder = [&](ui::BuildContext&, const WidgetRef& child) {
          EXPECT_FALSE(child);
          ++builds;
          return ui::SizedBox::shrink();
        },
    }));
  };
  show({&a, &b});
  // Showing the widget builds it as well, so the count restarts here and covers only builds caused
  // by a notifier.
  builds = 0;
  a.setValue(1);
  tester.pump();
  EXPECT_EQ(builds, 1);

  show({&a, &b});  // a new list of the same holders
  builds = 0;
  // The list was replaced by an equal one. A subscription lost in the exchange would give no build
  // here.
  b.setValue(1);
  tester.pump();
  EXPECT_EQ(builds, 1);

  show({&c});
  builds = 0;
  a.setValue(2);
  tester.pump();
  EXPECT_EQ(builds, 0);
  EXPECT_FALSE(a.hasListeners());
  c.setValue(1);
  tester.pump();
  EXPECT_EQ(builds, 1);

  // The notifiers are declared after the tester and so are destroyed before it. Removing the
  // builder first makes it unsubscribe while they still exist.
  tester.pumpWidget(ui::SizedBox::shrink());
  EXPECT_FALSE(c.hasListeners());
}

TEST(URLWidgetTest, SplitsOnEitherSeparator) {
  // The parts are the name, then the folder. A bare name gets "." as its folder, and a file
  // directly under the root keeps "/" where a plain cut at the separator would leave an empty
  // string.
  EXPECT_EQ(URLWidget::split("/home/ann/a.pdf"), (URLWidget::Parts{"a.pdf", "/home/ann"}));
  EXPECT_EQ(URLWidget::split("C:\\Docs\\b.pdf"), (URLWidget::Parts{"b.pdf", "C:\\Docs"}));
  EXPECT_EQ(URLWidget::split("c.pdf"), (URLWidget::Parts{"c.pdf", "."}));
  EXPECT_EQ(URLWidget::split("/d.pdf"), (URLWidget::Parts{"d.pdf", "/"}));

  ui::WidgetTester tester{{600, 100}};
  tester.pumpWidget(themed(URLWidget({.path = "c.pdf", .maxWidth = 150})));
  EXPECT_TRUE(tester.any(ui::find::text(".")));
  tester.pumpWidget(themed(URLWidget({.path = "/x/" + std::string(300, 'y'), .maxWidth = 150})));
  // A long name is cut inside its tag of at most 200.
  EXPECT_LE(tester.getSize(ui::find::text(std::string(300, 'y'))).width, 200 - 16);
  EXPECT_TRUE(tester.any(ui::find::text("/x")));
}

TEST(RippleEffectAnimationTest, GrowsFromTheRadiusToTwiceItWhileFading) {
  ui::WidgetTester tester{{400, 400}};
  tester.pumpWidget(ui::Center({.child = RippleEffectAnimationWidget({.radius = 100})}));
  // Takes the last of the five circles in tree order as the largest, and returns its width, which
  // is a diameter, with the opacity of its colour.
  auto largest = [&] {
    auto circles = tester.elements(ui::find::byType<ui::DecoratedBox>());
    EXPECT_EQ(circles.size(), 5u);
    const auto& widget = static_cast<const ui::DecoratedBox&>(circles.back()->widget());
    return std::pair(circles.back()->size().width, widget.decoration.color->opacity());
  };
  auto [diameter, opacity] = largest();
  EXPECT_DOUBLE_EQ(diameter, 100);
  EXPECT_NEAR(opacity, 0.5, 0.01);
  // Stops just short of the cycle's end, where the circle is nearly 200 wide and almost invisible.
  // The next 20 ms carry it over the end, back to about 100. The tolerance of 1 allows for the few
  // milliseconds on either side.
  tester.pump(2990ms);
  std::tie(diameter, opacity) = largest();
  EXPECT_NEAR(diameter, 200, 1);
  EXPECT_NEAR(opacity, 0, 0.01);
  tester.pump(20ms);  // a new cycle
  EXPECT_NEAR(largest().first, 100, 1);
  tester.pumpWidget(ui::SizedBox::shrink());
}

TEST(InspectorScaffoldTest, ShowsTheTagAndSectionsInOrder) {
  ui::WidgetTester tester{{400, 400}};
  // The tag is given as "Ink" and looked up as "INK", so the scaffold puts it in capitals. Align
  // lets the child choose its size, so the width of 280 is the scaffold's own and not the tester's
  // 400.
  tester.pumpWidget(themed(ui::Align({.alignment = ui::Alignment::topLeft(), .child = InspectorScaffold({.tag = "Ink"})})));
  EXPECT_TRUE(tester.any(ui::find::text("INK")));
  EXPECT_EQ(tester.getSize(ui::find::byType<InspectorScaffold>()).width, 280);

  tester.pumpWidget(themed(ui::Align({
      .alignment = ui::Alignment::topLeft(),
      .child = InspectorScaffold({.sections = {{.title = "COLOR", .body = ui::Text("swatches")},
                                               {.title = "WIDTH", .body = ui::Text("slider"), .footer = ui::Text("end")}}}),
  })));
  EXPECT_FALSE(tester.any(ui::find::text("INK")));
  // Order is judged by the top edges: first title, first body, second title, then the second
  // section's footer.
  const double color = tester.getRect(ui::find::text("COLOR")).top, swatches = tester.getRect(ui::find::text("swatches")).top,
               width = tester.getRect(ui::find::text("WIDTH")).top, end = tester.getRect(ui::find::text("end")).top;
  EXPECT_LT(color, swatches);
  EXPECT_LT(swatches, width);
  EXPECT_LT(width, end);
  EXPECT_EQ(tester.getRect(ui::find::text("swatches")).left, 16);
}

}  // namespace
}  // namespace folivra
