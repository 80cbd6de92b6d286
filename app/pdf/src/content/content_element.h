#pragma once

#include <nlohmann/json.hpp>

#include "pdf/src/content/content_attribute_set.h"
#include "pdf/src/element.h"

namespace folivra {

// The base of the page content kinds: an element of a page's content store
// whose attributes map onto content properties.
class ContentElement : public PDFElement {
 public:
  ContentElement(ElementTypePtr type, BucketBase& bucket, nlohmann::json props);

  AttributeSet& attributes() override { return attributes_; }
  using PDFElement::attributes;

 private:
  ContentAttributeSet attributes_;
};

}  // namespace folivra
