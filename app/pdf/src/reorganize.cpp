/*
 * Packs each page of the new order into one 32-bit entry, refusing by exception a value that would
 * spill into neighbouring bits.
 */
#include "pdf/src/reorganize.h"

#include <algorithm>
#include <string>

namespace folivra {
namespace {

constexpr std::uint32_t kBlankPage = 0xFFFF;
// One below kBlankPage, so that a real page never reads as a blank one.
constexpr int kMaxPageIndex = 65534;
constexpr std::size_t kMaxFiles = 256;
constexpr std::uint32_t kOtherFileBit = 1u << 31;

// Angles are not normalised: 360 and -90 throw.
std::uint32_t quarterTurns(int degrees) {
  switch (degrees) {
    case 0: return 0;
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: throw ReorganizeTooComplex("rotation " + std::to_string(degrees) + " is not 0, 90, 180 or 270");
  }
}

std::uint32_t pageBits(int index) {
  if (index < 0 || index > kMaxPageIndex) throw ReorganizeTooComplex("page index " + std::to_string(index));
  return static_cast<std::uint32_t>(index);
}

}  // namespace

ReorganizePayload encodeReorganize(const std::vector<ReorganizePage>& pages) {
  ReorganizePayload payload;
  for (const ReorganizePage& page : pages) {
    std::uint32_t entry = quarterTurns(page.rotationDegrees) << 24;
    switch (page.source) {
      case ReorganizePage::Source::thisDocument: entry |= pageBits(page.pageIndex); break;
      case ReorganizePage::Source::blank: entry |= kBlankPage; break;
      case ReorganizePage::Source::otherFile: {
        auto found = std::find(payload.uris.begin(), payload.uris.end(), page.file);
        if (found == payload.uris.end()) {
          // Checked only for a new file, so pages of the 256 already listed still pack.
          if (payload.uris.size() == kMaxFiles) throw ReorganizeTooComplex("more than 256 other files");
          payload.uris.push_back(page.file);
          // push_back may move the elements, which leaves the old iterator invalid.
          found = payload.uris.end() - 1;
        }
        auto fileIndex = static_cast<std::uint32_t>(found - payload.uris.begin());
        // Page index 5 of the third file, turned by 90 degrees, gives 0x81020005.
        entry |= kOtherFileBit | (fileIndex << 16) | pageBits(page.pageIndex);
        break;
      }
    }
    payload.entries.push_back(entry);
  }
  return payload;
}

}  // namespace folivra
