/*
 * Checks the pure mapping from progress to value, then its use on a live controller. Curves bend
 * progress within 0 to 1, tweens turn progress into numbers, colours or offsets, and sequences
 * split progress among several tweens by weight. The last test joins these: a controller feeds a
 * curved animation, which in turn feeds a colour animation. No frames are pumped here, as values
 * are either computed directly or set on a controller without a ticker provider.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/animation/animation_controller.h"

namespace ui {
namespace {

// An interval rescales progress before applying its curve: Interval(0, 0.5, decelerate) at 0.25 is
// halfway through, and decelerate gives 0.75 there. Flipping gives 1 - f(1 - t), so decelerate at
// 0.5 becomes 0.25. An interval of no length counts as finished once progress is past it, and
// progress that is not a number gives 0.
TEST(CurvesTest, ValuesAtGivenProgress) {
  struct Case {
    // Printed on failure, since the rows share a single assertion.
    const char* name;
    Curve curve;
    double t;
    double expected;
  } cases[] = {
      {"linear", Curves::linear, 0.3, 0.3},
      {"decelerate", Curves::decelerate, 0.5, 0.75},
      {"easeIn", Curves::easeIn, 0.5, 0.3153},
      {"easeOut", Curves::easeOut, 0.5, 0.6847},
      {"easeInOut", Curves::easeInOut, 0.5, 0.5},
      {"easeInOut early", Curves::easeInOut, 0.25, 0.1291},
      {"easeInOutCubic", Curves::easeInOutCubic, 0.5, 0.5169},
      {"easeInOutCubic early", Curves::easeInOutCubic, 0.25, 0.0872},
      {"fastOutSlowIn", Curves::fastOutSlowIn, 0.5, 0.7756},
      {"interval before", Interval(0.25, 0.75), 0.1, 0},
      {"interval inside", Interval(0.25, 0.75), 0.5, 0.5},
      {"interval after", Interval(0.25, 0.75), 0.9, 1},
      {"interval of a curve", Interval(0, 0.5, Curves::decelerate), 0.25, 0.75},
      {"empty interval", Interval(0.5, 0.5), 0.6, 1},
      {"threshold", Threshold(0.5), 0.49, 0},
      {"flipped", Curves::decelerate.flipped(), 0.5, 0.25},
      {"below zero", Curves::easeIn, -2, 0},
      {"above one", Curves::easeIn, 3, 1},
      {"not a number", Curves::easeOut, std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve.transform(c.t), c.expected, 1e-3) << c.name;
  // The ends are exact for every curve.
  for (const Curve& curve : {Curve(Curves::easeInOutCubic), Curve(Curves::ease), Curves::decelerate}) {
    EXPECT_EQ(curve.transform(0), 0);
    EXPECT_EQ(curve.transform(1), 1);
  }
}

TEST(TweenTest, TweensAndWeightedSequences) {
  EXPECT_DOUBLE_EQ(Tween<double>(10, 20).transform(0.25), 12.5);
  // Halfway between 0x00 and 0xFF is 127.5, which rounds up to 0x80.
  EXPECT_EQ(ColorTween(Color(0xFF000000), Color(0xFFFFFFFF)).transform(0.5), Color(0xFF808080));
  // 2.6 is rounded to 3; truncation would give 2.
  EXPECT_EQ(IntTween(0, 10).transform(0.26), 3);
  EXPECT_EQ(Tween<Offset>({0, 0}, {10, 20}).transform(0.5), (Offset{5, 10}));
  // The curve is applied first: 0.5 becomes 0.75, which the outer tween maps to 75.
  EXPECT_DOUBLE_EQ(ChainedTween<double>(Tween<double>(0, 100), CurveTween(Curves::decelerate)).transform(0.5), 75);

  // Up, hold for twice as long, down.
  TweenSequence<double> pulse({{.tween = Tween<double>(0, 1), .weight = 1},
                               {.tween = ConstantTween<double>(1), .weight = 2},
                               {.tween = Tween<double>(1, 0), .weight = 1}});
  // The weights add up to 4, so the items cover 0 to 0.25, 0.25 to 0.75 and 0.75 to 1. Progress
  // 0.125 is halfway up, 0.875 halfway down, and 1.5 stays at the end value.
  struct Case {
    double t, expected;
  } cases[] = {{0, 0}, {0.125, 0.5}, {0.25, 1}, {0.5, 1}, {0.875, 0.5}, {1, 0}, {1.5, 0}};
  for (const Case& c : cases) EXPECT_NEAR(pulse.transform(c.t), c.expected, 1e-9) << c.t;

  // Items without weight take no share; an empty sequence stays neutral.
  TweenSequence<double> skipping({{.tween = Tween<double>(5, 5), .weight = 0}, {.tween = Tween<double>(0, 1), .weight = 3}});
  EXPECT_DOUBLE_EQ(skipping.transform(0.5), 0.5);
  EXPECT_DOUBLE_EQ(TweenSequence<double>({}).transform(0.5), 0.5);
}

TEST(CurvedAnimationTest, UsesTheReverseCurveWhileRunningBackwards) {
  AnimationController controller({.value = 0.5});
  CurvedAnimation curved({.parent = &controller, .curve = Curves::easeIn, .reverseCurve = Curves::easeOut});
  auto colour = drive<Color>(curved, ColorTween(Colors::black, Colors::white));
  EXPECT_NEAR(curved.value(), Curves::easeIn.transform(0.5), 1e-9);
  EXPECT_EQ(colour.value(), ColorTween(Colors::black, Colors::white).transform(curved.value()));
  controller.animateBack(0.5);  // turns the direction around
  // A value between the bounds keeps the direction, so the status is still reverse and the reverse
  // curve applies.
  controller.setValue(0.6);
  EXPECT_EQ(controller.status(), AnimationStatus::reverse);
  EXPECT_NEAR(curved.value(), Curves::easeOut.transform(0.6), 1e-9);
  int heard = 0;
  ListenerId id = colour.addListener([&] { ++heard; });
  controller.setValue(0.7);
  colour.removeListener(id);
  // Set after the listener was removed, so only the change to 0.7 is heard.
  controller.setValue(0.8);
  EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace ui
