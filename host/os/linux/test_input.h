#pragma once

#include <string>

class QWindow;

namespace gui {

// A test aid for end-to-end tests on the offscreen platform, which takes no
// input from outside the program. Each line of the text is one step:
//   click X Y          a primary click at that point of the window
//   choose A/B/.../Z   in the open popup menu, the submenus A, B, ... and then
//                      the command Z, each named by its text
//   move X Y           the pointer moves there, no button held
//   cursor SHAPE       the window shows that cursor ("arrow", "ibeam", "hand",
//                      "move", ...); else the step fails, saying which it shows
//   typing             a text field (of the window or a form) has the keyboard
//   clipboard TEXT     a paste now would get TEXT from the clipboard
//   key MODS KEY [TEXT [SYMBOL [CODE]]]
//                      a key pressed and released: MODS "none" or modifiers
//                      joined by "+" ("ctrl", "shift", "alt", "keypad"), KEY
//                      Qt's key code, TEXT what it types, SYMBOL and CODE the
//                      X11 key symbol and key code (numbers in C notation), as
//                      a keyboard layout gives them
//   drop X Y PATH      a file of another program dragged onto that point of
//                      the window and dropped there
// A step that cannot be done (no open menu, no entry of that text) stops the
// rest. Gives a line that says what was done, for the test's log.
std::string RunTestInput(QWindow& window, const std::string& steps);

}  // namespace gui
