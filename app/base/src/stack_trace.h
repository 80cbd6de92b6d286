#pragma once

#include <string>

namespace folivra {

// The caller's stack as text, one frame a line, for logs and error reports.
std::string currentStackTrace();

}  // namespace folivra
