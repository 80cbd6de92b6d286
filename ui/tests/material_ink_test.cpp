/*
 * Drives Material controls with simulated hover, press, tap and drag input, then checks what they
 * paint and what their callbacks report. The InkTest fixture centres the widget under test inside
 * a theme with loud ink colours; the tests read single pixels of the rendered image, or the values
 * that callbacks stored in local variables. Pixels are read after a pump, so that the frame
 * reflects the latest input. The last test does without the fixture and follows a theme blend over
 * time through the colour that a descendant sees.
 */
#include <gtest/gtest.h>

#include "ui/material/animated_theme.h"
#include "ui/material/icon_button.h"
#include "ui/material/ink_well.h"
#include "ui/material/slider.h"
#include "ui/material/toggleable.h"
#include "ui/testing/test_gesture.h"
#include "ui/testing/widget_tester.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// A plain theme whose ink colours are easy to tell apart on white.
ThemeData inkTheme() {
  ThemeData theme = ThemeData::light();
  // The three inks are fully opaque, so a pixel equals exactly the ink on top of it and can be
  // compared without working out a blend with the white behind.
  theme.hoverColor = Color(0xFF00FF00);
  theme.highlightColor = Color(0xFF0000FF);
  theme.splashColor = Color(0xFFFF0000);
  return theme;
}

class InkTest : public ::testing::Test {
 protected:
  void show(WidgetRef child) {
    // The theme sits above the control so that its inks are found by lookup, and Center lets the
    // control keep its own size.
    tester.pumpWidget(Theme({.data = inkTheme(), .child = Center({.child = std::move(child)})}));
  }
  // The casts drop the fraction, so a non-negative offset names the pixel that contains it.
  Color pixel(Offset p) { return tester.renderImage().pixelAt(int(p.dx), int(p.dy)); }

  WidgetTester tester;
};

TEST_F(InkTest, HoverPressAndRippleShowTheThemesInkAndATapReportsOnce) {
  int taps = 0;
  show(InkWell({.key = ValueKey("well"), .onTap = [&] { ++taps; }, .child = SizedBox({.width = 100, .height = 40})}));
  Rect well = tester.getRect(find::byKey(ValueKey("well")));
  // In a 100 by 40 well this point is 48 across and 18 down from the centre, about 51 pixels away.
  // A young ripple does not reach it, so it shows the hover or highlight tint while the centre
  // shows the splash.
  const Offset corner = well.topLeft() + Offset{2, 2};

  tester.hoverAt(well.center());
  tester.pump();
  EXPECT_EQ(pixel(corner), Color(0xFF00FF00)) << "hover";
  EXPECT_EQ(tester.binding().gestureBinding().mouseTracker().currentCursor(), MouseCursor::click);

  TestGesture press = tester.startGesture(well.center());
  // Short steps keep the ripple small: after 40 ms it covers the centre but not yet the corner.
  tester.pump(20ms);
  tester.pump(20ms);
  EXPECT_EQ(pixel(corner), Color(0xFF0000FF)) << "highlight while pressed";
  EXPECT_EQ(pixel(well.center()), Color(0xFFFF0000)) << "the ripple starts where it was pressed";
  press.up();
  // Steps frame by frame until nothing animates. The mouse is still over the well, so green is
  // expected afterwards, not white.
  tester.pumpAndSettle(16ms);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(pixel(well.center()), Color(0xFF00FF00)) << "the ripple faded; the hover tint stays";

  tester.hoverExit();
  tester.pump();
  EXPECT_EQ(pixel(corner), Colors::white);
}

TEST_F(InkTest, ADisabledWellShowsNoInkAndTakesNoTap) {
  // Leaving out onTap is what disables the well; neither the hover nor the tap below may tint it.
  show(InkWell({.key = ValueKey("well"), .child = SizedBox({.width = 100, .height = 40})}));
  tester.hoverAt(tester.getCenter(find::byKey(ValueKey("well"))));
  tester.tap(find::byKey(ValueKey("well")));
  tester.pump();
  EXPECT_EQ(pixel(tester.getCenter(find::byKey(ValueKey("well")))), Colors::white);
}

TEST_F(InkTest, SelectionControlsReportTheirNextValue) {
  std::vector<std::optional<bool>> checks;
  bool switched = false;
  int chosen = 0;
  // Both checkboxes append to one list, so the order of the taps fixes its contents. From true,
  // the tristate box goes on to null and the plain one to false.
  show(Row({.mainAxisSize = MainAxisSize::min,
            .children = {
                Checkbox({.key = ValueKey("tri"), .value = true, .onChanged = [&](auto v) { checks.push_back(v); },
                          .tristate = true}),
                Checkbox({.key = ValueKey("two"), .value = true, .onChanged = [&](auto v) { checks.push_back(v); }}),
                Switch({.key = ValueKey("switch"), .value = false, .onChanged = [&](bool v) { switched = v; }}),
                Radio<int>({.key = ValueKey("radio"), .value = 7, .groupValue = 3, .onChanged = [&](int v) { chosen = v; }}),
                Switch({.key = ValueKey("off"), .value = false}),
            }}));
  tester.tap(find::byKey(ValueKey("tri")));
  tester.tap(find::byKey(ValueKey("two")));
  tester.tap(find::byKey(ValueKey("switch")));
  tester.tap(find::byKey(ValueKey("radio")));
  // This switch has no onChanged, so the tap has nothing to report and must simply pass without
  // effect.
  tester.tap(find::byKey(ValueKey("off")));
  tester.pumpAndSettle();
  EXPECT_EQ(checks, (std::vector<std::optional<bool>>{std::nullopt, false}));
  EXPECT_TRUE(switched);
  EXPECT_EQ(chosen, 7);
}

TEST_F(InkTest, SliderReportsValuesWhileDraggedAndTheLastOneAtTheEnd) {
  std::vector<double> changes, ends;
  double value = 0;
  // Builds the slider from the current `value`. The callbacks store a number without rebuilding
  // anything, so the test calls show(slider()) to hand it back. With a maximum of 200 on a 200
  // pixel track, one pixel is one unit.
  auto slider = [&] {
    return SizedBox({.width = 248,
                     .child = Slider({.key = ValueKey("slider"), .value = value, .max = 200,
                                      .onChanged = [&](double v) { changes.push_back(v); value = v; },
                                      .onChangeEnd = [&](double v) { ends.push_back(v); }})});
  };
  show(slider());
  Rect box = tester.getRect(find::byKey(ValueKey("slider")));
  const double left = box.left + Slider::kTrackInset;  // the track is 200 pixels long

  // A click on the track jumps there and ends at once.
  tester.tapAt({left + 50, box.center().dy});
  EXPECT_EQ(changes.back(), 50);
  EXPECT_EQ(ends, std::vector<double>{50});

  // A drag follows the pointer, clamped to the range.
  show(slider());
  TestGesture drag = tester.startGesture({left + 50, box.center().dy});
  drag.moveTo({left + 120, box.center().dy});
  EXPECT_EQ(changes.back(), 120);
  show(slider());
  drag.moveTo({left + 400, box.center().dy});
  // 400 pixels along the track would be 400, twice the maximum, so 200 is reported.
  EXPECT_EQ(changes.back(), 200);
  show(slider());
  drag.up();
  EXPECT_EQ(ends.back(), 200);
}

TEST_F(InkTest, IconButtonsBuildTheirIconInTheThemesColourAndSize) {
  std::vector<std::pair<double, Color>> built;
  // Records what the button passes to its icon builder, in build order, so the resolved size and
  // colour can be checked without painting an icon.
  auto icon = [&](double size, Color color) -> WidgetRef {
    built.emplace_back(size, color);
    return SizedBox({});
  };
  int presses = 0;
  show(Row({.mainAxisSize = MainAxisSize::min,
            .children = {IconButton({.key = ValueKey("on"), .icon = icon, .onPressed = [&] { ++presses; }}),
                         IconButton({.icon = icon, .iconSize = 16})}}));
  const ThemeData theme = inkTheme();
  // Stops the test before the indexing below if a button was not built; exactly two entries also
  // mean one build per button.
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built[0], std::make_pair(theme.iconTheme.size, theme.iconTheme.color));
  // This button's own size of 16 wins over the theme's, and having no onPressed gives it the
  // disabled colour.
  EXPECT_EQ(built[1], std::make_pair(16.0, theme.disabledColor));
  tester.tap(find::byKey(ValueKey("on")));
  EXPECT_EQ(presses, 1);
}

TEST(AnimatedTheme, BlendsToANewThemeOverItsDuration) {
  WidgetTester tester;
  Color seen;
  auto reader = Builder({.builder = [&](BuildContext& context) -> WidgetRef {
    seen = Theme::of(context).canvasColor;
    return SizedBox({});
  }});
  const ThemeData light = ThemeData::light(), dark = ThemeData::dark();
  tester.pumpWidget(AnimatedTheme({.data = light, .child = reader}));
  EXPECT_EQ(seen, light.canvasColor);
  tester.pumpWidget(AnimatedTheme({.data = dark, .child = reader}));
  // The blend is expected to be halfway at 100 ms, so this step depends on the default duration of
  // AnimatedTheme and must change with it.
  tester.pump(100ms);
  EXPECT_EQ(seen, Color::lerp(light.canvasColor, dark.canvasColor, 0.5));
  tester.pumpAndSettle();
  EXPECT_EQ(seen, dark.canvasColor);
}

}  // namespace
}  // namespace ui
