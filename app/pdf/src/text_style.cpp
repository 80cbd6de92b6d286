/*
 * Formats a style as face name and size, leaving out colour.
 */
#include "pdf/src/text_style.h"

#include "base/src/text_util.h"

namespace folivra {

std::string PDFTextStyle::toString() const {
  return (face_ ? face_->name() : std::string("null")) + "/" + formatNumber(fontSize_);
}

}  // namespace folivra
