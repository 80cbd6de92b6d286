// The pointer events the document view hands the editor: the engine's
// "/Input", the multi-click count, wheel scrolling and the cursor.

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "pdf/src/channel.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/engine_key_input.h"
#include "pdf/src/engine_pointer_input.h"
#include "pdf/src/viewport.h"
#include "ui/gestures/binding.h"
#include "ui/services/held_modifiers.h"

namespace folivra {

namespace {

std::int64_t wholeMilliseconds(ui::Duration timeStamp) {
  // The cast truncates: 12.9 ms becomes 12.
  return std::chrono::duration_cast<std::chrono::milliseconds>(timeStamp).count();
}

// Pointer events carry no modifiers: the keys held at the time are the
// keyboard's.
int heldModifiers() { return engineKeyModifiers(ui::heldModifiers()); }

}  // namespace

void Editor::countClick(const ui::PointerEvent& event) {
  const std::int64_t time = wholeMilliseconds(event.timeStamp);
  const ui::Offset distance = event.position - lastDownPosition_;
  // Each press is compared with the one before it, not with the first of the run, so a series may
  // last longer than the interval in total. Three presses, each close enough to the last, count 1,
  // 2, 3; one too late or too far starts again at 1, as does the very first, when no time is
  // stored.
  const bool follows = lastDownTimeMs_ && time - *lastDownTimeMs_ < kMultiClickInterval.count() &&
                       std::abs(distance.dx) < kMultiClickDistance && std::abs(distance.dy) < kMultiClickDistance;
  clickCount_ = follows ? clickCount_ + 1 : 1;
  lastDownTimeMs_ = time;
  lastDownPosition_ = event.position;
  lastDownButtons_ = event.buttons;
}

void Editor::handlePointerEvent(const ui::PointerEvent& event) {
  // Must run before the message is built below, which sends the count that `countClick` updates.
  if (event.isDown()) {
    requestFocus();
    dropHeldTyping();
    ui::unawaited(select(nullptr));
    countClick(event);
  }
  if (event.type == ui::PointerEventType::scroll) {
    // Several handlers of the view may pass the same wheel event on: the
    // toolkit lets only the first one that registers act on it.
    ui::GestureBinding* binding = ui::GestureBinding::instance();
    if (!binding) {
      scrollWithWheel(event);
      return;
    }
    // The resolver calls back later, when the editor may be gone, hence the weak token.
    binding->pointerSignalResolver().registerHandler(event, [this, alive = std::weak_ptr<int>(lifetime_)](
                                                                const ui::PointerEvent& signal) {
      if (!alive.expired()) scrollWithWheel(signal);
    });
    return;
  }
  const std::optional<int> inputType = enginePointerInputType(event.type);
  if (!inputType) {
    logWarn("Unhandled event: " + describePointerEvent(event));
    return;
  }
  // A release is sent with the buttons remembered from the last press: pressed with 2, released
  // with 2. A hover has none.
  const int buttons = event.type == ui::PointerEventType::up      ? lastDownButtons_
                      : event.type == ui::PointerEventType::hover ? 0
                                                                  : event.buttons;
  const bool frequent = event.type == ui::PointerEventType::move || event.type == ui::PointerEventType::hover;
  sendToEngine(pointerInputMessage(event, *inputType, buttons, event.isDown() ? clickCount_ : 1, heldModifiers()),
               frequent);
  // Cleared only after the send above has used it.
  if (event.type == ui::PointerEventType::up) lastDownButtons_ = 0;
}

void Editor::scrollWithWheel(const ui::PointerEvent& event) {
  // Tested before the timer is replaced below: an active one means a scroll is under way and the
  // flag is already set.
  if (!scrollEndTimer_.isActive()) {
    logWarn("Scroll start...");
    isScrolling_.setValue(true);
  }
  // Every wheel event starts the delay anew, so the flag drops only after a pause.
  scrollEndTimer_ = ui::Timer(kScrollEndDelay, [this] {
    isScrolling_.setValue(false);
    logWarn("Scroll end");
  });
  // With no viewport, or one of another class, the cast gives null and nothing moves.
  if (auto* viewport = dynamic_cast<PDFViewport*>(viewport_.get())) viewport->scrollBy(event.scrollDelta);
}

void Editor::setCursor(const std::string& name) {
  // Without a channel the name is not stored, so the same cursor can still be sent once there is
  // one.
  if (name == cursor_ || !channel_) return;
  cursor_ = name;
  sendToEngine(nlohmann::json{{"_name", "/Cursor.Update"}, {"cursor", name}});
}

}  // namespace folivra
