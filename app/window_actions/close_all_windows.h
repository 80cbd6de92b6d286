#pragma once

#include "ui/foundation/future.h"

namespace folivra {

// "Close All Windows": closes the window the way its close button does,
// asking about each changed document, and ends the application only when
// every tab has closed. A refusal keeps everything open.
ui::Future<void> closeAllWindows();

}  // namespace folivra
