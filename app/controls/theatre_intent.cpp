/*
 * Maps a key press to a theatre intent and tells which intent kinds a theatre takes. The lookup
 * walks one fixed table that pairs a key and its exact modifiers with an intent, and gives none
 * when no row matches. The kind check is separate, so a key can map to an intent that the check
 * then turns down.
 */
#include "controls/theatre_intent.h"

#include <array>

namespace folivra {
namespace {

using Key = ui::LogicalKeyboardKey;
using Kind = TheatreIntentKind;
using Dir = TraversalDirection;

struct Binding {
  // Held by reference, so a key named in the table has to outlive it; the table itself lasts until
  // the program ends.
  const Key& key;
  KeyModifiers modifiers;
  TheatreIntent intent;
};

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kControl{.control = true};

const std::array<Binding, 16>& bindings() {
  static const std::array<Binding, 16> table{{
      {Key::enter, kNone, {Kind::activate}},
      {Key::numpadEnter, kNone, {Kind::activate}},
      {Key::space, kNone, {Kind::activate}},
      {Key::escape, kNone, {Kind::dismiss}},
      {Key::tab, kNone, {Kind::nextFocus}},
      {Key::tab, kShift, {Kind::previousFocus}},
      {Key::arrowLeft, kNone, {Kind::directionalFocus, Dir::left}},
      {Key::arrowRight, kNone, {Kind::directionalFocus, Dir::right}},
      {Key::arrowDown, kNone, {Kind::directionalFocus, Dir::down}},
      {Key::arrowUp, kNone, {Kind::directionalFocus, Dir::up}},
      {Key::arrowUp, kControl, {Kind::scrollByLine, Dir::up}},
      {Key::arrowDown, kControl, {Kind::scrollByLine, Dir::down}},
      {Key::arrowLeft, kControl, {Kind::scrollByLine, Dir::left}},
      {Key::arrowRight, kControl, {Kind::scrollByLine, Dir::right}},
      {Key::pageUp, kNone, {Kind::scrollByPage, Dir::up}},
      {Key::pageDown, kNone, {Kind::scrollByPage, Dir::down}},
  }};
  return table;
}

}  // namespace

std::optional<TheatreIntent> theatreIntentForKey(const ui::LogicalKeyboardKey& key, KeyModifiers modifiers) {
  for (const Binding& binding : bindings()) {
    // Modifiers must be equal as a whole: control with arrow up scrolls a line, plain arrow up
    // moves focus, and shift with arrow up finds nothing.
    if (binding.key == key && binding.modifiers == modifiers) return binding.intent;
  }
  return std::nullopt;
}

bool isTheatreIntent(TheatreIntentKind kind) {
  switch (kind) {
    case Kind::previousFocus:
    case Kind::scrollByLine:
    case Kind::scrollByPage:
      return false;
    // A kind not listed above counts as accepted, so a newly added one is taken unless it gets a
    // case here.
    default:
      return true;
  }
}

}  // namespace folivra
