#pragma once

#include "tests/support/fake_peer.h"

namespace folivra::testing {

// The host on "//window": direct replies scripted per request name ({} by
// default, {"_error": "unhandled"} for names marked unhandled), the stores
// of "/Config.Load" and "/Config.Update" kept in memory, and "/Close"
// answered with its late reply.
class FakeHost : public FakePeer {
 public:
  explicit FakeHost(ui::BinaryMessenger& hostEnd);

  // The direct reply to requests of that name.
  void reply(const std::string& name, nlohmann::json directReply);
  void reply(const std::string& name, Responder responder);
  // The raw bytes of the direct reply to requests of that name.
  void replyBytes(const std::string& name, ui::MessageBytes bytes);
  void markUnhandled(const std::string& name);

  // The contents of a store, as "/Config.Load" gives them and
  // "/Config.Update" changes them.
  nlohmann::json& store(const std::string& name);

 protected:
  ui::MessageBytes directReply(const nlohmann::json& request) override;

 private:
  std::map<std::string, Responder> replies_;
  std::map<std::string, ui::MessageBytes> rawReplies_;
  nlohmann::json stores_ = nlohmann::json::object();
};

}  // namespace folivra::testing
