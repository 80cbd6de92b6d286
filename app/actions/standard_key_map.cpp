/*
 * Builds the key map for views that scroll and move the focus by keyboard, once, on the first call
 * of standardKeyMap. makeStandardKeyMap starts from the toolkit's defaults and adds the arrow and
 * page keys to its own copy.
 */
#include "actions/standard_key_map.h"

#include "ui/widgets/default_shortcuts.h"

namespace folivra {

namespace {

using Key = ui::LogicalKeyboardKey;
using ui::AxisDirection;
using ui::ScrollIncrementType;
using ui::TraversalDirection;

ui::ShortcutMap makeStandardKeyMap() {
  const ui::SingleActivator::Modifiers control{.control = true};
  // The two helpers differ in effect: a directional focus intent moves to a neighbouring widget, a
  // scroll intent moves the content.
  auto focus = [](TraversalDirection direction) { return ui::makeIntent<ui::DirectionalFocusIntent>(direction); };
  auto scroll = [](AxisDirection direction, ScrollIncrementType type) {
    return ui::makeIntent<ui::ScrollIntent>(direction, type);
  };
  // The defaults go in first, so that the rows below are the later ones wherever both bind the
  // same keys.
  ui::ShortcutMap map = ui::defaultShortcuts();
  for (auto& [keys, intent] : std::initializer_list<ui::ShortcutMap::Entry>{
           {Key::arrowLeft, focus(TraversalDirection::left)},
           {Key::arrowRight, focus(TraversalDirection::right)},
           {Key::arrowDown, focus(TraversalDirection::down)},
           {Key::arrowUp, focus(TraversalDirection::up)},
           {{Key::arrowUp, control}, scroll(AxisDirection::up, ScrollIncrementType::line)},
           {{Key::arrowDown, control}, scroll(AxisDirection::down, ScrollIncrementType::line)},
           {{Key::arrowLeft, control}, scroll(AxisDirection::left, ScrollIncrementType::line)},
           {{Key::arrowRight, control}, scroll(AxisDirection::right, ScrollIncrementType::line)},
           {Key::pageUp, scroll(AxisDirection::up, ScrollIncrementType::page)},
           {Key::pageDown, scroll(AxisDirection::down, ScrollIncrementType::page)},
       }) {
    // Elements of an initializer list are const, so each intent is passed on as const and cannot
    // be moved out.
    map.add(keys, intent);
  }
  return map;
}

}  // namespace

const ui::ShortcutMap& standardKeyMap() {
  static const ui::ShortcutMap map = makeStandardKeyMap();
  return map;
}

}  // namespace folivra
