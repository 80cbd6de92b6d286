#pragma once

#include <functional>

#include "ui/services/mouse_cursor.h"

namespace ui {

// The one cursor of a window, wanted by two parties: the toolkit (the
// innermost hover region under the pointer, through the mouse tracker) and
// the host (for the PDF engine, which names cursors over the document).
// The toolkit owns the cursor unless its regions leave it `uncontrolled`;
// only then does the host's choice show. So neither undoes the other's.
class WindowCursor {
 public:
  // `apply` shows a cursor on the window; `toolkitCursor` tells what the
  // toolkit wants now.
  WindowCursor(std::function<void(MouseCursor)> apply, std::function<MouseCursor()> toolkitCursor)
      : apply_(std::move(apply)), toolkitCursor_(std::move(toolkitCursor)) {}

  void setHostCursor(MouseCursor cursor);
  // The toolkit's sink: what its hover regions chose.
  void setToolkitCursor(MouseCursor cursor);
  MouseCursor hostCursor() const { return host_; }

 private:
  std::function<void(MouseCursor)> apply_;
  std::function<MouseCursor()> toolkitCursor_;
  MouseCursor host_ = MouseCursor::basic;
};

}  // namespace ui
