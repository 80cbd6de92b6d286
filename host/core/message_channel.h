#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gui {

// One named byte channel between the application and the host ("//window").
// Every message that arrives gets exactly one reply through its callback, which
// the handler may call later, after it has returned.
class MessageChannel {
 public:
  using Reply = std::function<void(std::string reply)>;
  using Handler = std::function<void(std::string_view message, Reply reply)>;

  virtual ~MessageChannel() = default;

  // Replaces the channel's handler; an empty handler removes it. Channels of
  // the same name share one handler: the last one set receives the messages.
  virtual void setHandler(Handler handler) = 0;
  // Sends a message to the application, expecting no reply.
  virtual void send(std::string_view message) = 0;
};

}  // namespace gui
