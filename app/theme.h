#pragma once

#include <memory>

#include "ui/material/theme_data.h"
#include "window_environment.h"

namespace ui {
class BuildContext;
}

namespace folivra {

// The shades of the standard grey palette the themes are made of.
namespace Greys {
inline constexpr ui::Color g50{0xFFFAFAFA}, g100{0xFFF5F5F5}, g200{0xFFEEEEEE}, g300{0xFFE0E0E0},
    g350{0xFFD6D6D6}, g400{0xFFBDBDBD}, g500{0xFF9E9E9E}, g600{0xFF757575}, g700{0xFF616161},
    g800{0xFF424242}, g850{0xFF303030}, g900{0xFF212121};
}  // namespace Greys

// The application's colour slots, present in the light and the dark theme.
struct ThemeEx : ui::ThemeExtension<ThemeEx> {
  ui::Color textColor, disabledTextColor, secondaryTextColor, tertiaryTextColor, faintTextColor;
  ui::Color fieldColor, dimmedFieldColor, searchFieldColor;
  ui::Color buttonColor, disabledButtonColor;
  ui::Color titlebarColor, tabbarColor, tabHoverColor;
  ui::Color borderColor, fieldBorderColor;
  ui::Color panelColor, panelHeaderColor, panelDividerColor;
  ui::Color menuHighlightColor, selectedTabButtonColor, findHighlightColor, thumbnailColor;

  static const ThemeEx light;
  static const ThemeEx dark;

  // The extension of the theme at `context`; a theme without it is a
  // programming error (std::logic_error).
  static const ThemeEx& of(ui::BuildContext& context);
  std::shared_ptr<const ThemeEx> lerp(const ThemeEx& other, double t) const;
  friend bool operator==(const ThemeEx& a, const ThemeEx& b);
};

// The slots of the dark bars floating over the document.
struct MyOverlayTheme : ui::ThemeExtension<MyOverlayTheme> {
  ui::Color barColor, barButtonColor;

  // The slots for a window of `brightness`.
  static MyOverlayTheme forWindow(Brightness brightness);
  static const MyOverlayTheme& of(ui::BuildContext& context);
  std::shared_ptr<const MyOverlayTheme> lerp(const MyOverlayTheme& other, double t) const;
  friend bool operator==(const MyOverlayTheme& a, const MyOverlayTheme& b);
};

// The application's themes. The overloads without a brightness read the
// window's effective brightness at the moment of the call.
class MyThemeManager {
 public:
  static constexpr ui::Color kAccent{0xFF3069FE};
  static constexpr ui::Color kError{0xFFB00020};

  static ui::ThemeData light();
  static ui::ThemeData dark();
  // The theme of the floating bars: dark in both modes; its bar slots and
  // icon colour follow the window.
  static ui::ThemeData overlay();
  static ui::ThemeData overlay(Brightness window);

  static ui::Color editorBackgroundColor();
  static ui::Color editorBackgroundColor(Brightness window);
  static ui::Color editorPageBorderColor();
  static ui::Color editorPageBorderColor(Brightness window);
  static ui::TextStyle defaultTextStyle(Brightness window);
};

}  // namespace folivra
