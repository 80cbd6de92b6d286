#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "pdf/src/uri.h"

namespace folivra {

// One page of a reorganised document, in the new order: a page of this
// document (its current index), a new blank page, or a page of another file.
struct ReorganizePage {
  enum class Source { thisDocument, blank, otherFile };
  Source source = Source::thisDocument;
  int pageIndex = 0;  // unused for a blank page
  URI file;           // only for another file
  int rotationDegrees = 0;  // clockwise, added to the page's own
};

// The pages of a reorganised document as "/Document.ReorganizePages" takes
// them. Each entry packs a page: bits 0-15 the source page index (0xFFFF a
// blank page), bits 16-23 the file's index in `uris`, bits 24-25 the
// quarter turns to add, bit 31 set for a page of another file.
struct ReorganizePayload {
  std::vector<std::uint32_t> entries;
  std::vector<URI> uris;  // the other files, each once, in order of first use
};

// The pages cannot be packed: a 257th file, a page index outside 0 to
// 65534, or a rotation that is not a multiple of 90 degrees below 360.
class ReorganizeTooComplex : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ReorganizeTooComplex.
ReorganizePayload encodeReorganize(const std::vector<ReorganizePage>& pages);

}  // namespace folivra
