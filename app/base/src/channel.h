#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "base/src/native_message.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/event_loop.h"
#include "ui/foundation/future.h"
#include "ui/foundation/stream.h"
#include "ui/services/binary_messenger.h"

namespace folivra {

// An element kind as the engine routes requests about it: its engine type
// ("Highlight") and the domain that handles it ("ANNOTATION").
struct ElementTag {
  std::string type;
  std::string domain;
};

// Where inside the engine a posted request goes.
struct PostOptions {
  std::optional<std::string> handler = std::nullopt;  // "_handler": "OUTLINE", "STYLE", "PASTE", ...
  // The element kind a request concerns: "_activeType" is its type and
  // "_handler" its domain, in place of `handler`. The engine routes an
  // element request by both, so they come from the kind together.
  std::optional<ElementTag> element = std::nullopt;
  // Log and report a reply whose "_success" is false.
  bool reportFailure = true;
};

// The application's end of one named message channel. `send` waits for the
// receiver's direct reply; `post` gives the request a new "_id" and waits,
// without time-out, for the late reply "RE:<name>" whose "_to" is that id (or,
// for a reply without a usable id, a negative "_to" and that name: then every
// request of the name waiting at that moment takes it). Other incoming
// messages go to the listeners. A closed channel drops everything but
// "/Close"; dropped requests, and requests still waiting when the channel
// closes or the messenger's messaging ends, complete with
// NativeMessage::empty(). Loop thread only.
class Channel : public Logging {
 public:
  using Listener = std::function<void(const NativeMessagePtr& message)>;

  static constexpr std::string_view kCloseName = "/Close";
  static constexpr std::int64_t kMaxMessageId = 2147483646;

  // Handles `channelName` on `messenger`, which must outlive the channel.
  // `tag` names the channel in log lines and trace files.
  Channel(ui::BinaryMessenger& messenger, std::string channelName, std::string tag);
  ~Channel() override;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Request ids run 1, 2, ..., kMaxMessageId, then 1 again.
  static std::int64_t followingMessageId(std::int64_t id) { return id >= kMaxMessageId ? 1 : id + 1; }

  const std::string& tag() const { return tag_; }
  const std::string& channelName() const { return channelName_; }
  // The messenger the channel is on; engine connections open beside it.
  ui::BinaryMessenger& messenger() const { return messenger_; }
  bool isClosed() const { return closed_; }

  // Fails with TypeError when `map` has no string "_name". A map without
  // "_id" gets a new one.
  ui::Future<NativeMessagePtr> send(nlohmann::json map, bool mute = false);
  ui::Future<NativeMessagePtr> post(nlohmann::json map, PostOptions options = {});

  // Listeners receive every incoming message but late replies, in the order
  // they were added; one added while a message is handed out first receives
  // the next one.
  ui::ListenerId addListener(Listener listener);
  void removeListener(ui::ListenerId id);
  // Expires when the channel goes away, for objects that may outlive it.
  std::weak_ptr<const void> lifetimeToken() const { return lifetime_; }

  // When a message of that name was last sent, on the event loop's clock.
  std::optional<ui::Duration> getSendTime(std::string_view name) const;

  // Sends "/Close" and, once it is answered, stops receiving; requests still
  // waiting complete with the empty message.
  ui::Future<void> close();

 private:
  struct Registration;

  bool shouldSend(const nlohmann::json& map) const;
  std::int64_t nextMessageId();
  void onMessage(ui::MessageBytes bytes, ui::BinaryReply reply);
  void notifyListeners(const NativeMessagePtr& message);
  void dumpFailedMessage(const NativeMessage& reply) const;
  void stopHandling();

  ui::BinaryMessenger& messenger_;
  const std::string channelName_;
  const std::string tag_;
  std::vector<std::shared_ptr<Registration>> listeners_;
  std::uint64_t nextListenerId_ = 1;
  std::map<std::string, ui::Duration, std::less<>> lastSendTimes_;
  ui::StreamController<NativeMessagePtr> replies_;
  std::int64_t nextId_ = 1;
  bool closed_ = false;
  bool handling_ = true;  // the messenger hands this channel's messages to it
  ui::ListenerId endListener_{};
  // Lets coroutines of this channel see, after they resume, that it is gone.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

// The channel to the host, "//window".
class WindowChannel : public Channel {
 public:
  explicit WindowChannel(ui::BinaryMessenger& messenger);
};

}  // namespace folivra
