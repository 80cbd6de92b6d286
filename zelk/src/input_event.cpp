#include "input_event.h"

#include <algorithm>

namespace zelk {
namespace {

int intField(const Json& body, std::string_view key, int fallback) {
  const auto value = numberField(body, key);
  if (!value || *value < -1e9 || *value > 1e9) return fallback;
  return static_cast<int>(*value);
}

}  // namespace

std::optional<InputEvent> InputEvent::parse(const Json& body) {
  InputEvent event;
  event.inputClass = intField(body, "inputClass", 0);
  if (event.inputClass != pointer && event.inputClass != key) return std::nullopt;
  event.inputType = intField(body, "inputType", -1);
  // Unknown bits are ignored rather than read as some other key.
  event.modifiers = intField(body, "modifiers", 0) & (kShift | kControl | kAlt | kMeta);
  event.button = intField(body, "button", none);
  // Positions stay within what any view can show, so that later
  // arithmetic stays finite.
  event.x = std::clamp(numberField(body, "positionX").value_or(0), -1e7, 1e7);
  event.y = std::clamp(numberField(body, "positionY").value_or(0), -1e7, 1e7);
  event.clickCount = std::max(1, intField(body, "clickCount", 1));
  event.keyCode = intField(body, "keyCode", 0);
  event.character = textField(body, "character").value_or("");
  return event;
}

}  // namespace zelk
