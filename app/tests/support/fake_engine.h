#pragma once

#include "tests/support/fake_peer.h"

namespace folivra::testing {

// The engine behind the host on "//conn#<id>": every message gets an empty
// direct reply at once (as the host relays it); late "RE:" replies are
// scripted per request name or sent by hand; events and frame metrics are
// sent on demand.
class FakeEngine : public FakePeer {
 public:
  FakeEngine(ui::BinaryMessenger& hostEnd, int connectionId);

  int connectionId() const { return connectionId_; }

  // A failure reply to the request with id `to`.
  void sendFailure(const std::string& requestName, std::int64_t to, const std::string& error, int errorCode = 0);
  // A frame's metrics, as the host passes them on: a "/Frame" message.
  void sendFrame(nlohmann::json metrics);

 protected:
  ui::MessageBytes directReply(const nlohmann::json& request) override;

 private:
  int connectionId_;
};

}  // namespace folivra::testing
