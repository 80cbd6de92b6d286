#pragma once

#include <optional>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/timer.h"

namespace folivra {

class Editor;
class DocumentViewport;

// Loads the element stores of the pages in view for the current mode: at
// once on the first change of the visible pages and on every mode switch,
// otherwise 200 ms after the visible pages last changed. Made by the editor
// once its document has loaded; lives as long as the editor.
class BucketLoader {
 public:
  BucketLoader(Editor& editor, DocumentViewport& viewport);
  ~BucketLoader();
  BucketLoader(const BucketLoader&) = delete;
  BucketLoader& operator=(const BucketLoader&) = delete;

  bool isFirstChange() const { return isFirstChange_; }

 private:
  void loadVisibleBuckets();
  void onVisiblePagesChanged();

  Editor& editor_;
  DocumentViewport& viewport_;
  bool isFirstChange_ = true;
  ui::Timer timer_;
  ui::ListenerId visiblePagesListener_{};
  ui::ListenerId modeListener_{};
};

}  // namespace folivra
