/*
 * Translates between typed attribute values and the JSON properties of page content. Reads and
 * writes look up the same attribute-to-key mapping, so an attribute without a key reads as an
 * empty value and stores nothing. A write puts the JSON into the source and returns the same value
 * as a one-key object.
 */
#include "pdf/src/content/content_attribute_set.h"

#include <cstdint>

#include "base/src/geometry_json.h"
#include "pdf/src/attribute_reading.h"

namespace folivra {

using nlohmann::json;

namespace {

const char* keyOf(Attribute attribute) {
  switch (attribute) {
    case Attribute::rect: return "rect";
    case Attribute::color: return "color";
    case Attribute::text: return "textMetrics";
    case Attribute::thickness:
    case Attribute::ending: return nullptr;
  }
  return nullptr;
}

}  // namespace

AttributeValue ContentAttributeSet::getValueImpl(Attribute attribute) const {
  const char* key = keyOf(attribute);
  if (!key) return {};
  const json value = source().get(key);
  switch (attribute) {
    case Attribute::rect:
      return readRectAttribute(source());
    case Attribute::color:
      return readColorAttribute(value);
    case Attribute::text:
      return TextAttribute::fromJSON(value.is_object() ? value : json::object());
    default:
      return {};
  }
}

json ContentAttributeSet::setValueImpl(Attribute attribute, const AttributeValue& value) {
  const char* key = keyOf(attribute);
  // Content keeps no thickness or ending: nothing is written.
  if (!key) return json::object();
  // Stays JSON null when the value's type does not fit the attribute or the text pointer is null,
  // and that null is what gets stored and returned.
  json written;
  if (const auto* rect = std::get_if<ui::Rect>(&value); rect && attribute == Attribute::rect) written = rectToJson(*rect);
  // Stored as an unsigned number: opaque black, 0xFF000000, becomes 4278190080.
  if (const auto* color = std::get_if<std::uint32_t>(&value); color && attribute == Attribute::color) written = *color;
  if (const auto* text = std::get_if<TextAttributePtr>(&value); text && *text && attribute == Attribute::text)
    written = (*text)->toJSON();
  source().set(key, written);
  return json{{key, written}};
}

std::vector<Attribute> ContentAttributeSet::inspectable() const {
  if (type() == ContentTypes::text()) return {Attribute::color, Attribute::text};
  return {};
}

}  // namespace folivra
