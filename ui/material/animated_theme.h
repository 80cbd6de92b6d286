#pragma once

#include <chrono>
#include <functional>

#include "ui/animation/curves.h"
#include "ui/foundation/event_loop.h"
#include "ui/material/theme.h"

namespace ui {

// A Theme that blends to each new theme it is given over `duration`
// instead of switching at once.
class AnimatedTheme : public StatefulWidget {
 public:
  struct Args {
    Key key;
    ThemeData data;
    Duration duration = std::chrono::milliseconds(200);
    Curve curve;
    std::function<void()> onEnd;
    WidgetRef child;
  };
  explicit AnimatedTheme(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

}  // namespace ui
