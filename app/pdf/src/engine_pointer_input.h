#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ui/gestures/events.h"

namespace folivra {

// The engine's pointer event kinds of "/Input"; none for the kinds it is not
// told of (wheel, cancel, touch-pad gestures).
std::optional<int> enginePointerInputType(ui::PointerEventType type);

// The engine's button number: primary only 0, middle only 1, secondary only
// 2, anything else (none, several) 255.
int enginePointerButton(int buttons);

// "PointerDownEvent(position: (12.0, 30.5), buttons: 1)", for the engine's
// debug key and for warnings.
std::string describePointerEvent(const ui::PointerEvent& event);

// The "/Input" message of a pointer event, in the coordinates of the view
// that received it. `modifiers` is the engine's bit set of held modifiers.
nlohmann::json pointerInputMessage(const ui::PointerEvent& event, int inputType, int buttons, int clickCount,
                                   int modifiers);

}  // namespace folivra
