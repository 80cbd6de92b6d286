#pragma once

#include <optional>
#include <typeindex>

#include "ui/widgets/shortcuts.h"

namespace folivra {

// The application's one keyboard map, installed at the root of the screen
// tree: key combinations to intents. Built once, on first use. Two key sets
// are bound twice; the later row wins and keeps the earlier row's place.
const ui::ShortcutMap& applicationShortcuts();

// The keys of a command by its intent class, for menu labels; the last row
// of the class wins. None for a command without keys.
std::optional<ui::SingleActivator> getApplicationShortcut(std::type_index intentClass);

template <class I>
std::optional<ui::SingleActivator> getApplicationShortcut() {
  return getApplicationShortcut(std::type_index(typeid(I)));
}

}  // namespace folivra
