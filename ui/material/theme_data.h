#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>

#include "ui/foundation/brightness.h"
#include "ui/painting/color.h"
#include "ui/painting/text_style.h"

namespace ui {

struct ColorScheme {
  Brightness brightness = Brightness::light;
  Color primary, onPrimary;
  Color secondary, onSecondary;
  Color error, onError;
  Color surface, onSurface;
  Color primaryContainer, onPrimaryContainer;
  Color outline;
  Color background, onBackground;

  static ColorScheme lerp(const ColorScheme& a, const ColorScheme& b, double t);
  friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

// The type scale: the styles text of each role starts from.
struct TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;

  // Every style with the fields `other` sets taken from it.
  TextTheme apply(const TextStyle& other) const;
  static TextTheme lerp(const TextTheme& a, const TextTheme& b, double t);
  friend bool operator==(const TextTheme&, const TextTheme&) = default;
};

struct IconThemeData {
  double size = 24;
  Color color = Colors::black;
  friend bool operator==(const IconThemeData&, const IconThemeData&) = default;
};

struct TextSelectionThemeData {
  Color cursorColor;
  Color selectionColor;
  friend bool operator==(const TextSelectionThemeData&, const TextSelectionThemeData&) = default;
};

struct ButtonThemeData {
  Color textColor;
  double minWidth = 88;
  double height = 36;
  friend bool operator==(const ButtonThemeData&, const ButtonThemeData&) = default;
};

struct PopupMenuThemeData {
  double elevation = 8;
  TextStyle textStyle;
  friend bool operator==(const PopupMenuThemeData&, const PopupMenuThemeData&) = default;
};

// Checkbox and radio: the fill of the selected control; unset means the
// colour scheme's secondary colour. The outline of an unselected one; unset
// means the theme's colour for unselected controls.
struct ToggleableThemeData {
  std::optional<Color> selectedFillColor;
  std::optional<Color> unselectedColor;
  friend bool operator==(const ToggleableThemeData&, const ToggleableThemeData&) = default;
};

struct SwitchThemeData {
  std::optional<Color> selectedThumbColor;
  std::optional<Color> selectedTrackColor;
  friend bool operator==(const SwitchThemeData&, const SwitchThemeData&) = default;
};

// Unset colours derive from the colour scheme's primary colour.
struct SliderThemeData {
  double trackHeight = 4;
  std::optional<Color> activeTrackColor;
  std::optional<Color> inactiveTrackColor;
  std::optional<Color> thumbColor;
  std::optional<Color> overlayColor;
  friend bool operator==(const SliderThemeData&, const SliderThemeData&) = default;
};

struct TooltipThemeData {
  std::chrono::milliseconds waitDuration{0};
  Color backgroundColor = Color(0xE6616161);
  TextStyle textStyle;
  friend bool operator==(const TooltipThemeData&, const TooltipThemeData&) = default;
};

struct ProgressIndicatorThemeData {
  std::optional<Color> color;  // unset: the colour scheme's primary colour
  friend bool operator==(const ProgressIndicatorThemeData&, const ProgressIndicatorThemeData&) = default;
};

// How much tighter than standard controls are laid out, in steps of 4
// logical pixels (negative is tighter).
struct VisualDensity {
  double horizontal = 0;
  double vertical = 0;
  static VisualDensity compact() { return {-2, -2}; }
  // The density for the platform: desktops are compact.
  static VisualDensity adaptivePlatformDensity() { return compact(); }
  friend bool operator==(const VisualDensity&, const VisualDensity&) = default;
};

// An application's own slots in a theme, found by their type.
class ThemeExtensionBase {
 public:
  virtual ~ThemeExtensionBase() = default;
  virtual std::type_index type() const = 0;
  // `other` is of the same type.
  virtual std::shared_ptr<const ThemeExtensionBase> lerpBase(const ThemeExtensionBase& other, double t) const = 0;
};

// Derive as `struct MyColors : ThemeExtension<MyColors>` and give it
// `std::shared_ptr<const MyColors> lerp(const MyColors& other, double t) const`.
template <class T>
class ThemeExtension : public ThemeExtensionBase {
 public:
  std::type_index type() const final { return typeid(T); }
  std::shared_ptr<const ThemeExtensionBase> lerpBase(const ThemeExtensionBase& other, double t) const final {
    return static_cast<const T&>(*this).lerp(static_cast<const T&>(other), t);
  }
};

// The look of the material controls and the colours screens read.
struct ThemeData {
  Brightness brightness = Brightness::light;
  Color primaryColor, primaryColorLight, primaryColorDark;
  Color canvasColor, dialogBackgroundColor, cardColor;
  Color dividerColor;
  Color unselectedWidgetColor, disabledColor;
  // The ink of controls: the keyboard focus, the pointer over them, pressed
  // (highlight) and the ripple of a press (splash).
  Color focusColor, hoverColor, highlightColor, splashColor;
  ColorScheme colorScheme;
  TextTheme textTheme;
  TextSelectionThemeData textSelectionTheme;
  IconThemeData iconTheme;
  ButtonThemeData buttonTheme;
  Color floatingActionButtonForegroundColor;
  PopupMenuThemeData popupMenuTheme;
  ToggleableThemeData checkboxTheme;
  ToggleableThemeData radioTheme;
  SwitchThemeData switchTheme;
  SliderThemeData sliderTheme;
  TooltipThemeData tooltipTheme;
  ProgressIndicatorThemeData progressIndicatorTheme;
  VisualDensity visualDensity;
  std::map<std::type_index, std::shared_ptr<const ThemeExtensionBase>> extensions;

  // The toolkit's standard themes, which applications adjust.
  static ThemeData light();
  static ThemeData dark();

  // The extension of type T, or null when the theme has none.
  template <class T>
  const T* extension() const {
    auto it = extensions.find(typeid(T));
    return it == extensions.end() ? nullptr : static_cast<const T*>(it->second.get());
  }
  template <class T>
  void addExtension(std::shared_ptr<const T> extension) {
    extensions[typeid(T)] = std::move(extension);
  }

  // The fill of a selected checkbox (the checkbox theme's when set, else the
  // scheme's secondary colour); selection outlines and selected icons use it.
  Color toggleableActiveColor() const { return checkboxTheme.selectedFillColor.value_or(colorScheme.secondary); }

  // The theme `t` of the way from `a` to `b`: colours and sizes blend,
  // choices switch halfway; extensions present in both blend too. At or
  // beyond the ends: the end itself.
  static ThemeData lerp(const ThemeData& a, const ThemeData& b, double t);

  friend bool operator==(const ThemeData&, const ThemeData&) = default;
};

// For tweens of themes.
inline ThemeData lerp(const ThemeData& a, const ThemeData& b, double t) { return ThemeData::lerp(a, b, t); }

}  // namespace ui
