/*
 * Checks the app's light, dark and overlay themes, mostly by comparing colours and sizes they
 * return with literal values. Most tests call the static factories of MyThemeManager and read
 * fields or extensions directly. Two go through widgets: one renders a radio and measures its
 * pixels, the other looks up theme extensions from a build context. Each test builds the themes it
 * needs, so the tests share only the two colour constants and the contrast helper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "theme.h"
#include "ui/material/theme.h"
#include "ui/material/toggleable.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace folivra {
namespace {

using ui::Color;
using namespace Greys;

// The top byte is alpha: 0xFF here is opaque, while 0xB3 in the next constant is 179 of 255, or
// about 70 percent.
constexpr Color kAccent{0xFF3069FE};
constexpr Color kWhite70{0xB3FFFFFF};

TEST(MyThemeManager, LightAndDarkCarryTheirSettings) {
  // One setting with its expected value in each theme. The reader is a plain function pointer, so
  // the lambdas in the table must stay without captures to convert to it.
  struct Row {
    const char* setting;
    Color light, dark;
    Color (*read)(const ui::ThemeData&);
  };
  const Row rows[] = {
      {"primary", g100, g900, [](const ui::ThemeData& t) { return t.primaryColor; }},
      {"primary dark", g200, Color(0xFF141414), [](const ui::ThemeData& t) { return t.primaryColorDark; }},
      {"dialog", g50, Color(0xFF141414), [](const ui::ThemeData& t) { return t.dialogBackgroundColor; }},
      {"divider", g400, Color(0xFF181818), [](const ui::ThemeData& t) { return t.dividerColor; }},
      {"unselected", g500, Color(0x333069FE), [](const ui::ThemeData& t) { return t.unselectedWidgetColor; }},
      {"disabled", g500, Color(0x1FFFFFFF), [](const ui::ThemeData& t) { return t.disabledColor; }},
      {"on primary", g800, ui::Colors::white, [](const ui::ThemeData& t) { return t.colorScheme.onPrimary; }},
      {"secondary", kAccent, kAccent, [](const ui::ThemeData& t) { return t.colorScheme.secondary; }},
      {"surface", ui::Colors::white, g800, [](const ui::ThemeData& t) { return t.colorScheme.surface; }},
      {"on primary container", g700, Color(0x99FFFFFF),
       [](const ui::ThemeData& t) { return t.colorScheme.onPrimaryContainer; }},
      {"outline", g400, g850, [](const ui::ThemeData& t) { return t.colorScheme.outline; }},
      {"background", g300, g800, [](const ui::ThemeData& t) { return t.colorScheme.background; }},
      {"cursor", g700, kWhite70, [](const ui::ThemeData& t) { return t.textSelectionTheme.cursorColor; }},
      {"selection", Color(0x666099FE), kAccent, [](const ui::ThemeData& t) { return t.textSelectionTheme.selectionColor; }},
      {"icon", Color(0xFF5F6368), kWhite70, [](const ui::ThemeData& t) { return t.iconTheme.color; }},
      {"popup text", Color(0xDD000000), kWhite70,
       [](const ui::ThemeData& t) { return *t.popupMenuTheme.textStyle.color; }},
      {"toggleable", kAccent, kAccent, [](const ui::ThemeData& t) { return t.toggleableActiveColor(); }},
      {"switch track", Color(0x803069FE), Color(0x803069FE),
       [](const ui::ThemeData& t) { return *t.switchTheme.selectedTrackColor; }},
  };
  const ui::ThemeData light = MyThemeManager::light(), dark = MyThemeManager::dark();
  // EXPECT_EQ does not stop the test, so one run reports every row that differs, and the streamed
  // setting name tells which row it was.
  for (const Row& row : rows) {
    EXPECT_EQ(row.read(light), row.light) << row.setting;
    EXPECT_EQ(row.read(dark), row.dark) << row.setting;
  }
  // The dark theme sets its own focus colour, while the light one must keep the toolkit's default,
  // so that side is compared with the stock theme and not with a literal.
  EXPECT_EQ(dark.focusColor, kAccent);
  EXPECT_EQ(light.focusColor, ui::ThemeData::light().focusColor);
  for (const ui::ThemeData* theme : {&light, &dark}) {
    EXPECT_EQ(theme->iconTheme.size, 18);
    EXPECT_EQ(theme->sliderTheme.trackHeight, 3);
    EXPECT_EQ(theme->tooltipTheme.waitDuration, std::chrono::milliseconds(500));
    EXPECT_EQ(theme->popupMenuTheme.elevation, 10);
    // Compares the whole struct: a button theme field not named here must still have its default
    // value.
    EXPECT_EQ(theme->buttonTheme, (ui::ButtonThemeData{.textColor = kAccent, .minWidth = 88, .height = 36}));
  }
  EXPECT_EQ(light.textTheme.labelLarge.fontSize, 13);
  EXPECT_EQ(dark.textTheme, ui::ThemeData::dark().textTheme);
  // The lookup returns a pointer, null when the theme has no such extension, as the last check of
  // this test shows for the overlay extension.
  EXPECT_EQ(*light.extension<ThemeEx>(), ThemeEx::light);
  EXPECT_EQ(*dark.extension<ThemeEx>(), ThemeEx::dark);
  EXPECT_EQ(light.extension<MyOverlayTheme>(), nullptr);
}

TEST(ThemeEx, SlotsDifferByThemeAndBlend) {
  EXPECT_EQ(ThemeEx::light.textColor, g700);
  EXPECT_EQ(ThemeEx::dark.textColor, kWhite70);
  EXPECT_EQ(ThemeEx::light.tabbarColor, Color(0xFFE5E5E5));
  EXPECT_EQ(ThemeEx::dark.thumbnailColor, Color(0xDD000000));
  EXPECT_EQ(ThemeEx::light.menuHighlightColor, Color(0xFF6099FE));
  EXPECT_EQ(ThemeEx::dark.findHighlightColor, Color(0xFF2962FF));

  // The expected halves come from Color::lerp on the two end colours, so the test fixes which
  // slots are blended and leaves rounding to the toolkit. At 1 the result must equal the dark set
  // in full.
  auto half = ThemeEx::light.lerp(ThemeEx::dark, 0.5);
  EXPECT_EQ(half->fieldColor, Color::lerp(ui::Colors::white, g800, 0.5));
  EXPECT_EQ(half->thumbnailColor, Color::lerp(ui::Colors::white, Color(0xDD000000), 0.5));
  EXPECT_EQ(*ThemeEx::light.lerp(ThemeEx::dark, 1), ThemeEx::dark);

  // The theme's own blend carries the extension along.
  auto blended = ui::ThemeData::lerp(MyThemeManager::light(), MyThemeManager::dark(), 0.5);
  EXPECT_EQ(blended.extension<ThemeEx>()->panelColor, Color::lerp(ui::Colors::white, g900, 0.5));
}

TEST(MyThemeManager, OverlayIsDarkAndOnlyItsBarsAndIconsFollowTheWindow) {
  // These values must come out the same whichever window brightness is passed in; the overlay
  // stays dark even over a light window.
  for (Brightness window : {Brightness::light, Brightness::dark}) {
    ui::ThemeData overlay = MyThemeManager::overlay(window);
    EXPECT_EQ(overlay.brightness, ui::Brightness::dark);
    EXPECT_EQ(*overlay.extension<ThemeEx>(), ThemeEx::dark);
    EXPECT_EQ(overlay.toggleableActiveColor(), kAccent);
    EXPECT_EQ(overlay.sliderTheme.activeTrackColor, kAccent);
    EXPECT_EQ(overlay.sliderTheme.inactiveTrackColor, Color(0xFF141414));
  }
  // Not const, because the icon theme and extensions are overwritten further down. Their own
  // checks must come before that, or they would compare the copied values.
  ui::ThemeData onLight = MyThemeManager::overlay(Brightness::light);
  ui::ThemeData onDark = MyThemeManager::overlay(Brightness::dark);
  EXPECT_EQ(onLight.extension<MyOverlayTheme>()->barColor, g900);
  EXPECT_EQ(onLight.extension<MyOverlayTheme>()->barButtonColor, g800);
  EXPECT_EQ(onDark.extension<MyOverlayTheme>()->barColor, g800);
  EXPECT_EQ(onDark.extension<MyOverlayTheme>()->barButtonColor, g700);
  EXPECT_EQ(onLight.iconTheme, (ui::IconThemeData{.size = 18, .color = g200}));
  EXPECT_EQ(onDark.iconTheme, (ui::IconThemeData{.size = 18, .color = kWhite70}));

  // Apart from what follows the window, the two are the same theme.
  onLight.iconTheme = onDark.iconTheme;
  onLight.extensions = onDark.extensions;  // their slots were compared above
  // Whole-theme equality catches any further field that starts to depend on the window brightness.
  EXPECT_EQ(onLight, onDark);
}

TEST(MyThemeManager, WindowColoursFollowTheBrightness) {
  EXPECT_EQ(MyThemeManager::editorBackgroundColor(Brightness::light), g300);
  EXPECT_EQ(MyThemeManager::editorBackgroundColor(Brightness::dark), g800);
  EXPECT_EQ(MyThemeManager::editorPageBorderColor(Brightness::light), g400);
  EXPECT_EQ(MyThemeManager::editorPageBorderColor(Brightness::dark), ui::Colors::black);
  EXPECT_EQ(MyThemeManager::defaultTextStyle(Brightness::light).color, g700);
  EXPECT_EQ(MyThemeManager::defaultTextStyle(Brightness::dark).color, kWhite70);
}

// The contrast of two opaque colours as used for legibility: 1 (none) to 21.
double contrast(Color a, Color b) {
  auto luminance = [](Color c) {
    auto channel = [](int value) {
      const double v = value / 255.0;
      // Undoes the sRGB encoding, which is linear near black and a power curve above. A channel of
      // 10 gives 0.0392 and takes the linear branch, 11 gives 0.0431 and takes the curve.
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white has luminance 1 and black 0. Alpha is not read, hence the
    // need for opaque colours.
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
  };
  const double x = luminance(a), y = luminance(b);
  // Dividing the lighter by the darker makes the argument order irrelevant. White on black gives
  // 1.05 / 0.05 = 21, and equal colours give 1.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// An empty radio of a dialog (Compress's image quality, Split's options),
// as drawn: its ring stands out from the dialog in the dark theme at least
// as much as in the light one.
TEST(MyThemeManager, AnEmptyRadioStandsOutInBothThemes) {
  auto ringContrast = [](const ui::ThemeData& theme) {
    ui::WidgetTester tester{{80, 80}};
    // The value 2 differs from the group value 1, which leaves the radio unselected. The box
    // behind it is painted in the dialog colour, the same one the pixels are compared with.
    tester.pumpWidget(ui::Theme({
        .data = theme,
        .child = ui::ColoredBox(
            {.color = theme.dialogBackgroundColor,
             .child = ui::Center(
                 {.child = ui::Radio<int>({.value = 2, .groupValue = 1, .onChanged = [](int) {}})})}),
    }));
    const ui::Image image = tester.renderImage();
    // Starts at 1, the lowest ratio contrast can return, so a row with no visible ring yields 1.
    double strongest = 1;
    // Row 40 is the middle of the 80 high surface and so crosses the centred radio. Taking the
    // maximum ignores the background and the softer edge pixels.
    for (int x = 0; x < image.width(); ++x)
      strongest = std::max(strongest, contrast(image.pixelAt(x, 40), theme.dialogBackgroundColor));
    return strongest;
  };
  const double light = ringContrast(MyThemeManager::light());
  // Keeps the comparison below meaningful: if neither theme drew a ring, both sides would be 1 and
  // the second check alone would pass.
  EXPECT_GT(light, 2);
  EXPECT_GE(ringContrast(MyThemeManager::dark()), light);
}

TEST(ThemeEx, OfReadsTheContextsThemeAndAThemeWithoutItIsAnError) {
  ui::WidgetTester tester;
  Color seen;
  bool threw = false;
  // The builder writes its findings to the locals above by reference, so they hold results only
  // once pumpWidget has built the tree.
  auto reader = ui::Builder({.builder = [&](ui::BuildContext& context) -> ui::WidgetRef {
    seen = ThemeEx::of(context).textColor;
    // Caught inside the builder, so the expected error does not travel up through the widget
    // build. An exception not derived from std::logic_error would still escape.
    try {
      MyOverlayTheme::of(context);
    } catch (const std::logic_error&) {
      threw = true;
    }
    return ui::SizedBox({});
  }});
  tester.pumpWidget(ui::Theme({.data = MyThemeManager::dark(), .child = reader}));
  // The dark theme's text colour, which differs from the light one's g700, so it shows that the
  // lookup found the theme placed above the reader.
  EXPECT_EQ(seen, kWhite70);
  EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace folivra
