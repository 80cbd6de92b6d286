#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wire.h"

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;

namespace zelk {

class PdfFile;

// The document information entries. All calls: the caller holds the
// file's lock.

// Every requested key as a text: "" for a missing or non-text value, and
// for a date entry that holds no PDF date.
Json readInfoEntries(PdfFile& file, const std::vector<std::string>& keys);
// The entries the application may change.
bool isEditableInfoKey(const std::string& key);
// Sets each entry ("" removes it), in the XMP metadata packet too where the
// document has one; true when anything changed.
bool writeInfoEntries(PdfFile& file, const std::vector<std::pair<std::string, std::string>>& entries);
// Sets the "ModDate" entry to the PDF date `date`, and the XMP packet's
// modification date where the document has a packet. Throws (as MuPDF
// does) when the entry cannot be set; the packet never makes it fail.
void writeModDate(fz_context* ctx, pdf_document* doc, const std::string& date);

// The text of the catalog's XMP metadata stream; none when there is no such
// stream, or it cannot be read whole.
std::optional<std::string> metadataPacket(fz_context* ctx, pdf_document* doc);

// The indexes, ascending, of the pages holding an annotation of a kind the
// application edits (form widgets and popups are not such kinds).
std::vector<int> pagesWithAnnotations(PdfFile& file);

}  // namespace zelk
