#pragma once

#include <functional>
#include <optional>

#include "ui/foundation/event_loop.h"
#include "ui/widgets/framework.h"

namespace folivra {

// A double click with a shorter limit than the gesture arena's: two pointer
// releases less than 250 ms apart. It only watches the raw releases, so the
// child's own gestures keep working; a third quick release starts a new pair.
class FastDoubleTapDetector : public ui::StatefulWidget {
 public:
  static constexpr ui::Duration kLimit = std::chrono::milliseconds(250);

  struct Args {
    ui::Key key;
    ui::WidgetRef child;
    std::function<void()> onDoubleTap;
  };
  explicit FastDoubleTapDetector(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

}  // namespace folivra
