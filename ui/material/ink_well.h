#pragma once

#include <functional>
#include <optional>

#include "ui/services/mouse_cursor.h"
#include "ui/widgets/basic.h"

namespace ui {

class FocusNode;

// A pressable area that answers with ink: a tint while the pointer is over
// it (hover) or it has the keyboard focus, a darker tint while pressed
// (highlight) and a ripple (splash) that spreads from where it was pressed.
// The colours come from the theme unless given. Without onTap it is
// disabled: no ink, no cursor.
class InkWell : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::function<void()> onTap;
    std::function<void(bool hovering)> onHover;
    MouseCursor mouseCursor = MouseCursor::click;
    BorderRadius borderRadius;
    bool circle = false;  // the ink is a circle around the centre (icon buttons)
    std::optional<Color> focusColor, hoverColor, highlightColor, splashColor;
    FocusNode* focusNode = nullptr;
    bool autofocus = false;
    WidgetRef child;
  };
  explicit InkWell(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

}  // namespace ui
