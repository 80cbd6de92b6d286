#pragma once

#include <string>

class QWindow;

namespace gui {

// A test aid for end-to-end tests on the offscreen platform, which takes no
// input from outside the program. Each line of the text is one step:
//   click X Y          a primary click at that point of the window
//   choose A/B/.../Z   in the open popup menu, the submenus A, B, ... and then
//                      the command Z, each named by its text
// A step that cannot be done (no open menu, no entry of that text) stops the
// rest. Gives a line that says what was done, for the test's log.
std::string RunTestInput(QWindow& window, const std::string& steps);

}  // namespace gui
