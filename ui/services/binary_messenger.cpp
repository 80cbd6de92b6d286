#include "ui/services/binary_messenger.h"

#include <map>

#include "ui/foundation/error_reporter.h"
#include "ui/foundation/event_loop.h"

namespace ui {
namespace detail {

struct MessengerLink {
  // Per side, the handlers that side serves. Shared so that a handler that
  // replaces itself stays alive until it returns.
  std::map<std::string, std::shared_ptr<BinaryMessageHandler>> handlers[2];
  // Both ends' end listeners, by id.
  std::map<std::uint64_t, std::function<void()>> endListeners;
  std::uint64_t nextEndListenerId = 1;
};

}  // namespace detail

namespace {

constexpr int kHostSide = 0;
constexpr int kApplicationSide = 1;

// The reply callback handed to a handler: delivers the first reply on a
// later turn, and empty bytes when every copy is gone without a reply.
class PendingReply {
 public:
  explicit PendingReply(BinaryReply onReply) : onReply_(std::move(onReply)) {}
  ~PendingReply() { deliver({}); }

  void deliver(MessageBytes reply) {
    if (!onReply_) return;
    EventLoop* loop = EventLoop::currentOrNull();
    if (!loop) return;
    loop->post(
        [onReply = std::move(onReply_), reply = std::move(reply)]() mutable { onReply(std::move(reply)); });
    onReply_ = nullptr;
  }

 private:
  BinaryReply onReply_;
};

}  // namespace

BinaryMessenger::BinaryMessenger(std::shared_ptr<detail::MessengerLink> link, int side)
    : link_(std::move(link)), side_(side) {}

void BinaryMessenger::send(const std::string& channel, MessageBytes message, BinaryReply onReply) {
  EventLoop::current().post([link = link_, receiver = 1 - side_, channel, message = std::move(message),
                             onReply = std::move(onReply)]() mutable {
    auto reply = std::make_shared<PendingReply>(std::move(onReply));
    auto found = link->handlers[receiver].find(channel);
    if (found == link->handlers[receiver].end()) return;  // the reply goes out empty
    std::shared_ptr<BinaryMessageHandler> handler = found->second;
    try {
      (*handler)(std::move(message), [reply](MessageBytes bytes) { reply->deliver(std::move(bytes)); });
    } catch (...) {
      reportError(std::current_exception(), "message handler of channel " + channel);
    }
  });
}

Future<MessageBytes> BinaryMessenger::send(const std::string& channel, MessageBytes message) {
  Completer<MessageBytes> completer;
  send(channel, std::move(message),
       [completer](MessageBytes reply) mutable { completer.complete(std::move(reply)); });
  return completer.future();
}

void BinaryMessenger::setMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
  auto& handlers = link_->handlers[side_];
  if (handler) {
    handlers[channel] = std::make_shared<BinaryMessageHandler>(std::move(handler));
  } else {
    handlers.erase(channel);
  }
}

bool BinaryMessenger::hasMessageHandler(const std::string& channel) const {
  return link_->handlers[side_].count(channel) > 0;
}

ListenerId BinaryMessenger::addEndListener(std::function<void()> listener) {
  std::uint64_t id = link_->nextEndListenerId++;
  link_->endListeners.emplace(id, std::move(listener));
  return static_cast<ListenerId>(id);
}

void BinaryMessenger::removeEndListener(ListenerId id) { link_->endListeners.erase(static_cast<std::uint64_t>(id)); }

MessengerPair::MessengerPair() : MessengerPair(std::make_shared<detail::MessengerLink>()) {}

MessengerPair::MessengerPair(std::shared_ptr<detail::MessengerLink> link)
    : host_(link, kHostSide), application_(link, kApplicationSide) {}

MessengerPair::~MessengerPair() = default;

void MessengerPair::end() {
  auto& listeners = host_.link_->endListeners;
  // One at a time: a listener may remove others, or itself.
  while (!listeners.empty()) {
    std::function<void()> listener = std::move(listeners.begin()->second);
    listeners.erase(listeners.begin());
    try {
      listener();
    } catch (...) {
      reportError(std::current_exception(), "end listener of the messengers");
    }
  }
}

}  // namespace ui
