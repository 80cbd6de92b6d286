#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/src/attribute.h"

namespace folivra {

// A line's endings as an annotation property: ["None", "OpenArrow"], the
// start first.
namespace AnnotationEndingAttribute {
nlohmann::json encode(const EndingAttribute& ending);
// None unless a list whose first two items are texts; "OpenArrow" (exactly)
// is the open arrow, every other text none.
std::optional<EndingAttribute> decode(const nlohmann::json& value);
}  // namespace AnnotationEndingAttribute

// The attributes of an annotation kind over annotation properties: "rect",
// "C" (32-bit ARGB), "@thickness", "@ending" and "@textMetrics". Serves an
// element's own props and the kind's stored defaults alike.
class AnnotationAttributeSet : public AttributeSet {
 public:
  using AttributeSet::AttributeSet;

  // An absent "rect" reads as the zero rectangle, an absent "C" as 0
  // (transparent black).
  AttributeValue getValueImpl(Attribute attribute) const override;
  nlohmann::json setValueImpl(Attribute attribute, const AttributeValue& value) override;
  std::vector<Attribute> inspectable() const override;
};

}  // namespace folivra
