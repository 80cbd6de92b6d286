/*
 * Layers one partly set style over another, and flattens a tree of spans into plain text.
 */
#include "ui/painting/text_style.h"

namespace ui {

TextStyle TextStyle::merge(const TextStyle& other) const {
  TextStyle r = *this;
  auto take = [](auto& field, const auto& value) {
    if (value) field = value;
  };
  take(r.color, other.color);
  take(r.backgroundColor, other.backgroundColor);
  take(r.fontFamily, other.fontFamily);
  // An empty list counts as unset, so a merge can replace the fallbacks but can't clear them.
  if (!other.fontFamilyFallback.empty()) r.fontFamilyFallback = other.fontFamilyFallback;
  take(r.fontSize, other.fontSize);
  take(r.fontWeight, other.fontWeight);
  take(r.fontStyle, other.fontStyle);
  take(r.letterSpacing, other.letterSpacing);
  take(r.height, other.height);
  // Replaces the whole set: lineThrough merged over underline leaves lineThrough alone.
  take(r.decoration, other.decoration);
  take(r.decorationColor, other.decorationColor);
  return r;
}

std::string TextSpan::toPlainText() const {
  std::string out = text;
  for (const TextSpan& child : children) out += child.toPlainText();
  return out;
}

}  // namespace ui
