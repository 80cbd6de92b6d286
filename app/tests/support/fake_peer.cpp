/*
 * Puts itself on one channel as the handler and turns each incoming message into a record, a
 * direct reply and perhaps a late one. The subclass supplies the direct reply; responders kept by
 * request name supply the late ones. Scripted replies and hand-written events leave through the
 * same send path, as JSON text turned into bytes.
 */
#include "tests/support/fake_peer.h"

namespace folivra::testing {

using nlohmann::json;

FakePeer::FakePeer(ui::BinaryMessenger& peerEnd, std::string channelName)
    : peerEnd_(peerEnd), channelName_(std::move(channelName)) {
  peerEnd_.setMessageHandler(channelName_,
                             [this](ui::MessageBytes bytes, ui::BinaryReply reply) { onMessage(std::move(bytes), std::move(reply)); });
}

// The handler holds a bare pointer to this object, so it has to go before the members do.
FakePeer::~FakePeer() { peerEnd_.setMessageHandler(channelName_, nullptr); }

std::vector<json> FakePeer::receivedNamed(std::string_view name) const {
  std::vector<json> named;
  for (const json& message : received_) {
    if (message.value("_name", "") == name) named.push_back(message);
  }
  return named;
}

void FakePeer::replyLater(const std::string& name, json fields) {
  replyLater(name, [fields](const json&) { return fields; });
}

// Assigning over an earlier entry lets a test change the script midway: the last responder given
// for a name wins.
void FakePeer::replyLater(const std::string& name, Responder responder) {
  lateReplies_.insert_or_assign(name, std::move(responder));
}

void FakePeer::holdLateReplies(const std::string& name) { lateReplies_.erase(name); }

void FakePeer::sendLateReply(const std::string& requestName, std::int64_t to, json fields) {
  json reply{{"_name", "RE:" + requestName}, {"_to", to}, {"_success", true}};
  // Fields win over the defaults, so {"_success": false} makes this a failure reply.
  reply.update(fields);
  send(reply);
}

void FakePeer::send(const json& message) { sendBytes(bytesOf(message)); }

void FakePeer::sendBytes(ui::MessageBytes bytes) { peerEnd_.send(channelName_, std::move(bytes), [](ui::MessageBytes) {}); }

ui::MessageBytes FakePeer::bytesOf(const json& message) {
  std::string text = message.dump();
  return ui::MessageBytes(text.begin(), text.end());
}

void FakePeer::onMessage(ui::MessageBytes bytes, ui::BinaryReply reply) {
  json request = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  // Recorded before answering, so directReply() and the responder already find the request in
  // received().
  received_.push_back(request);
  reply(directReply(request));
  std::string name = request.value("_name", "");
  auto late = lateReplies_.find(name);
  if (late != lateReplies_.end() && request.contains("_id") && request["_id"].is_number_integer()) {
    sendLateReply(name, request["_id"].get<std::int64_t>(), late->second(request));
  }
}

}  // namespace folivra::testing
