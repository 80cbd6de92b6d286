#pragma once

#include <cstdint>
#include <string>

#include "base/src/channel.h"

namespace folivra {

// The channel of one engine connection, "//conn#<id>"; it logs under the
// owner's tag, "/" and the id.
class PDFChannel : public Channel {
 public:
  PDFChannel(ui::BinaryMessenger& messenger, std::int64_t connectionId, const std::string& tag);

  std::int64_t connectionId() const { return connectionId_; }

  static std::string channelNameOf(std::int64_t connectionId) { return "//conn#" + std::to_string(connectionId); }

 private:
  std::int64_t connectionId_;
};

}  // namespace folivra
