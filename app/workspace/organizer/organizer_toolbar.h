#pragma once

#include <memory>

#include "ui/foundation/change_notifier.h"
#include "ui/widgets/framework.h"

namespace folivra {

// The bar at the top of the page organizer: its commands as labelled icon
// buttons, enabled by the organizer's state, each press raised as an intent
// from the bar's own place so that the organizer's action table around it
// runs the command. A narrow bar scrolls the main buttons and keeps Cancel
// and Done at its right end. The three value holders belong to the
// organizer and outlive the bar.
class OrganizerToolbar : public ui::StatefulWidget {
 public:
  static constexpr double kHeight = 48;

  struct Args {
    ui::Key key;
    ui::ValueNotifier<bool>* hasSelection = nullptr;
    ui::ValueNotifier<bool>* canPaste = nullptr;
    // A submit is in flight: Done shows a spinner, the rest is disabled.
    ui::ValueNotifier<bool>* busy = nullptr;
  };
  explicit OrganizerToolbar(Args args) : StatefulWidget(args.key), args(args) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

}  // namespace folivra
