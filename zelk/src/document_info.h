#pragma once

#include <string>
#include <vector>

#include "wire.h"

namespace zelk {

class PdfFile;

// The document information entries. All calls: the caller holds the
// file's lock.

// Every requested key as a text: "" for a missing or non-text value, and
// for a date entry that holds no PDF date.
Json readInfoEntries(PdfFile& file, const std::vector<std::string>& keys);
// The entries the application may change.
bool isEditableInfoKey(const std::string& key);
// Sets each entry ("" removes it); true when anything changed.
bool writeInfoEntries(PdfFile& file, const std::vector<std::pair<std::string, std::string>>& entries);

// The indexes, ascending, of the pages holding an annotation of a kind the
// application edits (form widgets and popups are not such kinds).
std::vector<int> pagesWithAnnotations(PdfFile& file);

}  // namespace zelk
