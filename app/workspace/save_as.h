#pragma once

#include <memory>

#include "ui/foundation/future.h"

namespace folivra {

class EditorWorkspace;

// Asks the window's save panel for a place, proposing the document's file
// name, and saves the tab's document there. True once it is written there;
// false when the panel was cancelled, could not be shown (reported as a
// failed save) or the write failed (reported by the save).
ui::Future<bool> saveDocumentAs(std::shared_ptr<EditorWorkspace> workspace);

}  // namespace folivra
