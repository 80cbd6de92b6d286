#pragma once

#include <string>

#include "tabs/tab_data.h"
#include "ui/foundation/future.h"

namespace ui {
class BuildContext;
}

namespace folivra {

// Asks over `context` whether to save the changes of the file named
// `fileName` before its tab closes: DON'T SAVE, CANCEL or SAVE; a click
// outside the prompt answers cancel.
ui::Future<TabCloseDisposition> showSavePrompt(const ui::BuildContext& context, const std::string& fileName);

}  // namespace folivra
