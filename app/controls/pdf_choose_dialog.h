#pragma once

#include <string>
#include <vector>

#include "pdf/src/uri.h"
#include "ui/foundation/future.h"

namespace folivra {

class ProcessorPasswords;

// Lets the user choose PDF files for an operation that reads them without
// opening them: the host's open panel, then a password question for each
// locked file, each answer checked by `processor` (one password that opens
// several of the files is asked once). The result holds every chosen file
// with the password that opens it ("" for files without one), in the
// panel's order; it is empty when nothing was chosen, a question was
// cancelled, or the window has no screen to ask on. `processor` must
// outlive the choice.
ui::Future<std::vector<URI>> showPDFChooseDialog(bool allowsMultipleSelection, ProcessorPasswords& processor);

}  // namespace folivra
