#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/foundation/event_loop.h"
#include "ui/gestures/events.h"
#include "ui/gestures/multidrag.h"
#include "ui/painting/color.h"
#include "ui/widgets/framework.h"

namespace folivra {

// The window's own caption buttons at the title bar's right end: minimise,
// maximise or restore (following the window's maximised flag), and close.
class WindowButtons : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 138;
  static constexpr double kHeight = 52;
  explicit WindowButtons(ui::Key key = {}) : StatefulWidget(std::move(key)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
};

// One caption button, 46 × 52: a glyph icon, a hover background (red for
// close) and an action on a tap.
class CaptionButton : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 46;
  static constexpr ui::Color kCloseHoverColor{0xFFC42B1C};
  struct Args {
    ui::Key key;
    std::string icon;
    std::function<void()> onTap;
    bool isClose = false;
  };
  explicit CaptionButton(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;

  // The hover background and the glyph colour, by theme and state.
  static ui::Color backgroundColor(bool hovered, bool isClose, bool dark);
  static ui::Color glyphColor(bool hovered, bool isClose, bool dark);
};

// Turns free stretches of a bar into window-drag areas: a primary (or
// touch) press starts moving the window at once, a second press within
// 300 ms maximises or restores it instead, a secondary press opens the
// system menu. One per bar; it outlives the areas it builds.
class WindowDragMixin {
 public:
  static constexpr auto kDoublePressInterval = std::chrono::milliseconds(300);
  WindowDragMixin();
  ~WindowDragMixin();
  WindowDragMixin(const WindowDragMixin&) = delete;
  WindowDragMixin& operator=(const WindowDragMixin&) = delete;

  // A drag area `width` wide, or taking the free width of its row (within
  // a Row or Column) without one; as high as the row; draws nothing.
  ui::WidgetRef buildDraggableSpacer(std::optional<double> width = std::nullopt);

 private:
  void handlePointerDown(const ui::PointerEvent& event);

  std::unique_ptr<ui::ImmediateMultiDragGestureRecognizer> recognizer_;
  bool pointerUp_ = false;
  ui::Duration lastPress_;
};

}  // namespace folivra
