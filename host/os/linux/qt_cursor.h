#pragma once

#include <functional>

#include "host/os/cursor.h"

namespace gui {

// The pointer on Qt. The shapes the host chooses are shown through `show`,
// which shares the window's cursor with the toolkit's hover cursors.
class QtCursor final : public Cursor {
 public:
  explicit QtCursor(std::function<void(CursorShape)> show) : show_(std::move(show)) {}

  Point position() const override;
  void setShape(CursorShape shape) override { show_(shape); }

 private:
  std::function<void(CursorShape)> show_;
};

}  // namespace gui
