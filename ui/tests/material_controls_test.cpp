/*
 * Renders a card full of material controls to an image and checks single pixels against the
 * theme's colours, once in the light theme and once in the dark. Each run adjusts a standard theme
 * with one accent, pumps the panel, renders it and then finds its sample points from the rects of
 * keyed controls. The pixel helper reads the stored image, so rendering has to come first. A
 * separate test checks the slider's conversion between values and fractions without a window.
 */
#include <gtest/gtest.h>

#include "ui/material/card.h"
#include "ui/material/progress_indicator.h"
#include "ui/material/slider.h"
#include "ui/material/theme.h"
#include "ui/material/toggleable.h"
#include "ui/testing/widget_tester.h"
#include "test_paths.h"

namespace ui {
namespace {

// Fully opaque, so a pixel painted with it reads back as this very value whatever lies beneath.
constexpr Color kTestAccent{0xFF3069FE};

// The application's way of adjusting the standard themes: one accent for
// the selection controls.
ThemeData accented(ThemeData theme) {
  // The theme came in by value, so these changes touch a copy and leave the caller's theme as it
  // was.
  theme.checkboxTheme.selectedFillColor = kTestAccent;
  theme.radioTheme.selectedFillColor = kTestAccent;
  theme.switchTheme.selectedThumbColor = kTestAccent;
  theme.sliderTheme.trackHeight = 3;
  theme.sliderTheme.activeTrackColor = kTestAccent;
  theme.sliderTheme.thumbColor = kTestAccent;
  theme.progressIndicatorTheme.color = kTestAccent;
  return theme;
}

// Gives a switch a callback, which is what makes it enabled. The controls in the panel without
// onChanged are the disabled ones.
void ignore(bool) {}

// Blending rounds differently from one painter to the next.
bool near(Color a, Color b) {
  // Allows a difference of 2 in each colour channel, while alpha must match exactly.
  auto close = [](int x, int y) { return std::abs(x - y) <= 2; };
  return close(a.red(), b.red()) && close(a.green(), b.green()) && close(a.blue(), b.blue()) && a.alpha() == b.alpha();
}

// Every control on a card, enabled and disabled.
WidgetRef panel(ThemeData theme) {
  auto row = [](Widgets children) { return Row({.mainAxisSize = MainAxisSize::min, .children = std::move(children)}); };
  return Theme({
      .data = theme,
      .child = ColoredBox({
          .color = theme.canvasColor,
          .child = Card({
              .key = ValueKey("card"),
              .elevation = 4,
              .margin = EdgeInsets::all(16),
              .child = Padding({
                  .padding = EdgeInsets::all(8),
                  .child = Column({
                      .crossAxisAlignment = CrossAxisAlignment::start,
                      .children = {
                          row({
                              Checkbox({.key = ValueKey("checked"), .value = true, .onChanged = [](auto) {}}),
                              Checkbox({.value = false, .onChanged = [](auto) {}}),
                              Checkbox({.value = std::nullopt, .onChanged = [](auto) {}, .tristate = true}),
                              Checkbox({.value = true}),
                              Radio<int>({.key = ValueKey("radio"), .value = 1, .groupValue = 1, .onChanged = [](int) {}}),
                              Radio<int>({.value = 2, .groupValue = 1, .onChanged = [](int) {}}),
                              Switch({.key = ValueKey("on"), .value = true, .onChanged = ignore}),
                              Switch({.key = ValueKey("off"), .value = false, .onChanged = ignore}),
                              Switch({.value = true}),
                          }),
                          Divider({.key = ValueKey("divider")}),
                          SizedBox({.width = 300,
                                    .child = Slider({.key = ValueKey("slider"), .value = 25, .max = 100,
                                                     .onChanged = [](double) {}})}),
                          SizedBox({.width = 300, .child = Slider({.value = 0.5})}),
                          SizedBox({.width = 300,
                                    .child = LinearProgressIndicator({.key = ValueKey("linear"), .value = 0.5})}),
                          SizedBox({.height = 8}),
                          row({
                              CircularProgressIndicator({.value = 0.7}),
                              SizedBox({.width = 8}),
                              CircularProgressIndicator({}),
                          }),
                      },
                  }),
              }),
          }),
      }),
  });
}

class MaterialControlsTest : public ::testing::TestWithParam<Brightness> {
 protected:
  ThemeData theme() const { return accented(GetParam() == Brightness::light ? ThemeData::light() : ThemeData::dark()); }
  // Cuts the position down to a whole pixel and reads from image, which must have been filled by
  // renderImage() before.
  Color at(Offset p) { return image.pixelAt(int(p.dx), int(p.dy)); }

  WidgetTester tester{{420, 300}};
  Image image;
};

TEST_P(MaterialControlsTest, DrawsEachControlInTheThemesColours) {
  const ThemeData t = theme();
  tester.pumpWidget(panel(t));
  image = tester.renderImage();
  const char* name = GetParam() == Brightness::light ? "light" : "dark";
  // The theme's name is part of the file name, so the two runs don't overwrite each other's
  // picture.
  image.savePng(std::string(test_paths::buildDir()) + "/material_controls_" + name + ".png");

  // The card in the card colour, inside its margin on the canvas.
  Rect card = tester.getRect(find::byKey(ValueKey("card")));
  // The keyed rect includes the card's margin of 16: 4 from the left is still canvas, while 24
  // from both edges is inside the card.
  EXPECT_EQ(at(card.topLeft() + Offset{4, 12}), t.canvasColor);
  EXPECT_EQ(at(card.topLeft() + Offset{24, 24}), t.cardColor);

  // A checked box is filled with the accent; a selected radio has its dot.
  EXPECT_EQ(at(tester.getCenter(find::byKey(ValueKey("checked"))) + Offset{-6, -6}), kTestAccent);
  EXPECT_EQ(at(tester.getCenter(find::byKey(ValueKey("radio")))), kTestAccent);

  // The thumb sits on the right when on, on the left when off.
  Rect on = tester.getRect(find::byKey(ValueKey("on")));
  EXPECT_EQ(at(on.center() + Offset{9, 0}), kTestAccent);
  Rect off = tester.getRect(find::byKey(ValueKey("off")));
  // The accent is set for the selected thumb only, so for the off state the test just asks that
  // the two sides differ.
  EXPECT_NE(at(off.center() + Offset{9, 0}), at(off.center() + Offset{-9, 0}));

  // The slider's track is accent up to a quarter, the thumb there too.
  Rect slider = tester.getRect(find::byKey(ValueKey("slider")));
  // The track is shorter than the slider by the inset at each end, so fractions have to be taken
  // of the track and not of the whole rect.
  const double trackLeft = slider.left + Slider::kTrackInset, trackWidth = slider.width() - 2 * Slider::kTrackInset;
  EXPECT_EQ(at({trackLeft + trackWidth * 0.1, slider.center().dy}), kTestAccent);
  // The track is 3 high, so 6 below its middle only the thumb can supply the accent. It sits at 25
  // / 100 = 0.25.
  EXPECT_EQ(at({trackLeft + trackWidth * 0.25, slider.center().dy + 6}), kTestAccent);
  EXPECT_NE(at({trackLeft + trackWidth * 0.8, slider.center().dy}), kTestAccent);

  // The bar is filled halfway.
  Rect linear = tester.getRect(find::byKey(ValueKey("linear")));
  EXPECT_EQ(at({linear.left + linear.width() * 0.4, linear.center().dy}), kTestAccent);
  // The unfilled part is the accent at 24 percent over the card colour. As a blended colour it is
  // compared with near() and not exactly.
  EXPECT_TRUE(near(at({linear.left + linear.width() * 0.6, linear.center().dy}), Color::lerp(t.cardColor, kTestAccent, 0.24)));

  EXPECT_EQ(tester.getSize(find::byKey(ValueKey("divider"))).height, 16);
}

// Names the two runs Light and Dark in the test output in place of bare indexes.
INSTANTIATE_TEST_SUITE_P(Themes, MaterialControlsTest, ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::light ? "Light" : "Dark"; });

TEST(Slider, MapsValuesAndFractionsSafely) {
  struct Case {
    double value, min, max, fraction;
  };
  // Values outside the range stop at its ends: -3 gives 0 and 30 gives 1. An empty range, a
  // reversed one and a value that is not a number all give 0, so no division by zero or NaN
  // reaches the layout.
  const Case cases[] = {{5, 0, 10, 0.5}, {-3, 0, 10, 0}, {30, 0, 10, 1}, {5, 5, 5, 0}, {5, 10, 0, 0},
                        {std::nan(""), 0, 1, 0}};
  for (const auto& c : cases) {
    Slider slider({.value = c.value, .min = c.min, .max = c.max});
    EXPECT_EQ(slider.fraction(), c.fraction) << c.value << " in " << c.min << ".." << c.max;
  }
  Slider slider({.min = 10, .max = 20});
  // A quarter of the way from 10 to 20 is 10 + 0.25 * 10 = 12.5. A fraction past 1 stops at the
  // maximum.
  EXPECT_EQ(slider.valueAt(0.25), 12.5);
  EXPECT_EQ(slider.valueAt(2), 20);
}

}  // namespace
}  // namespace ui
