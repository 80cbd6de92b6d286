/*
 * Checks a scroll physics that refuses drags and flings while the offset or an extent is unknown,
 * and otherwise answers as the physics it wraps. The metrics are built by hand and the physics is
 * asked directly, so no widget tree is needed. A second test compares its answers with its
 * parent's, and the last asks the scroll behavior which physics it hands out.
 */
#include <gtest/gtest.h>

#include "base/src/safe_scroll_physics.h"

namespace folivra {
namespace {

using ui::ScrollMetrics;

constexpr double kUnknown = ScrollMetrics::kUnknown;

ScrollMetrics metrics(double pixels, double minExtent, double maxExtent) {
  return {.minScrollExtent = minExtent, .maxScrollExtent = maxExtent, .pixels = pixels, .viewportDimension = 300};
}

TEST(SafeScrollPhysics, RefusesDragsAndFlingsUntilThePositionIsLaidOut) {
  const SafeScrollPhysics physics;
  struct Case {
    const char* what;
    ScrollMetrics metrics;
    bool laidOut;
  };
  // The three middle rows each leave one value unknown, so each proves that its value is looked
  // at.
  const Case cases[] = {
      {"nothing known", ScrollMetrics{}, false},
      {"no offset", metrics(kUnknown, 0, 500), false},
      {"no minimum", metrics(100, kUnknown, 500), false},
      {"no maximum", metrics(100, 0, kUnknown), false},
      {"laid out", metrics(100, 0, 500), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(physics.shouldAcceptUserOffset(c.metrics), c.laidOut) << c.what;
    EXPECT_EQ(physics.createBallisticSimulation(c.metrics, 2000) != nullptr, c.laidOut) << c.what;
  }
}

TEST(SafeScrollPhysics, OtherwiseAnswersAsItsParent) {
  const ScrollMetrics laidOut = metrics(100, 0, 500);
  auto never = std::make_shared<const ui::NeverScrollableScrollPhysics>();
  auto safe = SafeScrollPhysics().applyTo(never);
  EXPECT_EQ(safe->parent(), never);
  // The metrics are laid out, so the refusal can come only from the parent.
  EXPECT_FALSE(safe->shouldAcceptUserOffset(laidOut));
  EXPECT_EQ(safe->createBallisticSimulation(laidOut, 2000), nullptr);

  const SafeScrollPhysics overClamping;
  const ui::ClampingScrollPhysics clamping;
  // 600 lies past the maximum of 500, so the comparison covers an overscroll and not just an
  // ordinary move.
  EXPECT_EQ(overClamping.applyBoundaryConditions(laidOut, 600), clamping.applyBoundaryConditions(laidOut, 600));
  EXPECT_EQ(overClamping.applyPhysicsToUserOffset(laidOut, 12), clamping.applyPhysicsToUserOffset(laidOut, 12));
  EXPECT_EQ(overClamping.createBallisticSimulation(laidOut, 10), nullptr);  // slower than a fling
}

TEST(SafeScrollBehavior, GivesSafePhysicsOverTheDefault) {
  auto physics = std::dynamic_pointer_cast<const SafeScrollPhysics>(SafeScrollBehavior().physics());
  ASSERT_NE(physics, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<const ui::ClampingScrollPhysics>(physics->parent()), nullptr);
  EXPECT_FALSE(physics->shouldAcceptUserOffset(ScrollMetrics{}));
}

}  // namespace
}  // namespace folivra
