#include "workspace/arena/add_signature_hook.h"

namespace folivra {

AddSignatureDialogHook& addSignatureDialogHook() {
  static AddSignatureDialogHook hook;
  return hook;
}

ui::Future<void> showAddSignatureDialog(ui::BuildContext&, Editor&) { return ui::Future<void>::fromValue(); }

}  // namespace folivra
