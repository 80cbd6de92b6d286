#pragma once

#include <functional>
#include <optional>

namespace ui {

enum class CursorShape {
  basic,       // the arrow
  click,       // the pointing hand
  text,        // the I-beam
  precise,     // the cross
  wait,
  forbidden,
  move,
  grab,
  grabbing,
  resizeLeftRight,
  resizeUpDown,
  resizeUpLeftDownRight,
  resizeUpRightDownLeft,
  none,        // hidden
};

// The one cursor of a window, wanted by two parties: the host (for the PDF
// engine, which names cursors over the document) and the toolkit (the
// innermost hover region under the pointer). While the toolkit wants a
// cursor it owns the window's cursor; when it lets go, the host's last
// choice shows again. So neither undoes the other's cursor.
class WindowCursor {
 public:
  explicit WindowCursor(std::function<void(CursorShape)> apply) : apply_(std::move(apply)) {}

  void setHostCursor(CursorShape shape);
  // Null lets the host's cursor show.
  void setToolkitCursor(std::optional<CursorShape> shape);
  CursorShape current() const { return toolkit_.value_or(host_); }

 private:
  void update();

  std::function<void(CursorShape)> apply_;
  CursorShape host_ = CursorShape::basic;
  std::optional<CursorShape> toolkit_;
  std::optional<CursorShape> applied_;
};

}  // namespace ui
