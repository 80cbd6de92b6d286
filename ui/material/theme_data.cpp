/*
 * Supplies the standard light and dark themes and blends two themes for animation. ThemeData::lerp
 * copies the nearer theme, then overwrites the fields that can blend, handing colour schemes, text
 * themes and text styles to their own functions and single values to the small helpers at the top.
 * A field that no step overwrites keeps the nearer theme's value and so switches halfway. Inputs
 * are left unchanged, and results are returned as new values.
 */
#include "ui/material/theme_data.h"

#include <cmath>

namespace ui {

namespace {

// Does not clamp t, so values outside 0 to 1 extrapolate. From 4 to 8 at 0.25 gives 5.
double lerpDouble(double a, double b, double t) { return a + (b - a) * t; }

// For values with nothing in between, such as an enum or an unset optional. The result refers to
// one of the arguments, so a caller must copy it before they go away, as the callers here do.
template <class T>
const T& pick(const T& a, const T& b, double t) {
  // Exactly halfway already gives b.
  return t < 0.5 ? a : b;
}

// An unset side has no colour to blend with, because its default is chosen where the theme is
// read. The whole optional then switches halfway: from unset to red, 0.4 gives unset and 0.5 gives
// red.
std::optional<Color> lerpOptional(std::optional<Color> a, std::optional<Color> b, double t) {
  if (a && b) return Color::lerp(*a, *b, t);
  return pick(a, b, t);
}

// The same rule for numbers: 14 to 16 at 0.5 gives 15, but unset to 16 at 0.5 gives 16 at once.
std::optional<double> lerpOptional(std::optional<double> a, std::optional<double> b, double t) {
  if (a && b) return lerpDouble(*a, *b, t);
  return pick(a, b, t);
}

// Starts from a copy of the nearer style, so fields not assigned below, such as the font weight,
// switch halfway while colours and measures blend. A further field that should change smoothly
// needs its own line here.
TextStyle lerpStyle(const TextStyle& a, const TextStyle& b, double t) {
  TextStyle style = pick(a, b, t);
  style.color = lerpOptional(a.color, b.color, t);
  style.backgroundColor = lerpOptional(a.backgroundColor, b.backgroundColor, t);
  style.decorationColor = lerpOptional(a.decorationColor, b.decorationColor, t);
  style.fontSize = lerpOptional(a.fontSize, b.fontSize, t);
  style.letterSpacing = lerpOptional(a.letterSpacing, b.letterSpacing, t);
  style.height = lerpOptional(a.height, b.height, t);
  return style;
}

// Fields not named here keep the defaults of TextStyle. Designated initializers have to follow the
// order in which the struct declares its fields.
TextStyle style(double size, FontWeight weight, double letterSpacing, Color color) {
  return {.color = color, .fontSize = size, .fontWeight = weight, .letterSpacing = letterSpacing};
}

// The 2021 type scale; display styles are a shade lighter than the rest.
TextTheme typography(Color display, Color body) {
  using enum FontWeight;
  // The display colour also goes to the two larger headlines and to bodySmall, while headlineSmall
  // already takes the body colour.
  return {
      .displayLarge = style(57, w400, -0.25, display),
      .displayMedium = style(45, w400, 0, display),
      .displaySmall = style(36, w400, 0, display),
      .headlineLarge = style(32, w400, 0, display),
      .headlineMedium = style(28, w400, 0, display),
      .headlineSmall = style(24, w400, 0, body),
      .titleLarge = style(22, w400, 0, body),
      .titleMedium = style(16, w500, 0.15, body),
      .titleSmall = style(14, w500, 0.1, body),
      .bodyLarge = style(16, w400, 0.5, body),
      .bodyMedium = style(14, w400, 0.25, body),
      .bodySmall = style(12, w400, 0.4, display),
      .labelLarge = style(14, w500, 0.1, body),
      .labelMedium = style(12, w500, 0.5, body),
      .labelSmall = style(11, w500, 0.5, body),
  };
}

// The light theme uses all three; the dark theme shares only the teal and has its own primary and
// error colours.
constexpr Color kBlue{0xFF2196F3}, kTeal{0xFF03DAC6}, kRed{0xFFB00020};

}  // namespace

// Blends every colour of the scheme separately; only the brightness switches halfway.
ColorScheme ColorScheme::lerp(const ColorScheme& a, const ColorScheme& b, double t) {
  // The pointer to member picks the same field from both schemes, so the two sides of a blend
  // cannot get mixed up.
  auto mix = [&](Color ColorScheme::*slot) { return Color::lerp(a.*slot, b.*slot, t); };
  // A colour left out of this list would still compile but would hold its default instead of a
  // blend, so a field added to ColorScheme must be added here too.
  return {
      .brightness = pick(a.brightness, b.brightness, t),
      .primary = mix(&ColorScheme::primary),
      .onPrimary = mix(&ColorScheme::onPrimary),
      .secondary = mix(&ColorScheme::secondary),
      .onSecondary = mix(&ColorScheme::onSecondary),
      .error = mix(&ColorScheme::error),
      .onError = mix(&ColorScheme::onError),
      .surface = mix(&ColorScheme::surface),
      .onSurface = mix(&ColorScheme::onSurface),
      .primaryContainer = mix(&ColorScheme::primaryContainer),
      .onPrimaryContainer = mix(&ColorScheme::onPrimaryContainer),
      .outline = mix(&ColorScheme::outline),
      .background = mix(&ColorScheme::background),
      .onBackground = mix(&ColorScheme::onBackground),
  };
}

// Works on a copy and leaves this theme untouched. If `other` sets just a colour, all fifteen
// styles take that colour and keep their own sizes and weights.
TextTheme TextTheme::apply(const TextStyle& other) const {
  TextTheme result = *this;
  // The pointers lead into `result`, so merging through them changes the copy. A style missing
  // from the list would silently stay unmerged.
  for (TextStyle* s : {&result.displayLarge, &result.displayMedium, &result.displaySmall, &result.headlineLarge,
                       &result.headlineMedium, &result.headlineSmall, &result.titleLarge, &result.titleMedium,
                       &result.titleSmall, &result.bodyLarge, &result.bodyMedium, &result.bodySmall,
                       &result.labelLarge, &result.labelMedium, &result.labelSmall}) {
    *s = s->merge(other);
  }
  return result;
}

// Blends role by role, never across roles: a bodyMedium of size 14 in `a` and 18 in `b` gives 16
// at 0.5.
TextTheme TextTheme::lerp(const TextTheme& a, const TextTheme& b, double t) {
  auto mix = [&](TextStyle TextTheme::*slot) { return lerpStyle(a.*slot, b.*slot, t); };
  return {
      .displayLarge = mix(&TextTheme::displayLarge),
      .displayMedium = mix(&TextTheme::displayMedium),
      .displaySmall = mix(&TextTheme::displaySmall),
      .headlineLarge = mix(&TextTheme::headlineLarge),
      .headlineMedium = mix(&TextTheme::headlineMedium),
      .headlineSmall = mix(&TextTheme::headlineSmall),
      .titleLarge = mix(&TextTheme::titleLarge),
      .titleMedium = mix(&TextTheme::titleMedium),
      .titleSmall = mix(&TextTheme::titleSmall),
      .bodyLarge = mix(&TextTheme::bodyLarge),
      .bodyMedium = mix(&TextTheme::bodyMedium),
      .bodySmall = mix(&TextTheme::bodySmall),
      .labelLarge = mix(&TextTheme::labelLarge),
      .labelMedium = mix(&TextTheme::labelMedium),
      .labelSmall = mix(&TextTheme::labelSmall),
  };
}

// The control themes given as {} keep their member defaults: their colours stay unset, so controls
// fall back to the scheme (a selected checkbox becomes teal), and the slider track stays 4 high.
// Setting a colour there would cut that control off from later changes to the scheme.
ThemeData ThemeData::light() {
  // The top byte is the alpha: 0xDD of 0xFF is about 87 percent opaque.
  const Color black87{0xDD000000};
  return {
      .brightness = Brightness::light,
      .primaryColor = kBlue,
      .primaryColorLight = Color(0xFFBBDEFB),
      .primaryColorDark = Color(0xFF1976D2),
      .canvasColor = Color(0xFFFAFAFA),
      .dialogBackgroundColor = Colors::white,
      .cardColor = Colors::white,
      .dividerColor = Color(0x1F000000),
      .unselectedWidgetColor = Color(0x8A000000),
      .disabledColor = Color(0x61000000),
      .focusColor = Color(0x1F000000),
      .hoverColor = Color(0x0A000000),
      .highlightColor = Color(0x66BCBCBC),
      .splashColor = Color(0x66C8C8C8),
      .colorScheme = {.brightness = Brightness::light,
                      .primary = kBlue, .onPrimary = Colors::white,
                      .secondary = kTeal, .onSecondary = Colors::black,
                      .error = kRed, .onError = Colors::white,
                      .surface = Colors::white, .onSurface = Colors::black,
                      .primaryContainer = Color(0xFFBBDEFB), .onPrimaryContainer = Colors::black,
                      .outline = Color(0x1F000000),
                      .background = Color(0xFFFAFAFA), .onBackground = Colors::black},
      .textTheme = typography(Color(0x8A000000), black87),
      .textSelectionTheme = {.cursorColor = kBlue, .selectionColor = kBlue.withAlpha(0x66)},
      .iconTheme = {.size = 24, .color = black87},
      .buttonTheme = {.textColor = black87},
      .floatingActionButtonForegroundColor = Colors::black,
      .popupMenuTheme = {.elevation = 8, .textStyle = style(16, FontWeight::w400, 0.5, black87)},
      .checkboxTheme = {},
      .radioTheme = {},
      .switchTheme = {},
      .sliderTheme = {},
      .tooltipTheme = {.waitDuration = std::chrono::milliseconds(0),
                       .backgroundColor = Color(0xE6616161),
                       .textStyle = {.color = Colors::white, .fontSize = 12}},
      .progressIndicatorTheme = {},
      .visualDensity = VisualDensity::adaptivePlatformDensity(),
      .extensions = {},
  };
}

// Sets the same fields as light(); a field added to one belongs in the other. Divider, focus and
// hover keep the light theme's alpha but turn from black to white so they show on dark surfaces.
// Brightness is stated both in the theme and in its scheme, and the two must agree.
ThemeData ThemeData::dark() {
  const Color grey850{0xFF303030}, grey800{0xFF424242}, grey900{0xFF212121};
  return {
      .brightness = Brightness::dark,
      .primaryColor = grey900,
      .primaryColorLight = Color(0xFF9E9E9E),
      .primaryColorDark = Colors::black,
      .canvasColor = grey850,
      .dialogBackgroundColor = grey800,
      .cardColor = grey800,
      .dividerColor = Color(0x1FFFFFFF),
      .unselectedWidgetColor = Color(0xB3FFFFFF),
      .disabledColor = Color(0x62FFFFFF),
      .focusColor = Color(0x1FFFFFFF),
      .hoverColor = Color(0x0AFFFFFF),
      .highlightColor = Color(0x40CCCCCC),
      .splashColor = Color(0x40CCCCCC),
      .colorScheme = {.brightness = Brightness::dark,
                      .primary = Color(0xFF90CAF9), .onPrimary = Colors::black,
                      .secondary = kTeal, .onSecondary = Colors::black,
                      .error = Color(0xFFCF6679), .onError = Colors::black,
                      .surface = grey800, .onSurface = Colors::white,
                      .primaryContainer = grey900, .onPrimaryContainer = Colors::white,
                      .outline = Color(0x1FFFFFFF),
                      .background = grey850, .onBackground = Colors::white},
      .textTheme = typography(Color(0xB3FFFFFF), Colors::white),
      .textSelectionTheme = {.cursorColor = Color(0xFF90CAF9), .selectionColor = Color(0x6690CAF9)},
      .iconTheme = {.size = 24, .color = Colors::white},
      .buttonTheme = {.textColor = Colors::white},
      .floatingActionButtonForegroundColor = Colors::black,
      .popupMenuTheme = {.elevation = 8, .textStyle = style(16, FontWeight::w400, 0.5, Colors::white)},
      .checkboxTheme = {},
      .radioTheme = {},
      .switchTheme = {},
      .sliderTheme = {},
      .tooltipTheme = {.waitDuration = std::chrono::milliseconds(0),
                       .backgroundColor = Color(0xE6FFFFFF),
                       .textStyle = {.color = Colors::black, .fontSize = 12}},
      .progressIndicatorTheme = {},
      .visualDensity = VisualDensity::adaptivePlatformDensity(),
      .extensions = {},
  };
}

ThemeData ThemeData::lerp(const ThemeData& a, const ThemeData& b, double t) {
  // The ends themselves, so a settled animation gives an equal theme and
  // nothing below rebuilds.
  if (t <= 0) return a;
  // Returning the end itself also keeps its extension pointers. Theme equality compares those
  // pointers, not the objects behind them, so a freshly made but identical extension would count
  // as a change.
  if (t >= 1) return b;
  auto mix = [&](Color ThemeData::*slot) { return Color::lerp(a.*slot, b.*slot, t); };
  // The copy settles whatever is not written below: the brightness, the button's minimum width and
  // height, the tooltip's wait, and extensions that only one of the themes has.
  ThemeData r = pick(a, b, t);
  // The colours held directly by ThemeData. One missing here would jump halfway instead of
  // blending.
  for (Color ThemeData::*slot :
       {&ThemeData::primaryColor, &ThemeData::primaryColorLight, &ThemeData::primaryColorDark, &ThemeData::canvasColor,
        &ThemeData::dialogBackgroundColor, &ThemeData::cardColor, &ThemeData::dividerColor,
        &ThemeData::unselectedWidgetColor, &ThemeData::disabledColor, &ThemeData::focusColor, &ThemeData::hoverColor,
        &ThemeData::highlightColor, &ThemeData::splashColor, &ThemeData::floatingActionButtonForegroundColor}) {
    r.*slot = mix(slot);
  }
  r.colorScheme = ColorScheme::lerp(a.colorScheme, b.colorScheme, t);
  r.textTheme = TextTheme::lerp(a.textTheme, b.textTheme, t);
  // These braces fill fields by position, here and in the themes below. Reordering two fields of
  // the same type in the struct would swap their values without a compile error.
  r.textSelectionTheme = {Color::lerp(a.textSelectionTheme.cursorColor, b.textSelectionTheme.cursorColor, t),
                          Color::lerp(a.textSelectionTheme.selectionColor, b.textSelectionTheme.selectionColor, t)};
  r.iconTheme = {lerpDouble(a.iconTheme.size, b.iconTheme.size, t),
                 Color::lerp(a.iconTheme.color, b.iconTheme.color, t)};
  // Assigned alone so that minWidth and height keep the picked theme's values; a braced list with
  // just the colour would reset them to 88 and 36.
  r.buttonTheme.textColor = Color::lerp(a.buttonTheme.textColor, b.buttonTheme.textColor, t);
  r.popupMenuTheme = {lerpDouble(a.popupMenuTheme.elevation, b.popupMenuTheme.elevation, t),
                      lerpStyle(a.popupMenuTheme.textStyle, b.popupMenuTheme.textStyle, t)};
  // A colour unset in both themes stays unset, so the control goes on following the scheme, which
  // is itself blending.
  r.checkboxTheme = {lerpOptional(a.checkboxTheme.selectedFillColor, b.checkboxTheme.selectedFillColor, t),
                     lerpOptional(a.checkboxTheme.unselectedColor, b.checkboxTheme.unselectedColor, t)};
  r.radioTheme = {lerpOptional(a.radioTheme.selectedFillColor, b.radioTheme.selectedFillColor, t),
                  lerpOptional(a.radioTheme.unselectedColor, b.radioTheme.unselectedColor, t)};
  r.switchTheme = {lerpOptional(a.switchTheme.selectedThumbColor, b.switchTheme.selectedThumbColor, t),
                   lerpOptional(a.switchTheme.selectedTrackColor, b.switchTheme.selectedTrackColor, t)};
  r.sliderTheme = {lerpDouble(a.sliderTheme.trackHeight, b.sliderTheme.trackHeight, t),
                   lerpOptional(a.sliderTheme.activeTrackColor, b.sliderTheme.activeTrackColor, t),
                   lerpOptional(a.sliderTheme.inactiveTrackColor, b.sliderTheme.inactiveTrackColor, t),
                   lerpOptional(a.sliderTheme.thumbColor, b.sliderTheme.thumbColor, t),
                   lerpOptional(a.sliderTheme.overlayColor, b.sliderTheme.overlayColor, t)};
  // Set field by field because waitDuration is left to switch halfway.
  r.tooltipTheme.backgroundColor = Color::lerp(a.tooltipTheme.backgroundColor, b.tooltipTheme.backgroundColor, t);
  r.tooltipTheme.textStyle = lerpStyle(a.tooltipTheme.textStyle, b.tooltipTheme.textStyle, t);
  r.progressIndicatorTheme.color = lerpOptional(a.progressIndicatorTheme.color, b.progressIndicatorTheme.color, t);
  // Densities may be fractional on the way: from -2 to 0 at 0.25 gives -1.5, which makes a 40
  // pixel control 34 high.
  r.visualDensity = {lerpDouble(a.visualDensity.horizontal, b.visualDensity.horizontal, t),
                     lerpDouble(a.visualDensity.vertical, b.visualDensity.vertical, t)};
  // Walks the picked theme's extensions. One that only `a` has stays as it is until halfway and
  // then disappears; one that only `b` has appears at halfway.
  for (const auto& [type, extension] : r.extensions) {
    auto from = a.extensions.find(type), to = b.extensions.find(type);
    // Both sides come from the same type key, which meets lerpBase's condition that `other` has
    // the same type; it casts without a check. The assignment replaces the value of an existing
    // key and inserts nothing, so the loop's iterator stays valid.
    if (from != a.extensions.end() && to != b.extensions.end()) r.extensions[type] = from->second->lerpBase(*to->second, t);
  }
  return r;
}

}  // namespace ui
