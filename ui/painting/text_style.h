#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/painting/color.h"

namespace ui {

enum class FontWeight {
  w100 = 100, w200 = 200, w300 = 300, w400 = 400, w500 = 500,
  w600 = 600, w700 = 700, w800 = 800, w900 = 900,
  normal = w400, bold = w700,
};
enum class FontStyle { normal, italic };
enum class TextAlign { left, right, center, justify, start, end };
enum class TextDirection { ltr, rtl };
enum class TextBaseline { alphabetic, ideographic };
enum class TextOverflow { clip, ellipsis };

// Lines drawn with the text; combine with |.
enum class TextDecoration { none = 0, underline = 1, overline = 2, lineThrough = 4 };
constexpr TextDecoration operator|(TextDecoration a, TextDecoration b) {
  return TextDecoration(int(a) | int(b));
}
constexpr bool hasDecoration(TextDecoration set, TextDecoration one) { return (int(set) & int(one)) != 0; }

// How text looks. Unset fields inherit from the enclosing style.
struct TextStyle {
  std::optional<Color> color;
  std::optional<Color> backgroundColor;
  std::optional<std::string> fontFamily;
  std::vector<std::string> fontFamilyFallback;
  std::optional<double> fontSize;
  std::optional<FontWeight> fontWeight;
  std::optional<FontStyle> fontStyle;
  std::optional<double> letterSpacing;
  // Line height as a multiple of the font size.
  std::optional<double> height;
  std::optional<TextDecoration> decoration;
  std::optional<Color> decorationColor;

  // This style with every field that `other` sets taken from `other`.
  TextStyle merge(const TextStyle& other) const;
  TextStyle copyWith(const TextStyle& other) const { return merge(other); }
  friend bool operator==(const TextStyle&, const TextStyle&) = default;

  static constexpr double kDefaultFontSize = 14;
};

// A run of styled text with nested runs, for rich text.
struct TextSpan {
  std::string text;
  TextStyle style;
  std::vector<TextSpan> children;

  // The text of this span and its children, in order.
  std::string toPlainText() const;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

}  // namespace ui
