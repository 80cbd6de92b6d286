/*
 * Maps toolkit pointer events to the engine's "/Input" message. The caller first asks for the
 * input type, which is absent for kinds the engine is not told of, and passes it on with the
 * buttons, click count and modifiers. The message builder converts the buttons, time and
 * coordinates and adds a readable description of the event.
 */
#include "pdf/src/engine_pointer_input.h"

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace folivra {

namespace {

constexpr int kPointerInput = 1;

const char* eventName(ui::PointerEventType type) {
  switch (type) {
    case ui::PointerEventType::down: return "PointerDownEvent";
    case ui::PointerEventType::move: return "PointerMoveEvent";
    case ui::PointerEventType::up: return "PointerUpEvent";
    case ui::PointerEventType::cancel: return "PointerCancelEvent";
    case ui::PointerEventType::hover: return "PointerHoverEvent";
    case ui::PointerEventType::enter: return "PointerEnterEvent";
    case ui::PointerEventType::exit: return "PointerExitEvent";
    case ui::PointerEventType::scroll: return "PointerScrollEvent";
    case ui::PointerEventType::panZoomStart: return "PointerPanZoomStartEvent";
    case ui::PointerEventType::panZoomUpdate: return "PointerPanZoomUpdateEvent";
    case ui::PointerEventType::panZoomEnd: return "PointerPanZoomEndEvent";
  }
  return "PointerEvent";
}

// Truncated toward zero, as the engine counts whole logical pixels.
int whole(double value) { return static_cast<int>(value); }

}  // namespace

// Move and hover share 2. Down is 0, so test whether a value is present, not whether it is
// nonzero.
std::optional<int> enginePointerInputType(ui::PointerEventType type) {
  switch (type) {
    case ui::PointerEventType::down: return 0;
    case ui::PointerEventType::up: return 1;
    case ui::PointerEventType::move:
    case ui::PointerEventType::hover: return 2;
    case ui::PointerEventType::enter: return 3;
    case ui::PointerEventType::exit: return 4;
    default: return std::nullopt;
  }
}

// The mask is compared whole, so primary and secondary held together match no case and give 255.
int enginePointerButton(int buttons) {
  switch (buttons) {
    case ui::kPrimaryButton: return 0;
    case ui::kMiddleButton: return 1;
    case ui::kSecondaryButton: return 2;
    default: return 255;
  }
}

std::string describePointerEvent(const ui::PointerEvent& event) {
  char text[160];
  // snprintf cuts the text at the buffer's end and still terminates it, so huge coordinates
  // shorten the description.
  std::snprintf(text, sizeof text, "%s(position: (%.1f, %.1f), buttons: %d)", eventName(event.type),
                event.position.dx, event.position.dy, event.buttons);
  return text;
}

// The button comes from the parameter, while the debug text shows the event's own buttons and its
// non-local position, so the two can differ.
nlohmann::json pointerInputMessage(const ui::PointerEvent& event, int inputType, int buttons, int clickCount,
                                   int modifiers) {
  // Cut to whole milliseconds before becoming seconds: 1234567 microseconds give 1.234.
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(event.timeStamp).count();
  return {{"_name", "/Input"},
          {"inputClass", kPointerInput},
          {"inputType", inputType},
          {"timeStamp", double(milliseconds) / 1000},
          {"modifiers", modifiers},
          {"button", enginePointerButton(buttons)},
          {"positionX", whole(event.localPosition.dx)},
          {"positionY", whole(event.localPosition.dy)},
          {"movementX", whole(event.localDelta.dx)},
          {"movementY", whole(event.localDelta.dy)},
          {"clickCount", clickCount},
          {"debug", describePointerEvent(event)}};
}

}  // namespace folivra
