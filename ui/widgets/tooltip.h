#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "ui/animation/animation_controller.h"
#include "ui/foundation/timer.h"
#include "ui/painting/decoration.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/ticker_provider.h"

namespace ui {

enum class TooltipTriggerMode {
  hover,   // after the mouse rests on the child for the wait time
  manual,  // only through TooltipState::ensureTooltipVisible
};

// A short text shown in the overlay next to its child: below the child's
// centre (above when there is no room below), fading in and out. A press on
// the child hides it.
class Tooltip : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::string message;
    TooltipTriggerMode triggerMode = TooltipTriggerMode::hover;
    Duration waitDuration{};
    // How long it stays after the mouse left.
    Duration exitDuration = std::chrono::milliseconds(100);
    // How long it stays when shown by code while the mouse is elsewhere.
    Duration showDuration = std::chrono::milliseconds(1500);
    // From the child's centre to the tooltip's near edge.
    double verticalOffset = 24;
    bool preferBelow = true;
    TextStyle textStyle{.color = Colors::white, .fontSize = 12};
    BoxDecoration decoration{.color = Color(0xE6616161), .borderRadius = BorderRadius::circular(4)};
    EdgeInsets padding = EdgeInsets::symmetric(8, 4);
    WidgetRef child;
  };
  explicit Tooltip(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

class TooltipState : public TickerProviderStateMixin<State<Tooltip>> {
 public:
  // Shows the tooltip now, whatever the trigger mode; false when it was
  // already showing (or there is no overlay to show it in).
  bool ensureTooltipVisible();
  bool isVisible() const { return entry_ != nullptr; }

  void initState() override;
  void dispose() override;
  WidgetRef build(BuildContext& context) override;

 private:
  bool show();
  void hide();
  void removeEntry();
  void handleEnter();
  void handleExit();

  // Shared with the overlay entry, whose widgets listen to it until they are gone.
  std::shared_ptr<AnimationController> controller_;
  ListenerId statusListener_{};
  std::shared_ptr<OverlayEntry> entry_;
  Timer showTimer_;
  Timer hideTimer_;
  bool hovered_ = false;
};

}  // namespace ui
