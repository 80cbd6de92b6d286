#include "pdf/src/page.h"

#include "pdf/src/document.h"
#include "pdf/src/thumb.h"
#include "window.h"

namespace folivra {

int PDFPage::index() const {
  const auto& pages = document_.pages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].get() == this) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<ThumbData> PDFPage::thumb() const {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  bool dark = window && window->brightness() == Brightness::dark;
  if (thumbStale_) return thumbService().getRAM(dark, *this);
  return thumbService().get(dark, document_.uri(), index());
}

std::string PDFPage::toString() const {
  return "Page#" + std::to_string(index()) + "/" + std::to_string(pageId_) +
         "/Ann:" + (hasAnnotations_ ? "true" : "false");
}

}  // namespace folivra
