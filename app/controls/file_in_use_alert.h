#pragma once

#include <string>

#include "ui/foundation/future.h"

namespace folivra {

class Workspace;

// Whether the program may write a file over `path` now. Not while a
// document tab other than `writer` shows that file: that tab would go on
// showing what the file held and, once saved, write it back over what was
// written. The user is then told, over the whole window, to close that tab
// first.
ui::Future<bool> mayReplaceFile(std::string path, const Workspace* writer = nullptr);

}  // namespace folivra
