#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/src/reorganize.h"
#include "pdf/src/thumb.h"
#include "pdf/src/uri.h"

namespace folivra {

// One page of the organizer's arrangement: a page of this document
// (pageIndex >= 0, no uri), a page of another file (uri set), or a new
// blank page (pageIndex -1, no uri). The grid compares items by identity,
// so they travel as shared pointers.
struct TransientPageItem {
  std::shared_ptr<ThumbData> thumb;
  int pageIndex = 0;
  std::optional<URI> uri;
  // Clockwise, added to the page's own: 0, 90, 180 or 270.
  int rotation = 0;

  bool isBlank() const { return pageIndex < 0 && !uri; }
  bool isOfThisDocument() const { return pageIndex >= 0 && !uri; }
};
using PageItemPtr = std::shared_ptr<TransientPageItem>;

// The arrangement as the reorganize encoder takes it, in display order.
std::vector<ReorganizePage> reorganizePagesOf(const std::vector<PageItemPtr>& items);

// How a submit of the arrangement ended: applied by the engine; not
// encodable or refused; or nothing sent (a submit already in flight, or the
// organizer no longer shown).
enum class SubmitResult { ok, failed, aborted };

// "SubmitResult.ok".
std::string_view toString(SubmitResult result);

}  // namespace folivra
