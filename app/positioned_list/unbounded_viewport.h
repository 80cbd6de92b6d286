#pragma once

#include "ui/rendering/list_viewport.h"
#include "ui/widgets/lazy_viewport_widget.h"
#include "ui/widgets/scroll_view.h"

namespace folivra {

// The positioned list's view lays items out both ways from a centre item
// shown at an anchor, and takes its scroll range from the laid-out items
// alone: never above the first item nor below the last, also when the
// centre item lies near either end. The toolkit's lazy list does exactly
// that (centre index, anchor, up to ten layout passes for offset
// corrections), so the positioned list uses it under these names.
using UnboundedRenderViewport = ui::RenderListViewport;
using UnboundedViewport = ui::ListViewport;
using UnboundedCustomScrollView = ui::ListView;

}  // namespace folivra
