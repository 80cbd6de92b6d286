#include "pdf/src/page.h"

#include "pdf/src/document.h"

namespace folivra {

int PDFPage::index() const {
  const auto& pages = document_.pages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].get() == this) return static_cast<int>(i);
  return -1;
}

std::string PDFPage::toString() const {
  return "Page#" + std::to_string(index()) + "/" + std::to_string(pageId_) +
         "/Ann:" + (hasAnnotations_ ? "true" : "false");
}

}  // namespace folivra
