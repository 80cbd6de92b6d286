#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/message_channel.h"

namespace gui {

// The application's end of the window channel, for tests: it sends requests as
// the application would and keeps every message the host sends it. All channel
// objects it opens share the one handler, as on the real messenger.
class FakeApplicationChannel {
 public:
  FakeApplicationChannel();

  // A new channel object on the host's side.
  std::unique_ptr<MessageChannel> open();
  bool hasHandler() const;

  // Sends a request; `onReply` hears the host's reply whenever it comes. A
  // request without handler gets an empty reply.
  void request(const std::string& text, std::function<void(std::string)> onReply);
  // The reply if the host answered before returning, else nothing.
  std::optional<std::string> requestNow(const std::string& text);

  // Messages from the host, oldest first.
  const std::vector<std::string>& received() const;
  std::vector<std::string> takeReceived();

 private:
  struct Shared;
  class Channel;
  std::shared_ptr<Shared> shared_;
};

}  // namespace gui
