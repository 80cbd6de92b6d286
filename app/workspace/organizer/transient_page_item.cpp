/*
 * Turns the organizer's arrangement into the page list that the reorganize request takes, keeping
 * its order, and gives each submit outcome a printable name.
 */
#include "workspace/organizer/transient_page_item.h"

namespace folivra {

std::vector<ReorganizePage> reorganizePagesOf(const std::vector<PageItemPtr>& items) {
  std::vector<ReorganizePage> pages;
  pages.reserve(items.size());
  for (const PageItemPtr& item : items) {
    ReorganizePage page;
    page.rotationDegrees = item->rotation;
    page.pageIndex = item->pageIndex;
    // The uri is tested before the index: a page of another file has an index too, which alone
    // would pass for a page of this document.
    if (item->uri) {
      page.source = ReorganizePage::Source::otherFile;
      page.file = *item->uri;
    } else if (item->pageIndex < 0) {
      page.source = ReorganizePage::Source::blank;
    } else {
      page.source = ReorganizePage::Source::thisDocument;
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

std::string_view toString(SubmitResult result) {
  switch (result) {
    case SubmitResult::ok: return "SubmitResult.ok";
    case SubmitResult::failed: return "SubmitResult.failed";
    case SubmitResult::aborted: return "SubmitResult.aborted";
  }
  return "SubmitResult.aborted";
}

}  // namespace folivra
