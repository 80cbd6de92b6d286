/*
 * Builds the application's light, dark and overlay themes from a fixed palette and attaches its
 * own colours to them as theme extensions. The light and dark themes start from the toolkit's own,
 * set what differs, and pass through one shared step; the overlay theme starts from the finished
 * dark one. Both extension types blend and compare through a table of their colour members, so a
 * colour missing from its table takes part in neither. Functions without a brightness argument ask
 * the application window for it and hand on to the variant that takes it.
 */
#include "theme.h"

#include <array>

#include "ui/material/theme.h"
#include "ui/painting/lerp.h"
#include "window.h"

namespace folivra {

using ui::Color;
using ui::Colors::black;
using ui::Colors::white;
using namespace Greys;

namespace {

constexpr Color kAccent = MyThemeManager::kAccent;
constexpr Color kIconGrey{0xFF5F6368};
constexpr Color kNearBlack{0xFF141414};
// The first byte of a colour is its alpha: 0xB3 is 179 of 255, about 70 percent white.
constexpr Color kWhite70{0xB3FFFFFF};
constexpr auto kTooltipWait = std::chrono::milliseconds(500);

// The selection colours shared by every theme of the application.
void applyToggleables(ui::ThemeData& theme) {
  theme.checkboxTheme.selectedFillColor = kAccent;
  theme.radioTheme.selectedFillColor = kAccent;
  theme.switchTheme.selectedThumbColor = kAccent;
  // Half transparent (128 of 255), so that the thumb stands out from a track of the same accent.
  theme.switchTheme.selectedTrackColor = kAccent.withAlpha(128);
}

// What both themes set alike: buttons, tooltips, sliders, progress, popups.
void applyCommon(ui::ThemeData& theme, Color popupText) {
  theme.visualDensity = ui::VisualDensity::adaptivePlatformDensity();
  // Assigning a braced list replaces the whole button theme, as it does the popup menu theme
  // below; members not named fall back to their defaults. The other lines set single members and
  // keep the rest of what the toolkit's theme had.
  theme.buttonTheme = {.textColor = kAccent, .minWidth = 88, .height = 36};
  theme.tooltipTheme.waitDuration = kTooltipWait;
  theme.sliderTheme.trackHeight = 3;
  theme.progressIndicatorTheme.color = kAccent;
  theme.popupMenuTheme = {.elevation = 10, .textStyle = {.color = popupText, .fontSize = 13}};
  applyToggleables(theme);
}

// Blends member by member through pointers to members. The result starts as a copy of `a`, so a
// member that is not in `slots` keeps the value of `a` for every t.
template <class T, size_t N>
T lerpSlots(const T& a, const T& b, double t, const std::array<Color T::*, N>& slots) {
  T result = a;
  for (auto slot : slots) result.*slot = ui::lerp(a.*slot, b.*slot, t);
  return result;
}

// Stops at the first difference. Members outside `slots` are not looked at, so two values can
// compare equal while such a member differs.
template <class T, size_t N>
bool equalSlots(const T& a, const T& b, const std::array<Color T::*, N>& slots) {
  for (auto slot : slots)
    if (a.*slot != b.*slot) return false;
  return true;
}

using E = ThemeEx;
// A colour added to ThemeEx needs an entry here as well as a value in both `light` and `dark`.
// Without the entry it would jump instead of fading when the theme changes, and a change to it
// alone would go unnoticed by operator==.
constexpr std::array kThemeExSlots = {
    &E::textColor, &E::disabledTextColor, &E::secondaryTextColor, &E::tertiaryTextColor, &E::faintTextColor,
    &E::fieldColor, &E::dimmedFieldColor, &E::searchFieldColor, &E::buttonColor, &E::disabledButtonColor, &E::titlebarColor,
    &E::tabbarColor, &E::tabHoverColor, &E::borderColor, &E::fieldBorderColor, &E::panelColor,
    &E::panelHeaderColor, &E::panelDividerColor, &E::menuHighlightColor, &E::selectedTabButtonColor,
    &E::findHighlightColor, &E::thumbnailColor};
constexpr std::array kOverlaySlots = {&MyOverlayTheme::barColor, &MyOverlayTheme::barButtonColor};

}  // namespace

// The lambda is called on the spot, so the object can be filled step by step and still be const.
// It may run during program start, so static objects in other files should not read it while they
// are initialised.
const ThemeEx ThemeEx::light = [] {
  ThemeEx e;
  e.textColor = g700;
  e.disabledTextColor = g400;
  e.secondaryTextColor = g600;
  e.tertiaryTextColor = g500;
  e.faintTextColor = g400;
  e.fieldColor = white;
  e.dimmedFieldColor = g300;
  e.searchFieldColor = g300;
  e.buttonColor = white;
  e.disabledButtonColor = g100;
  e.titlebarColor = g100;
  e.tabbarColor = Color(0xFFE5E5E5);
  e.tabHoverColor = g50;
  e.borderColor = g300;
  e.fieldBorderColor = g350;
  e.panelColor = white;
  e.panelHeaderColor = white;
  e.panelDividerColor = g100;
  e.menuHighlightColor = Color(0xFF6099FE);
  e.selectedTabButtonColor = g500;
  e.findHighlightColor = Color(0xFFFFEB3B);
  e.thumbnailColor = white;
  return e;
}();

const ThemeEx ThemeEx::dark = [] {
  ThemeEx e;
  e.textColor = kWhite70;
  // White at falling strength on the dark surfaces: 0x8A is about 54 percent, 0x61 about 38, 0x3D
  // about 24 and 0x1F about 12. Being translucent, these texts take on some of whatever lies
  // behind them.
  e.disabledTextColor = Color(0x1FFFFFFF);
  e.secondaryTextColor = Color(0x8AFFFFFF);
  e.tertiaryTextColor = Color(0x61FFFFFF);
  e.faintTextColor = Color(0x3DFFFFFF);
  e.fieldColor = g800;
  e.dimmedFieldColor = black;
  e.searchFieldColor = black;
  e.buttonColor = g800;
  e.disabledButtonColor = g850;
  e.titlebarColor = g900;
  e.tabbarColor = g850;
  e.tabHoverColor = g800;
  e.borderColor = Color(0xFF262626);
  e.fieldBorderColor = Color(0xFF181818);
  e.panelColor = g900;
  e.panelHeaderColor = g850;
  e.panelDividerColor = Color(0xFF101010);
  e.menuHighlightColor = kAccent;
  e.selectedTabButtonColor = g700;
  e.findHighlightColor = Color(0xFF2962FF);
  e.thumbnailColor = Color(0xDD000000);
  return e;
}();

const ThemeEx& ThemeEx::of(ui::BuildContext& context) { return ui::Theme::extensionOf<ThemeEx>(context); }

// Returns a new object and leaves both ends as they are, so the shared light and dark values are
// not touched by a transition.
std::shared_ptr<const ThemeEx> ThemeEx::lerp(const ThemeEx& other, double t) const {
  return std::make_shared<const ThemeEx>(lerpSlots(*this, other, t, kThemeExSlots));
}

bool operator==(const ThemeEx& a, const ThemeEx& b) { return equalSlots(a, b, kThemeExSlots); }

// The bar is g800 in a dark window and g900 in a light one, and its buttons take g700 or g800, so
// button and bar differ in both.
MyOverlayTheme MyOverlayTheme::forWindow(Brightness brightness) {
  MyOverlayTheme theme;
  bool dark = brightness == Brightness::dark;
  theme.barColor = dark ? g800 : g900;
  theme.barButtonColor = dark ? g700 : g800;
  return theme;
}

const MyOverlayTheme& MyOverlayTheme::of(ui::BuildContext& context) {
  return ui::Theme::extensionOf<MyOverlayTheme>(context);
}

std::shared_ptr<const MyOverlayTheme> MyOverlayTheme::lerp(const MyOverlayTheme& other, double t) const {
  return std::make_shared<const MyOverlayTheme>(lerpSlots(*this, other, t, kOverlaySlots));
}

bool operator==(const MyOverlayTheme& a, const MyOverlayTheme& b) { return equalSlots(a, b, kOverlaySlots); }

ui::ThemeData MyThemeManager::light() {
  ui::ThemeData theme = ui::ThemeData::light();
  theme.primaryColor = g100;
  theme.primaryColorLight = g50;
  theme.primaryColorDark = g200;
  theme.canvasColor = g50;
  theme.dialogBackgroundColor = g50;
  theme.cardColor = g50;
  theme.dividerColor = g400;
  theme.unselectedWidgetColor = g500;
  theme.disabledColor = g500;
  // Replaces the toolkit's colour scheme as a whole. C++ wants designated members in the order of
  // their declaration, so a new one has to go in its proper place.
  theme.colorScheme = {.brightness = ui::Brightness::light,
                       .primary = g100, .onPrimary = g800,
                       .secondary = kAccent, .onSecondary = black,
                       .error = kError, .onError = white,
                       .surface = white, .onSurface = black,
                       .primaryContainer = g200, .onPrimaryContainer = g700,
                       .outline = g400,
                       .background = g300, .onBackground = black};
  theme.textTheme.labelLarge.fontSize = 13;
  theme.textSelectionTheme = {.cursorColor = g700, .selectionColor = Color(0x666099FE)};
  theme.iconTheme = {.size = 18, .color = kIconGrey};
  theme.floatingActionButtonForegroundColor = kIconGrey;
  // Popup text is black at 0xDD, about 87 percent. Only this colour differs between the two themes
  // in the shared step.
  applyCommon(theme, Color(0xDD000000));
  theme.addExtension(std::make_shared<const ThemeEx>(ThemeEx::light));
  return theme;
}

ui::ThemeData MyThemeManager::dark() {
  ui::ThemeData theme = ui::ThemeData::dark();
  theme.primaryColor = g900;
  theme.primaryColorLight = g850;
  theme.primaryColorDark = kNearBlack;
  theme.canvasColor = g850;
  theme.dialogBackgroundColor = kNearBlack;
  theme.cardColor = g850;
  theme.dividerColor = Color(0xFF181818);
  theme.unselectedWidgetColor = kAccent.withOpacity(0.2);
  theme.disabledColor = Color(0x1FFFFFFF);
  theme.focusColor = kAccent;
  theme.colorScheme = {.brightness = ui::Brightness::dark,
                       .primary = g900, .onPrimary = white,
                       .secondary = kAccent, .onSecondary = black,
                       .error = kError, .onError = white,
                       .surface = g800, .onSurface = black,
                       .primaryContainer = kNearBlack, .onPrimaryContainer = Color(0x99FFFFFF),
                       .outline = g850,
                       .background = g800, .onBackground = black};
  theme.textSelectionTheme = {.cursorColor = kWhite70, .selectionColor = kAccent};
  theme.iconTheme = {.size = 18, .color = kWhite70};
  theme.floatingActionButtonForegroundColor = kWhite70;
  applyCommon(theme, kWhite70);
  // The faint accent of unselected controls hardly shows an empty radio on
  // the dark panels: its ring takes the text colour.
  theme.radioTheme.unselectedColor = ThemeEx::dark.textColor;
  theme.addExtension(std::make_shared<const ThemeEx>(ThemeEx::dark));
  return theme;
}

ui::ThemeData MyThemeManager::overlay() { return overlay(ApplicationWindow::instance().brightness()); }

// Starts from the dark theme even when the window is light, so overlays stay dark in both. The
// window's brightness decides only the icon colour and the bar colours of the extension added at
// the end.
ui::ThemeData MyThemeManager::overlay(Brightness window) {
  ui::ThemeData theme = dark();
  theme.brightness = ui::Brightness::dark;
  theme.colorScheme.brightness = ui::Brightness::dark;
  theme.sliderTheme.activeTrackColor = kAccent;
  theme.sliderTheme.thumbColor = kAccent;
  theme.sliderTheme.overlayColor = kAccent.withAlpha(0x1F);
  theme.sliderTheme.inactiveTrackColor = kNearBlack;
  theme.iconTheme = {.size = 18, .color = window == Brightness::dark ? kWhite70 : g200};
  // Comes on top of the ThemeEx that dark() attached. MyOverlayTheme is added only here, so
  // MyOverlayTheme::of() relies on a context under an overlay theme.
  theme.addExtension(std::make_shared<const MyOverlayTheme>(MyOverlayTheme::forWindow(window)));
  return theme;
}

ui::Color MyThemeManager::editorBackgroundColor() {
  return editorBackgroundColor(ApplicationWindow::instance().brightness());
}
// Usable without an application window, since the brightness is passed in; the same holds for the
// page border below.
ui::Color MyThemeManager::editorBackgroundColor(Brightness window) {
  return window == Brightness::dark ? g800 : g300;
}

ui::Color MyThemeManager::editorPageBorderColor() {
  return editorPageBorderColor(ApplicationWindow::instance().brightness());
}
ui::Color MyThemeManager::editorPageBorderColor(Brightness window) {
  return window == Brightness::dark ? black : g400;
}

// Sets only the colour, with the same values as the textColor of the two ThemeEx objects: g700 for
// light and 70 percent white for dark. A change to one should be made to the other.
ui::TextStyle MyThemeManager::defaultTextStyle(Brightness window) {
  return {.color = window == Brightness::dark ? kWhite70 : g700};
}

}  // namespace folivra
