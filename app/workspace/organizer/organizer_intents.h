#pragma once

#include "actions/intents.h"

namespace folivra {

// The page organizer's own commands. Only its toolbar and its context menu
// raise them, and only its action table answers them: they have no keyboard
// shortcut and no entry in the application's action table.
using PEAddPageIntent = NamedIntent<"PEAddPageIntent">;
using PEAppendFileIntent = NamedIntent<"PEAppendFileIntent">;
using PERotateIntent = NamedIntent<"PERotateIntent">;
using PEExtractIntent = NamedIntent<"PEExtractIntent">;
using PEDoneIntent = NamedIntent<"PEDoneIntent">;

}  // namespace folivra
