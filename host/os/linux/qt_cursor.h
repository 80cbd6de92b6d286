#pragma once

#include "host/os/cursor.h"

namespace ui {
class WindowCursor;
}

namespace gui {

// The pointer on Qt. The host's cursor shares the window with the toolkit's
// hover cursors through the toolkit's window cursor.
class QtCursor final : public Cursor {
 public:
  explicit QtCursor(ui::WindowCursor& windowCursor) : windowCursor_(windowCursor) {}

  Point position() const override;
  void setShape(CursorShape shape) override;

 private:
  ui::WindowCursor& windowCursor_;
};

}  // namespace gui
