#pragma once

#include <string>
#include <vector>

namespace gui {

// Tells the user of files that were not opened: each message on standard
// error, and all of them in one message box that does not wait for an answer.
void TellRefusedNames(const std::vector<std::string>& messages);

}  // namespace gui
