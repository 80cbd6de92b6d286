#pragma once

#include "ui/services/key_event.h"

namespace ui {

// The modifier keys held after the last key event the window took in, for
// input that carries no modifiers of its own (pointer events). Loop thread
// only.
const KeyModifiers& heldModifiers();
// Follows one key event; a modifier key's own press or release counts even
// where the platform reports the state from before it.
void trackHeldModifiers(const KeyEvent& event);
// Forgets them all: the window lost the keyboard, so their releases will go
// to another window.
void forgetHeldModifiers();

}  // namespace ui
