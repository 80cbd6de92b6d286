#include "tests/support/fake_engine.h"

namespace folivra::testing {

using nlohmann::json;

FakeEngine::FakeEngine(ui::BinaryMessenger& hostEnd, int connectionId)
    : FakePeer(hostEnd, "//conn#" + std::to_string(connectionId)), connectionId_(connectionId) {}

void FakeEngine::sendFailure(const std::string& requestName, std::int64_t to, const std::string& error,
                             int errorCode) {
  sendLateReply(requestName, to, json{{"_success", false}, {"_error", error}, {"_errorCode", errorCode}});
}

void FakeEngine::sendFrame(json metrics) {
  if (!metrics.contains("_name")) metrics["_name"] = "/Frame";
  send(metrics);
}

ui::MessageBytes FakeEngine::directReply(const json&) { return {}; }

}  // namespace folivra::testing
