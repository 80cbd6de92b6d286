#pragma once

#include "native_menu_data.h"

namespace folivra {

// The window's one menu of every command, built afresh for each opening so
// that its states follow the selected tab and its texts the current language.
// The document commands are enabled only while a document tab is selected;
// whether one then runs is still its action's decision.
NativeMenuData buildAppMenu(bool documentTabSelected);

}  // namespace folivra
