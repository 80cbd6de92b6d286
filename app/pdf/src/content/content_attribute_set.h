#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/src/attribute.h"

namespace folivra {

// The attributes of a content kind over content properties: "rect" (a JSON
// rectangle), "color" (32-bit ARGB) and "textMetrics" (the text style).
// Content has no thickness or ending. Serves an element's own props and
// the kind's stored defaults alike.
class ContentAttributeSet : public AttributeSet {
 public:
  using AttributeSet::AttributeSet;

  // An absent "rect" reads as the zero rectangle, a missing or non-integer
  // "color" as 0 (transparent black), a "textMetrics" that is no object as
  // the defaults of an empty one.
  AttributeValue getValueImpl(Attribute attribute) const override;
  nlohmann::json setValueImpl(Attribute attribute, const AttributeValue& value) override;
  // Colour and text for text blocks; nothing for images and other kinds.
  std::vector<Attribute> inspectable() const override;
};

}  // namespace folivra
