#pragma once

#include <functional>

#include "ui/foundation/future.h"

namespace ui {
class BuildContext;
}

namespace folivra {

class Editor;

// What inserting a signature awaits when the editor has no signature sample
// yet: it opens the add-signature dialog and completes when the dialog
// closes. One slot for the whole program, filled by the arena of the
// selected document tab; empty (or completing at once) otherwise.
using AddSignatureDialogHook = std::function<ui::Future<void>()>;
AddSignatureDialogHook& addSignatureDialogHook();

// Shows the add-signature dialog over `context` for `editor`; a drawn
// signature joins the editor's samples. Completes at once until the dialog
// comes with the tool panels.
ui::Future<void> showAddSignatureDialog(ui::BuildContext& context, Editor& editor);

}  // namespace folivra
