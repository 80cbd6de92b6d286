#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "pdf/src/server_form_field_type.h"
#include "ui/services/key_event.h"

namespace folivra {

// The engine's number for a key: its Windows virtual-key code where the
// engine knows the key, else the toolkit's own logical key id.
std::uint64_t engineKeyCode(const ui::LogicalKeyboardKey& key);

// Held modifiers as the engine reads them, a bit set: Shift 1, Control 2,
// Alt 4, Meta 8.
int engineKeyModifiers(const ui::KeyModifiers& modifiers);

// Whether the engine's focused field of that type acts on the key (its
// press, repeat or release alike): Tab and Shift+Tab move between fields
// and Escape leaves one in every kind; Space and Enter type; a combo or
// list box steps with Up and Down; a field that `takesText` (a text field,
// a combo box one may type into) moves its caret and deletes. Such a key
// stops at the field, so that the document does not act on it again
// (scroll, turn pages, move the keyboard focus away from the field).
bool formFieldTakesKey(ServerFormFieldType type, bool takesText, const ui::KeyEvent& event);

// The "/Input" message of a key press (a repeat counts as a press) or a
// release, for a focused form field. `wallClockMs`: milliseconds since 1970.
nlohmann::json keyInputMessage(const ui::KeyEvent& event, std::int64_t wallClockMs);

// The "/Input" message that types one character into a focused form field.
nlohmann::json characterInputMessage(std::string_view character, std::int64_t wallClockMs);

}  // namespace folivra
