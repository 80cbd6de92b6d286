/*
 * Checks that themes can be blended, extended with an application's own colours and followed by
 * the widgets below them. BrandColors plays the application's extension and withBrand attaches it,
 * so the tests can find it by type, blend it along with its theme and read it through a build
 * context.
 */
#include <gtest/gtest.h>

#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace ui {
namespace {

// An application's own colour slots, as screens use them.
struct BrandColors : ThemeExtension<BrandColors> {
  explicit BrandColors(Color text) : text(text) {}
  // Returns a new object and leaves both ends as they are, since extensions are shared as const.
  std::shared_ptr<const BrandColors> lerp(const BrandColors& other, double t) const {
    return std::make_shared<BrandColors>(Color::lerp(text, other.text, t));
  }
  Color text;
};

// Takes the theme by value, so the caller's own copy gains no extension.
ThemeData withBrand(ThemeData theme, Color text) {
  theme.addExtension(std::make_shared<const BrandColors>(text));
  return theme;
}

TEST(ThemeData, LerpBlendsColoursAndSizesAndSwitchesChoicesHalfway) {
  ThemeData light = withBrand(ThemeData::light(), Color(0xFF000000));
  ThemeData dark = withBrand(ThemeData::dark(), Color(0xFFFFFFFF));
  // The blend at 0.25 is expected to give 5, which puts the light theme's height at 4: 4 + 0.25 *
  // (8 - 4) = 5.
  dark.sliderTheme.trackHeight = 8;

  EXPECT_EQ(ThemeData::lerp(light, dark, 0), light);
  ThemeData end = ThemeData::lerp(light, dark, 1);
  EXPECT_EQ(end.canvasColor, dark.canvasColor);
  EXPECT_EQ(end.extension<BrandColors>()->text, Color(0xFFFFFFFF));

  ThemeData early = ThemeData::lerp(light, dark, 0.25);
  // Brightness has no value in between, so the tests pin one point on either side of the half.
  EXPECT_EQ(early.brightness, Brightness::light);
  EXPECT_EQ(early.sliderTheme.trackHeight, 5);
  // A quarter of 255 is 63.75, which rounds to 64, or 0x40 in each channel.
  EXPECT_EQ(early.extension<BrandColors>()->text, Color(0xFF404040));
  EXPECT_EQ(early.cardColor, Color::lerp(light.cardColor, dark.cardColor, 0.25));
  EXPECT_EQ(early.textTheme.bodyMedium.color, Color::lerp(*light.textTheme.bodyMedium.color, *dark.textTheme.bodyMedium.color, 0.25));
  EXPECT_EQ(ThemeData::lerp(light, dark, 0.75).brightness, Brightness::dark);
}

TEST(ThemeData, ExtensionsAreFoundByTypeAndTheActiveColourFollowsTheCheckbox) {
  ThemeData theme = ThemeData::light();
  // A missing extension gives null here, whereas Theme::extensionOf throws.
  EXPECT_EQ(theme.extension<BrandColors>(), nullptr);
  theme = withBrand(theme, Color(0xFF123456));
  EXPECT_EQ(theme.extension<BrandColors>()->text, Color(0xFF123456));

  EXPECT_EQ(theme.toggleableActiveColor(), theme.colorScheme.secondary);
  theme.checkboxTheme.selectedFillColor = Color(0xFF3069FE);
  EXPECT_EQ(theme.toggleableActiveColor(), Color(0xFF3069FE));
}

TEST(Theme, DependantsRebuildWhenTheThemeChanges) {
  WidgetTester tester;
  int builds = 0;
  Color seen;
  // The same `reader` goes into both pumps, so just the theme above it differs when the second
  // build is counted.
  auto reader = Builder({.builder = [&](BuildContext& context) -> WidgetRef {
    ++builds;
    seen = Theme::extensionOf<BrandColors>(context).text;
    return SizedBox({});
  }});
  auto show = [&](Color text) { tester.pumpWidget(Theme({.data = withBrand(ThemeData::light(), text), .child = reader})); };
  show(Color(0xFF111111));
  EXPECT_EQ(seen, Color(0xFF111111));
  show(Color(0xFF222222));
  EXPECT_EQ(seen, Color(0xFF222222));
  EXPECT_EQ(builds, 2);

  // Without a theme: the standard light one, and a missing extension is an error.
  tester.pumpWidget(Builder({.builder = [&](BuildContext& context) -> WidgetRef {
    EXPECT_EQ(Theme::of(context).brightness, Brightness::light);
    EXPECT_THROW(Theme::extensionOf<BrandColors>(context), std::logic_error);
    return SizedBox({});
  }}));
}

}  // namespace
}  // namespace ui
