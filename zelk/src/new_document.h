#pragma once

#include <memory>

#include "pdf_file.h"
#include "wire.h"

namespace zelk {

// Builds a new, unsaved document from input items (clipboard items or
// chosen files): the pages of PDFs (a locked one opened with its item's
// "password"), one page per image, text laid out on US Letter pages, and
// files of unknown format taken by their content.
// Items that yield nothing are skipped; when no item yields a page the
// result is null with code 3. Runs off the main thread.
std::shared_ptr<PdfFile> buildNewDocument(const Json& items, OpenError& error);

}  // namespace zelk
