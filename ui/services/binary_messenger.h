#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

namespace ui {

using MessageBytes = std::vector<std::uint8_t>;
// Receives the reply to a message; empty bytes when the receiver answered
// nothing.
using BinaryReply = std::function<void(MessageBytes reply)>;
// Receives a message and the callback for its reply, which the handler may
// call after it returned (when a panel or menu closes, say). The first call
// counts; a handler that drops the callback without calling it answers
// empty bytes.
using BinaryMessageHandler = std::function<void(MessageBytes message, BinaryReply reply)>;

namespace detail {
struct MessengerLink;
}

// One end of the named byte channels between the host and the application.
// A message sent on a channel goes to the handler that the other end set for
// that channel name. Messages and replies are delivered asynchronously, as
// macrotasks of the event loop, never inside the call that sent or replied;
// a message to a name without handler gets empty bytes as reply. Loop
// thread only: other threads post to the loop first.
class BinaryMessenger {
 public:
  BinaryMessenger(const BinaryMessenger&) = delete;
  BinaryMessenger& operator=(const BinaryMessenger&) = delete;

  void send(const std::string& channel, MessageBytes message, BinaryReply onReply);
  // The same, with the reply as a future.
  Future<MessageBytes> send(const std::string& channel, MessageBytes message);

  // Sets, replaces or (with an empty handler) removes this end's handler for
  // `channel`. Messages already queued reach the handler set when they are
  // delivered.
  void setMessageHandler(const std::string& channel, BinaryMessageHandler handler);
  bool hasMessageHandler(const std::string& channel) const;

  // Runs `listener` once when the pair's messaging ends (MessengerPair::end):
  // no reply comes any more, so who waits for one stops waiting.
  ListenerId addEndListener(std::function<void()> listener);
  void removeEndListener(ListenerId id);

 private:
  friend class MessengerPair;
  BinaryMessenger(std::shared_ptr<detail::MessengerLink> link, int side);

  std::shared_ptr<detail::MessengerLink> link_;
  int side_;
};

// The two connected ends of one engine's channels: the host serves its
// native operations on host(); the application library talks through
// application().
class MessengerPair {
 public:
  MessengerPair();
  ~MessengerPair();
  MessengerPair(const MessengerPair&) = delete;
  MessengerPair& operator=(const MessengerPair&) = delete;

  BinaryMessenger& host() { return host_; }
  BinaryMessenger& application() { return application_; }

  // At quit, before the loop shuts down: runs the end listeners of both
  // ends, each once, in the order they were added.
  void end();

 private:
  explicit MessengerPair(std::shared_ptr<detail::MessengerLink> link);

  BinaryMessenger host_;
  BinaryMessenger application_;
};

}  // namespace ui
