#pragma once

#include "host/os/system_clipboard.h"

namespace gui {

// The system clipboard through QClipboard and QMimeData. Needs the Qt
// application object.
class QtSystemClipboard final : public SystemClipboard {
 public:
  void clear() override;
  void write(const std::vector<ClipboardEntry>& entries) override;
  std::vector<std::string> formats() override;
  std::optional<std::string> read(const std::string& mimeType) override;
};

}  // namespace gui
