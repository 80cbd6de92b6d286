/*
 * Turns toolkit key events into the engine's "/Input" messages and decides which keys a focused
 * form field keeps for itself. A press or release is sent with a key code and modifiers, while
 * typed text goes in a separate character message with both set to zero. The functions keep no
 * state between events.
 */
#include "pdf/src/engine_key_input.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

namespace folivra {

namespace {

using Key = ui::LogicalKeyboardKey;

constexpr int kKeyboardInput = 2;
constexpr int kKeyDown = 7;
constexpr int kKeyUp = 8;
constexpr int kCharacter = 9;

// Side-specific modifier keys, which key events report, share the plain key's code.
const std::array<std::pair<const Key*, int>, 24>& keyCodes() {
  // Meta is the exception among the side-specific keys: left and plain share 91, right has 92.
  static const std::array<std::pair<const Key*, int>, 24> table{{
      {&Key::enter, 13},        {&Key::escape, 27},    {&Key::backspace, 8},   {&Key::tab, 9},
      {&Key::shift, 16},        {&Key::shiftLeft, 16}, {&Key::shiftRight, 16}, {&Key::alt, 18},
      {&Key::altLeft, 18},      {&Key::altRight, 18},  {&Key::control, 17},    {&Key::controlLeft, 17},
      {&Key::controlRight, 17}, {&Key::meta, 91},      {&Key::metaLeft, 91},   {&Key::metaRight, 92},
      {&Key::arrowLeft, 37},    {&Key::arrowUp, 38},   {&Key::arrowRight, 39}, {&Key::arrowDown, 40},
      {&Key::insert, 45},       {&Key::deleteKey, 46}, {&Key::home, 36},       {&Key::end, 35},
  }};
  return table;
}

// Divides as a double so the fraction survives: 1500 ms becomes 1.5.
double seconds(std::int64_t wallClockMs) { return double(wallClockMs) / 1000; }

}  // namespace

std::uint64_t engineKeyCode(const Key& key) {
  for (const auto& [known, code] : keyCodes()) {
    if (*known == key) return code;
  }
  // Keys outside the table, letters for instance, go out under the toolkit's id, which is why the
  // result is 64 bits wide.
  return key.keyId();
}

// The bits add up: Shift with Alt gives 1 | 4 = 5.
int engineKeyModifiers(const ui::KeyModifiers& modifiers) {
  return (modifiers.shift ? 1 : 0) | (modifiers.control ? 2 : 0) | (modifiers.alt ? 4 : 0) |
         (modifiers.meta ? 8 : 0);
}

// The order of the tests decides. Space, Enter and Escape are taken before modifiers are looked
// at, so they stay with the field even with Control or Alt held; Tab is not. In a text field
// Control+Left is taken but Control+Backspace is not, and a list box that takes no text leaves
// Left to the document.
bool formFieldTakesKey(ServerFormFieldType type, bool takesText, const ui::KeyEvent& event) {
  if (type == ServerFormFieldType::UNKNOWN) return false;
  const Key& key = event.logicalKey;
  const ui::KeyModifiers& held = event.modifiers;
  const bool command = held.control || held.meta;
  if (key == Key::space || key == Key::enter || key == Key::escape) return true;
  if (key == Key::tab) return !command && !held.alt;
  if (held.alt) return false;
  const bool choice = type == ServerFormFieldType::COMBOBOX || type == ServerFormFieldType::LISTBOX;
  if (choice && !command && (key == Key::arrowUp || key == Key::arrowDown)) return true;
  if (!takesText && type != ServerFormFieldType::TEXTFIELD) return false;
  // With Control the caret keys still move by words and to the ends;
  // editing keys with it are the shortcuts' own.
  if (key == Key::arrowLeft || key == Key::arrowRight || key == Key::arrowUp || key == Key::arrowDown ||
      key == Key::home || key == Key::end) {
    return true;
  }
  return !command && (key == Key::backspace || key == Key::deleteKey);
}

nlohmann::json keyInputMessage(const ui::KeyEvent& event, std::int64_t wallClockMs) {
  return {{"_name", "/Input"},
          {"inputClass", kKeyboardInput},
          {"inputType", event.isDownOrRepeat() ? kKeyDown : kKeyUp},
          {"timeStamp", seconds(wallClockMs)},
          {"modifiers", engineKeyModifiers(event.modifiers)},
          {"keyCode", engineKeyCode(event.logicalKey)}};
}

// The character must be valid UTF-8, since the JSON library by default throws on anything else
// when the message is serialised.
nlohmann::json characterInputMessage(std::string_view character, std::int64_t wallClockMs) {
  return {{"_name", "/Input"},       {"inputClass", kKeyboardInput},
          {"inputType", kCharacter}, {"timeStamp", seconds(wallClockMs)},
          {"modifiers", 0},          {"keyCode", 0},
          {"character", character}};
}

}  // namespace folivra
