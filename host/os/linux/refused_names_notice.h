#pragma once

#include <string>
#include <vector>

class QWindow;

namespace gui {

// Tells the user of files that were not opened: each message on standard
// error, and all of them in one modeless message box, kept above `window`
// when one is given, which stays usable while the box shows.
void TellRefusedNames(const std::vector<std::string>& messages, QWindow* window = nullptr);

}  // namespace gui
