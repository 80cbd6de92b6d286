/*
 * Answers host requests from tables filled by the test: directReply looks for raw bytes first,
 * then for a responder, and falls back to an empty object. The constructor scripts the config
 * requests over in-memory stores through the same tables, so a test can replace them by name.
 */
#include "tests/support/fake_host.h"

namespace folivra::testing {

using nlohmann::json;

FakeHost::FakeHost(ui::BinaryMessenger& hostEnd) : FakePeer(hostEnd, "//window") {
  reply("/Config.Load", [this](const json& request) {
    return json{{"values", store(request.value("name", ""))}};
  });
  reply("/Config.Update", [this](const json& request) {
    store(request.value("name", ""))[request.value("key", "")] = request.value("value", json());
    return json::object();
  });
  replyLater("/Close");
}

void FakeHost::reply(const std::string& name, json directReply) {
  reply(name, [directReply](const json&) { return directReply; });
}

void FakeHost::reply(const std::string& name, Responder responder) {
  // Raw bytes would win in directReply, so they must go for the new responder to be heard.
  rawReplies_.erase(name);
  replies_.insert_or_assign(name, std::move(responder));
}

void FakeHost::replyBytes(const std::string& name, ui::MessageBytes bytes) {
  rawReplies_.insert_or_assign(name, std::move(bytes));
}

void FakeHost::markUnhandled(const std::string& name) {
  reply(name, json{{"_error", "unhandled"}});
}

json& FakeHost::store(const std::string& name) {
  json& values = stores_[name];
  // A name seen for the first time reads as null and becomes an empty object.
  if (!values.is_object()) values = json::object();
  return values;
}

ui::MessageBytes FakeHost::directReply(const json& request) {
  std::string name = request.value("_name", "");
  if (auto raw = rawReplies_.find(name); raw != rawReplies_.end()) return raw->second;
  auto scripted = replies_.find(name);
  return bytesOf(scripted == replies_.end() ? json::object() : scripted->second(request));
}

}  // namespace folivra::testing
