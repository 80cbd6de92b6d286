/*
 * Builds the hook on first use, empty until a caller assigns it.
 */
#include "workspace/arena/add_signature_hook.h"

namespace folivra {

AddSignatureDialogHook& addSignatureDialogHook() {
  static AddSignatureDialogHook hook;
  return hook;
}

}  // namespace folivra
