#pragma once

#include <string>

#include "wire.h"

namespace zelk {

class PdfFile;

// The document's outline as the application's entries:
// {"title", "page", "x", "y", "children"}, with "page", "x" and "y" (page
// space) only for an entry that leads to a page of this document, and
// "children" always there. Caller holds the file's lock.
Json readOutline(PdfFile& file);

// Replaces the whole outline by `entries`; an entry without "page" becomes
// an item without destination. On malformed entries nothing changes, and
// `error` says why. Caller holds the file's lock.
bool writeOutline(PdfFile& file, const Json& entries, std::string& error);

}  // namespace zelk
