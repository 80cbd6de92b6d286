#pragma once

#include "ui/widgets/framework.h"

namespace folivra {

// Concentric blue circles that grow from half to full size while fading out,
// every 3 s without end (the window's drop overlay).
class RippleEffectAnimationWidget : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    // Half the largest circle's diameter at the end of a cycle.
    double radius = 0;
  };
  explicit RippleEffectAnimationWidget(Args args) : StatefulWidget(args.key), args(args) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

}  // namespace folivra
