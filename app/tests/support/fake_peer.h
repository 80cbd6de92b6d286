#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/services/binary_messenger.h"

namespace folivra::testing {

// The far end of one named channel, standing in for the host or the engine
// in tests: it records what the application sent, answers by script, and
// sends messages of its own. Everything it sends arrives on later turns of
// the event loop, as from the real peer.
class FakePeer {
 public:
  // Computes a direct or late reply from the request.
  using Responder = std::function<nlohmann::json(const nlohmann::json& request)>;

  FakePeer(ui::BinaryMessenger& peerEnd, std::string channelName);
  virtual ~FakePeer();
  FakePeer(const FakePeer&) = delete;
  FakePeer& operator=(const FakePeer&) = delete;

  const std::string& channelName() const { return channelName_; }

  // Every message the application sent, in order.
  const std::vector<nlohmann::json>& received() const { return received_; }
  std::vector<nlohmann::json> receivedNamed(std::string_view name) const;
  void clearReceived() { received_.clear(); }

  // After its direct reply, each request of that name gets the late reply
  // {"_name": "RE:<name>", "_to": its "_id", "_success": true} with `fields`
  // laid over it.
  void replyLater(const std::string& name, nlohmann::json fields = nlohmann::json::object());
  void replyLater(const std::string& name, Responder responder);
  // Requests of that name get no late reply until answered by hand.
  void holdLateReplies(const std::string& name);

  // Sends a late reply to the request with id `to`.
  void sendLateReply(const std::string& requestName, std::int64_t to,
                     nlohmann::json fields = nlohmann::json::object());
  // Sends a message (an event, or a reply with any "_to").
  void send(const nlohmann::json& message);
  void sendBytes(ui::MessageBytes bytes);

 protected:
  // The direct reply bytes to a request; empty bytes answer nothing.
  virtual ui::MessageBytes directReply(const nlohmann::json& request) = 0;

  static ui::MessageBytes bytesOf(const nlohmann::json& message);

 private:
  void onMessage(ui::MessageBytes bytes, ui::BinaryReply reply);

  ui::BinaryMessenger& peerEnd_;
  std::string channelName_;
  std::vector<nlohmann::json> received_;
  std::map<std::string, Responder> lateReplies_;
};

}  // namespace folivra::testing
