/*
 * Translates between typed attribute values and an annotation's JSON properties. Reading and
 * writing both find the property name through keyOf, so the two directions cannot drift apart. A
 * write goes into the property source and also comes back as a one-entry delta for the caller.
 * Separately, inspectable decides by kind which attributes are offered.
 */
#include "pdf/src/annotation/annotation_attribute_set.h"

#include <cstdint>

#include "base/src/geometry_json.h"
#include "pdf/src/attribute_reading.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr const char* kOpenArrow = "OpenArrow";

const char* keyOf(Attribute attribute) {
  // There is no default case, so a compiler can warn when a new attribute has no key here.
  switch (attribute) {
    case Attribute::rect: return "rect";
    case Attribute::color: return "C";
    case Attribute::thickness: return "@thickness";
    case Attribute::ending: return "@ending";
    case Attribute::text: return "@textMetrics";
  }
  return "rect";
}

EndingStyle decodeStyle(const json& name) { return name == kOpenArrow ? EndingStyle::openArrow : EndingStyle::none; }

const char* encodeStyle(EndingStyle style) { return style == EndingStyle::openArrow ? kOpenArrow : "None"; }

}  // namespace

json AnnotationEndingAttribute::encode(const EndingAttribute& ending) {
  return json::array({encodeStyle(ending.start), encodeStyle(ending.end)});
}

std::optional<EndingAttribute> AnnotationEndingAttribute::decode(const json& value) {
  // The order matters: the list and its size are checked before the items are indexed. Items after
  // the second are ignored.
  if (!value.is_array() || value.size() < 2 || !value[0].is_string() || !value[1].is_string()) return std::nullopt;
  return EndingAttribute{decodeStyle(value[0]), decodeStyle(value[1])};
}

AttributeValue AnnotationAttributeSet::getValueImpl(Attribute attribute) const {
  const json value = source().get(keyOf(attribute));
  switch (attribute) {
    case Attribute::rect:
      // The rectangle's reader takes the whole source, not the value fetched above.
      return readRectAttribute(source());
    case Attribute::color:
      return readColorAttribute(value);
    case Attribute::thickness:
      // Whole numbers pass too: 2 reads as 2.0. A missing or non-numeric thickness gives the
      // default AttributeValue, as a bad ending or text does below.
      if (value.is_number()) return value.get<double>();
      return {};
    case Attribute::ending:
      if (auto ending = AnnotationEndingAttribute::decode(value)) return *ending;
      return {};
    case Attribute::text:
      if (value.is_object()) return TextAttribute::fromJSON(value);
      return {};
  }
  return {};
}

json AnnotationAttributeSet::setValueImpl(Attribute attribute, const AttributeValue& value) {
  // Stays null when the value holds another type than the attribute expects, or a null text
  // pointer; that null is then stored and returned like any other value. A thickness of 2.5
  // returns {"@thickness": 2.5}, while an integer alternative would not match double and would
  // give null.
  json written;
  switch (attribute) {
    case Attribute::rect:
      if (const auto* rect = std::get_if<ui::Rect>(&value)) written = rectToJson(*rect);
      break;
    case Attribute::color:
      if (const auto* color = std::get_if<std::uint32_t>(&value)) written = *color;
      break;
    case Attribute::thickness:
      if (const auto* thickness = std::get_if<double>(&value)) written = *thickness;
      break;
    case Attribute::ending:
      if (const auto* ending = std::get_if<EndingAttribute>(&value)) written = AnnotationEndingAttribute::encode(*ending);
      break;
    case Attribute::text:
      if (const auto* text = std::get_if<TextAttributePtr>(&value); text && *text) written = (*text)->toJSON();
      break;
  }
  source().set(keyOf(attribute), written);
  return json{{keyOf(attribute), written}};
}

// Kinds are compared by pointer, so type() must be the shared instance from AnnotationTypes. A
// null kind or one not named here offers nothing, and rect is never listed. Kinds given a
// thickness here should match takesThickness in the bucket's code, which gives new annotations
// their stored thickness.
std::vector<Attribute> AnnotationAttributeSet::inspectable() const {
  const ElementTypePtr& kind = type();
  if (!kind) return {};
  if (AnnotationType::isTextMarkup(*kind) || kind == AnnotationTypes::note() || kind == AnnotationTypes::stamp())
    return {Attribute::color};
  if (kind == AnnotationTypes::ink() || kind == AnnotationTypes::square() || kind == AnnotationTypes::circle() ||
      kind == AnnotationTypes::signature())
    return {Attribute::color, Attribute::thickness};
  if (kind == AnnotationTypes::line()) return {Attribute::color, Attribute::thickness, Attribute::ending};
  if (kind == AnnotationTypes::text()) return {Attribute::color, Attribute::text};
  return {};
}

}  // namespace folivra
