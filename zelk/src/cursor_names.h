#pragma once

#include <string>
#include <string_view>

namespace zelk {

// The application's cursor names in the host's vocabulary. "Pointer" means
// "whatever the engine itself would choose" and gives `ownChoice`; it must
// not become the host's "pointer", which is the hand.
std::string hostCursorName(std::string_view appName, std::string_view ownChoice);

}  // namespace zelk
