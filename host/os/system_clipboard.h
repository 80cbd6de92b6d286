#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gui {

// One kind of content on the clipboard: its MIME type and its bytes.
using ClipboardEntry = std::pair<std::string, std::string>;

// The system clipboard, by MIME type. Main thread only.
class SystemClipboard {
 public:
  virtual ~SystemClipboard() = default;

  // Empties it, also of what other programs put there.
  virtual void clear() = 0;
  // Replaces the whole content with these entries; none empties it.
  virtual void write(const std::vector<ClipboardEntry>& entries) = 0;
  // The MIME types on offer, in the offering program's order.
  virtual std::vector<std::string> formats() = 0;
  // The bytes of one type; nothing when it is not on offer.
  virtual std::optional<std::string> read(const std::string& mimeType) = 0;
};

}  // namespace gui
