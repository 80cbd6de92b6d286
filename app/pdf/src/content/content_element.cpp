/*
 * Binds a content element's attributes to its stored props; `this->props()` is needed because the
 * parameter was moved into the base.
 */
#include "pdf/src/content/content_element.h"

namespace folivra {

ContentElement::ContentElement(ElementTypePtr type, BucketBase& bucket, nlohmann::json props)
    : PDFElement(type, bucket, std::move(props)), attributes_(type, PropSource(this->props())) {
  ownAttributes(attributes_);
}

}  // namespace folivra
