/*
 * Checks how an icon's arguments and the theme become a size and a tint, and what then reaches the
 * screen. The rules are first tested as a plain table without widgets; the later tests pump real
 * widgets and look at the tint handed to the image, at layout sizes or at rendered pixels. Those
 * tests share a fixture that points the icons at the build's data folder and collects log lines,
 * so an empty log at the end also shows that no icon file was reported missing. Pumping again
 * through the same fixture updates the mounted tree, which the fade test relies on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/src/light_button.h"
#include "base/src/logger.h"
#include "base/src/svg_icon.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/painting/image.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "test_paths.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using ui::Color;

constexpr Color kAccent{0xFF3069FE};
constexpr Color kGrey{0xFF757575};

class SVGIconTest : public ::testing::Test {
 protected:
  // The sink captures this fixture, so TearDown has to remove it before the fixture is destroyed.
  // Lines are copied into strings because a string_view does not own its text.
  void SetUp() override {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    Logger::setSink([this](std::string_view line) { logged.emplace_back(line); });
  }
  void TearDown() override { Logger::setSink(nullptr); }

  // Center lets the child take its own size instead of stretching it to the 200 by 60 window, so
  // measured sizes are those of the widget.
  void show(const ui::ThemeData& theme, ui::WidgetRef child) {
    tester.pumpWidget(ui::Theme({.data = theme, .child = ui::Center({.child = std::move(child)})}));
  }
  // Reads the tint given to the image at this moment, which during a fade is a mixed colour and
  // not the target.
  std::optional<Color> drawnColor() {
    return tester.widget<ui::SvgImage>(ui::find::byType<ui::SvgImage>()).args.color;
  }

  ui::WidgetTester tester{{200, 60}};
  std::vector<std::string> logged;
};

TEST(SVGIconLook, ResolvesSizeOpacityAndSelection) {
  const ui::ThemeData light = MyThemeManager::light();
  const Color icon = light.iconTheme.color;  // opaque 0xFF5F6368
  struct Case {
    const char* what;
    SVGIcon::Args args;
    SVGIconLook look;
  };
  // Dimming gives 0.8 and disabling 0.5, and together they multiply to 0.4. An explicit opacity or
  // disabledOpacity takes the place of these factors: 0.6 stays 0.6 even when dimmed. The result
  // scales the colour's own alpha, so 0x80 halved becomes 0x40. Selection brings the accent colour
  // and ignores dimming, but disabling wins over selection and keeps the icon colour at half
  // opacity.
  const Case cases[] = {
      {"theme defaults", {.name = "x"}, {18, icon}},
      {"own size and colour", {.name = "x", .color = kGrey, .size = 24}, {24, kGrey}},
      {"disabled halves", {.name = "x", .enabled = false}, {18, icon.withOpacity(0.5)}},
      {"dimmed", {.name = "x", .dimmed = true}, {18, icon.withOpacity(0.8)}},
      {"dimmed and disabled", {.name = "x", .enabled = false, .dimmed = true}, {18, icon.withOpacity(0.4)}},
      {"disabled opacity replaces", {.name = "x", .enabled = false, .disabledOpacity = 0.3},
       {18, icon.withOpacity(0.3)}},
      {"opacity replaces when enabled", {.name = "x", .opacity = 0.6, .dimmed = true}, {18, icon.withOpacity(0.6)}},
      {"opacity multiplies the colour's own", {.name = "x", .color = Color(0x80FFFFFF), .enabled = false},
       {18, Color(0x40FFFFFF)}},
      {"selected takes the active colour", {.name = "x", .selected = true, .dimmed = true}, {18, kAccent}},
      {"selected colour", {.name = "x", .selected = true, .selectedColor = ui::Colors::white}, {18, ui::Colors::white}},
      {"selected but disabled stays faint", {.name = "x", .enabled = false, .selected = true},
       {18, icon.withOpacity(0.5)}},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveSVGIconLook(c.args, light), c.look) << c.what;
}

// The darkest-or-brightest pixel of a box: where an icon's stroke covers it
// fully, it shows the tint exactly.
Color strongestPixel(const ui::Image& image, ui::Rect box, Color background) {
  Color best = background;
  // Starting below zero makes the first pixel win even if it equals the background. An empty box
  // returns the background itself.
  int bestDistance = -1;
  for (int y = int(box.top); y < int(box.bottom); ++y) {
    for (int x = int(box.left); x < int(box.right); ++x) {
      Color c = image.pixelAt(x, y);
      // The distance is the sum of the red, green and blue differences, so it works on light and
      // dark backgrounds alike; alpha is left out.
      int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue());
      if (d > bestDistance) bestDistance = d, best = c;
    }
  }
  return best;
}

// Thin strokes may cover no pixel fully; allow the little that shows.
bool nearlyEqual(Color a, Color b) {
  // The tolerance is 12 steps out of 255 for each channel; alpha is not compared.
  return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
         std::abs(a.blue() - b.blue()) <= 12;
}

TEST_F(SVGIconTest, RowOfIconsIsTintedAndSizedInBothThemes) {
  struct Shown {
    const char* theme;
    ui::ThemeData data;
    Color background;
  };
  const Shown themes[] = {{"light", MyThemeManager::light(), ui::Color(0xFFFAFAFA)},
                          {"dark", MyThemeManager::dark(), ui::Color(0xFF303030)}};
  for (const Shown& shown : themes) {
    // The four icons take 18 + 18 + 32 + 12 = 80 pixels in width, which fits the 200 pixel window,
    // so the row squeezes none of them. Two take the theme's icon colour, one the accent and one
    // its own colour.
    show(shown.data, ui::Row({
                         .mainAxisSize = ui::MainAxisSize::min,
                         .children = {SVGIcon({.key = ui::ValueKey("plain"), .name = "bin-1"}),
                                      SVGIcon({.key = ui::ValueKey("selected"), .name = "check-1", .selected = true}),
                                      SVGIcon({.key = ui::ValueKey("big"), .name = "folder-open", .color = Color(0xFFB00020), .size = 32}),
                                      SVGIcon({.key = ui::ValueKey("small"), .name = "close", .size = 12})},
                     }));
    const Color themeIcon = shown.data.iconTheme.color;
    struct Expect {
      const char* key;
      double size;
      Color color;
    };
    const Expect expects[] = {
        {"plain", 18, themeIcon}, {"selected", 18, kAccent}, {"big", 32, Color(0xFFB00020)}, {"small", 12, themeIcon}};
    tester.pumpAndSettle();  // the icons fade from the previous theme's colours
    ui::Image image = tester.renderImage(shown.background);
    // The saved picture is for looking at; the checks below use the image rendered above.
    tester.saveImage(std::string(test_paths::buildDir()) + "/icon_row_" + shown.theme + ".png", shown.background);
    for (const Expect& e : expects) {
      ui::Rect box = tester.getRect(ui::find::byKey(ui::ValueKey<std::string>(e.key)));
      EXPECT_EQ(box.width(), e.size) << shown.theme << " " << e.key;
      EXPECT_EQ(box.height(), e.size) << shown.theme << " " << e.key;
      // A half-transparent tint shows blended with the background.
      Color expected = Color::lerp(shown.background, e.color.withAlpha(255), e.color.opacity());
      // A blank icon fails here too, since its strongest pixel would be the background.
      EXPECT_TRUE(nearlyEqual(strongestPixel(image, box, shown.background), expected)) << shown.theme << " " << e.key;
    }
  }
  EXPECT_TRUE(logged.empty());
}

TEST_F(SVGIconTest, ColourChangesFadeAndARestartFadesFromThePreviousTarget) {
  const ui::ThemeData light = MyThemeManager::light();
  show(light, SVGIcon({.name = "bin-1", .color = kGrey}));
  EXPECT_EQ(drawnColor(), kGrey);  // the first colour shows at once

  show(light, SVGIcon({.name = "bin-1", .color = kAccent}));
  // 400 ms is the halfway point, so the whole fade lasts 800 ms at an even pace.
  tester.pump(400ms);
  EXPECT_EQ(drawnColor(), Color::lerp(kGrey, kAccent, 0.5));

  // An unchanged colour leaves the fade running.
  show(light, SVGIcon({.name = "bin-1", .color = kAccent}));
  // 400 + 200 = 600 ms of 800 gives 0.75. Had the repeated colour restarted the fade, the mix
  // would be further back.
  tester.pump(200ms);
  EXPECT_EQ(drawnColor(), Color::lerp(kGrey, kAccent, 0.75));

  show(light, SVGIcon({.name = "bin-1", .color = ui::Colors::red}));
  // The fade was at three quarters, yet the new one starts from the full accent colour, the target
  // it was heading for, and not from the mix on screen.
  EXPECT_EQ(drawnColor(), kAccent);
  tester.pump(400ms);
  EXPECT_EQ(drawnColor(), Color::lerp(kAccent, ui::Colors::red, 0.5));
  tester.pumpAndSettle();
  EXPECT_EQ(drawnColor(), ui::Colors::red);
}

TEST_F(SVGIconTest, AMissingFileLeavesABlankSquareAndWarnsOnEachBuild) {
  show(MyThemeManager::light(), SVGIcon({.key = ui::ValueKey("missing"), .name = "no-such-icon", .size = 20}));
  // The key finds the icon itself, which keeps its 20 by 20 place in the layout although no image
  // is built inside it.
  EXPECT_EQ(tester.getSize(ui::find::byKey(ui::ValueKey("missing"))), (ui::Size{20, 20}));
  EXPECT_FALSE(tester.any(ui::find::byType<ui::SvgImage>()));
  // Fatal on failure, because the next line reads the first entry.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("[SVGIcon] 图标缺失: no-such-icon ("), std::string::npos);
  // The new size makes the icon build again, which adds a second warning: a name already reported
  // is not silenced.
  show(MyThemeManager::light(), SVGIcon({.key = ui::ValueKey("missing"), .name = "no-such-icon", .size = 24}));
  EXPECT_EQ(logged.size(), 2u);
}

TEST_F(SVGIconTest, LightButtonIsARoundSwatchWithACheckWhenSelected) {
  int presses = 0;
  show(MyThemeManager::light(), ui::Row({
                                    .mainAxisSize = ui::MainAxisSize::min,
                                    .children = {LightButton({.key = ui::ValueKey("on"), .size = 16, .color = ui::Colors::red,
                                                              .selected = true, .onPressed = [&] { ++presses; }}),
                                                 LightButton({.key = ui::ValueKey("off"), .size = 22, .color = ui::Colors::blue})},
                                }));
  // The button is 16 larger than its swatch in both directions: 16 gives 32 and 22 gives 38, which
  // leaves a margin of 8 on each side.
  EXPECT_EQ(tester.getSize(ui::find::byKey(ui::ValueKey("on"))), (ui::Size{32, 32}));
  EXPECT_EQ(tester.getSize(ui::find::byKey(ui::ValueKey("off"))), (ui::Size{38, 38}));
  // One icon for two buttons: the unselected one has no check.
  EXPECT_EQ(tester.count(ui::find::byType<SVGIcon>()), 1);
  EXPECT_EQ(tester.widget<SVGIcon>(ui::find::byType<SVGIcon>()).args.name, "check-1");

  ui::Image image = tester.renderImage();
  ui::Rect on = tester.getRect(ui::find::byKey(ui::ValueKey("on")));
  // The swatch's centre is at (16, 16) with a radius of 8. The point (9, 16) lies 7 from it,
  // inside the circle near its left edge and away from the check. The point (9, 9) lies about 9.9
  // from it, outside the circle but inside its bounding square, so a square swatch would fail.
  EXPECT_EQ(image.pixelAt(int(on.left + 9), int(on.top + 16)), ui::Colors::red);  // inside the circle
  EXPECT_EQ(image.pixelAt(int(on.left + 9), int(on.top + 9)), ui::Colors::white);  // outside its corner

  tester.tap(ui::find::byKey(ui::ValueKey("on")));
  tester.tap(ui::find::byKey(ui::ValueKey("off")));  // disabled
  // The callback belongs to the first button, so the tap on the second adds nothing.
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace folivra
