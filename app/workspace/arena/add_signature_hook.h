#pragma once

#include <functional>

#include "ui/foundation/future.h"

namespace ui {
class BuildContext;
}

namespace folivra {

class Editor;

// How the window asks for a signature sample (the editor's services, when a
// signature is inserted without one, and the signature panel's Add): it
// opens the add-signature dialog for the asking editor and completes when the
// dialog closes. One slot for the whole program, filled by the arena of the
// selected document tab, which opens the dialog only for its own editor: a
// request from any other editor completes at once.
using AddSignatureDialogHook = std::function<ui::Future<void>(Editor& asking)>;
AddSignatureDialogHook& addSignatureDialogHook();

// Shows the add-signature dialog over `context` for `editor`; completes when
// it has closed. A drawn signature joins the samples.
ui::Future<void> showAddSignatureDialog(ui::BuildContext& context, Editor& editor);

}  // namespace folivra
