/*
 * Checks widgets that animate by themselves when they are rebuilt with new values. Each test has a
 * show function that pumps the same tree with other arguments; the widgets keep their state
 * between calls and run from the current values to the new ones. Progress is read from the
 * laid-out size or position of a keyed box, or from the plain widgets that the animated ones
 * build.
 */
#include <gtest/gtest.h>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/implicit_animations.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

const Key kBox = ValueKey("box");

TEST(ImplicitAnimationTest, ContainerAnimatesToNewValuesAndReportsTheEnd) {
  WidgetTester tester;
  int ended = 0;
  auto show = [&](double width, Color color) {
    // Align lets the container choose its own width, where the whole surface would otherwise be
    // imposed on it.
    tester.pumpWidget(Align({.alignment = Alignment::topLeft(),
                             .child = AnimatedContainer({.color = color,
                                                         .width = width,
                                                         .height = 10,
                                                         .duration = 300ms,
                                                         .onEnd = [&] { ++ended; },
                                                         .child = SizedBox({.key = kBox})})}));
  };
  auto colour = [&] { return tester.widget<ColoredBox>(find::byType<ColoredBox>()).color; };

  show(0, Colors::black);
  EXPECT_EQ(tester.getSize(find::byKey(kBox)).width, 0);
  show(280, Colors::white);  // the first frame starts the clock
  EXPECT_EQ(tester.getSize(find::byKey(kBox)).width, 0);
  tester.pump(150ms);
  // Halfway through the 300 ms: half of 280, and a grey of 127.5 rounded up to 0x80.
  EXPECT_DOUBLE_EQ(tester.getSize(find::byKey(kBox)).width, 140);
  EXPECT_EQ(colour(), Color(0xFF808080));

  // Retargeted halfway: every value starts again from where it stands.
  show(0, Colors::white);
  // The new run lasts a full 300 ms from width 140 and grey 0x80. Its middle is 70, and (128 +
  // 255) / 2 = 191.5 rounds to 0xC0.
  tester.pump(150ms);
  EXPECT_DOUBLE_EQ(tester.getSize(find::byKey(kBox)).width, 70);
  EXPECT_EQ(colour(), Color(0xFFC0C0C0));
  // The interrupted run did not report an end; only the run that reaches its target does.
  EXPECT_EQ(ended, 0);
  tester.pump(150ms);
  EXPECT_EQ(tester.getSize(find::byKey(kBox)).width, 0);
  EXPECT_EQ(colour(), Colors::white);
  EXPECT_EQ(ended, 1);

  // The same values again start nothing.
  show(0, Colors::white);
  EXPECT_FALSE(tester.binding().scheduler().hasScheduledFrame());
}

TEST(ImplicitAnimationTest, OpacityPositionAndElevationFollowTheirCurves) {
  WidgetTester tester;
  auto show = [&](double value) {
    tester.pumpWidget(Stack({.children = {
        AnimatedPositioned({.left = 10, .top = value * 100, .duration = 200ms, .curve = Curves::easeIn,
                            .child = SizedBox({.key = kBox, .width = 5, .height = 5})}),
        AnimatedOpacity({.opacity = value, .duration = 200ms, .child = SizedBox::shrink()}),
        AnimatedPhysicalModel({.elevation = value * 8, .duration = 100ms, .child = SizedBox::shrink()}),
    }}));
  };
  // The first call just sets the starting values; the second one gives the widgets a change to
  // animate.
  show(0);
  show(1);
  tester.pump(100ms);
  EXPECT_NEAR(tester.getTopLeft(find::byKey(kBox)).dy, 100 * Curves::easeIn.transform(0.5), 1e-9);
  EXPECT_DOUBLE_EQ(tester.widget<Opacity>(find::byType<Opacity>()).opacity, 0.5);
  // The elevation takes 100 ms, so it is already at 8 while the other two are halfway through
  // their 200 ms.
  EXPECT_DOUBLE_EQ(tester.widget<PhysicalModel>(find::byType<PhysicalModel>()).style.elevation, 8);
  tester.pumpAndSettle();
  EXPECT_EQ(tester.getTopLeft(find::byKey(kBox)), (Offset{10, 100}));
}

}  // namespace
}  // namespace ui
