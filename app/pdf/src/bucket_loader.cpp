/*
 * Starts loading the active element store of each page in view, prompted by two listeners: one on
 * the viewport's visible pages, one on the editor's mode.
 */
#include "pdf/src/bucket_loader.h"

#include <chrono>

#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"

namespace folivra {

namespace {
// Scrolling changes the visible pages often; stores load once it settles.
constexpr auto kSettleDelay = std::chrono::milliseconds(200);
}  // namespace

BucketLoader::BucketLoader(Editor& editor, DocumentViewport& viewport) : editor_(editor), viewport_(viewport) {
  visiblePagesListener_ = viewport_.visiblePagesChanges().addListener([this] { onVisiblePagesChanged(); });
  modeListener_ = editor_.modeNotifier().addListener([this] { loadVisibleBuckets(); });
}

// Both callbacks capture `this`, so they must be removed before it goes. The editor and the
// viewport have to outlive the loader.
BucketLoader::~BucketLoader() {
  viewport_.visiblePagesChanges().removeListener(visiblePagesListener_);
  editor_.modeNotifier().removeListener(modeListener_);
}

void BucketLoader::loadVisibleBuckets() {
  const auto& pages = editor_.document().pages();
  for (int index : viewport_.visiblePageIndexes()) {
    // Skips indexes that match no page of the document.
    if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) continue;
    ui::unawaited(pages[static_cast<std::size_t>(index)]->activeBucket().ensureLoaded(), "BucketLoader");
  }
}

void BucketLoader::onVisiblePagesChanged() {
  if (isFirstChange_) {
    isFirstChange_ = false;
    loadVisibleBuckets();
    return;
  }
  // Replacing the timer restarts the wait: changes at 0, 100 and 150 ms lead to one load at 350
  // ms.
  timer_ = ui::Timer(kSettleDelay, [this] { loadVisibleBuckets(); });
}

}  // namespace folivra
