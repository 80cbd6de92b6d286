#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/foundation/future.h"
#include "ui/gestures/events.h"
#include "ui/material/theme_data.h"
#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/rendering/custom_layout.h"
#include "ui/widgets/routes.h"

namespace folivra {

// How long the floating routes of the controls (popups and popup menus) take
// to open and to close, and the veil they lay over the window: none, since
// they float next to the control that opened them and the window stays in
// view around them.
inline constexpr ui::Duration kFloatingRouteTransitionDuration = std::chrono::milliseconds(200);
inline constexpr std::optional<ui::Color> kFloatingRouteBarrierColor = std::nullopt;

using ContentsBuilder = std::function<ui::WidgetRef(ui::BuildContext& context)>;

// The box of the element at `context` in window coordinates; empty when it
// has no laid-out box.
ui::Rect windowRectOf(const ui::BuildContext& context);

enum class UIPopupPositionAlignment { bottomCenter };

// Where a popup goes: centred under its anchor, kept 4 px from the window's
// left edge and 8 px from its right one; above the anchor when it does not
// fit below.
struct UIPopupRouteLayout {
  ui::Rect anchor;  // in window coordinates
  UIPopupPositionAlignment alignment = UIPopupPositionAlignment::bottomCenter;

  // As large as the window at most.
  ui::BoxConstraints constraintsForChild(const ui::BoxConstraints& window) const;
  ui::Offset positionForChild(ui::Size window, ui::Size popup) const;
  ui::SingleChildLayoutDelegate delegate() const;
};

// A small card under the control that opened it, named "popup/" + name; a
// click outside closes it.
class MyPopupRoute : public ui::PopupRoute {
 public:
  struct Args {
    std::string name;
    ContentsBuilder builder;
    ui::Rect anchor;
    UIPopupPositionAlignment alignment = UIPopupPositionAlignment::bottomCenter;
    // The overlay theme the popup is built under.
    ui::ThemeData theme;
  };
  explicit MyPopupRoute(Args args);
  ui::Duration transitionDuration() const override { return kFloatingRouteTransitionDuration; }
  std::optional<ui::Color> barrierColor() const override { return kFloatingRouteBarrierColor; }
  // The clicks it recorded come back while it still fades out.
  bool barrierPassesClicksWhileLeaving() const override { return true; }
  ui::WidgetRef buildPage(ui::BuildContext& context, ui::Animation<double>& animation) override;

 private:
  Args args_;
};

class MyPopup {
 public:
  // How long after a capturing popup closed its recorded clicks are handed
  // back to the gesture system.
  static constexpr ui::Duration kReplayDelay = std::chrono::milliseconds(50);

  // Shows `builder`'s contents in a card under `anchor`'s element over the
  // window's navigator; completes once the popup has closed. The contents
  // close it through their navigator (ui::Navigator::pop).
  //
  // With `captureTapRect` (window coordinates), the pointer-down and
  // pointer-up events of the window are recorded while the popup is open and,
  // kReplayDelay after it closed, those inside the rectangle arrive again in
  // order: a click on another button of a bar both closes the bar's popup
  // and presses that button. Capturing popups open together close together
  // and share the recording, so a click comes back once.
  static ui::Future<void> popup(ContentsBuilder builder, const ui::BuildContext& anchor, std::string name,
                                std::optional<ui::Rect> captureTapRect = std::nullopt);

  // The events recorded while capturing popups are open; one list for the
  // whole application, emptied when the last of them closes.
  static std::vector<ui::PointerEvent>& capturedPointerEvents();
};

}  // namespace folivra
