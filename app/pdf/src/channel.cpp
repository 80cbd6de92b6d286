/*
 * Builds the channel name and the log tag from one connection id, which it keeps.
 */
#include "pdf/src/channel.h"

namespace folivra {

PDFChannel::PDFChannel(ui::BinaryMessenger& messenger, std::int64_t connectionId, const std::string& tag)
    : Channel(messenger, channelNameOf(connectionId), tag + "/" + std::to_string(connectionId)),
      connectionId_(connectionId) {}

}  // namespace folivra
