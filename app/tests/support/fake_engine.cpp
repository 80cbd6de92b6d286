/*
 * Plays the engine's end of a connection: each request gets empty bytes back directly, while the
 * real answers go out as late replies. Once serveElementStores is called, the five store requests
 * run through answerStoreRequest, which works on two maps of records, live and deleted, keyed by
 * page id and handler. Deleting and undeleting move a record between the maps, so it keeps its id
 * and fields.
 */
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

namespace folivra::testing {

namespace {

json failure(const std::string& error, int code) {
  return json{{"_success", false}, {"_error", error}, {"_errorCode", code}};
}

}  // namespace

void FakeEngine::serveElementStores() {
  for (const char* name : {"/Load", "/Insert", "/Update", "/Delete", "/Undelete"})
    replyLater(name, [this](const json& request) { return answerStoreRequest(request); });
}

void FakeEngine::addRecord(std::int64_t pageId, const std::string& domain, json record) {
  records_[{pageId, domain}].push_back(std::move(record));
}

json* FakeEngine::findRecord(std::map<StoreKey, std::vector<json>>& stores, const StoreKey& key, std::int64_t id) {
  for (json& record : stores[key])
    if (record.value("id", std::int64_t{0}) == id) return &record;
  return nullptr;
}

json FakeEngine::answerStoreRequest(const json& request) {
  const std::string name = request.value("_name", "");
  // A refusal is used up by one request and is checked before the store is touched, so a refused
  // insert or delete changes nothing.
  if (refusals_.erase(name)) return failure("refused", 6);
  const StoreKey key{request.value("pageId", std::int64_t{0}), request.value("_handler", "")};
  const std::int64_t id = request.value("id", std::int64_t{0});
  std::vector<json>& store = records_[key];
  if (name == "/Load") {
    if (!request.contains("id")) return json{{"data", store}};
    json* record = findRecord(records_, key, id);
    return record ? json{{"data", json::array({*record})}} : failure("no such element", 7);
  }
  if (name == "/Insert") {
    json record = request.value("props", json::object());
    // An "id" in the props is overwritten: the first insert gets 101, the next 102.
    record["id"] = nextId_++;
    store.push_back(record);
    return json{{"data", {{"props", record}}}};
  }
  json* record = findRecord(name == "/Undelete" ? deleted_ : records_, key, id);
  if (!record) return failure("no such element", 7);
  if (name == "/Update") {
    const json& props = request.value("props", json::object());
    // Merges by top-level key: a key in the props replaces the old value, the others stay, and the
    // reply carries just the props sent.
    record->update(props);
    return json{{"data", {{"props", props}}}};
  }
  // "/Delete" and "/Undelete" move the record between the live and the deleted ones.
  std::vector<json>& from = name == "/Delete" ? store : deleted_[key];
  std::vector<json>& to = name == "/Delete" ? deleted_[key] : store;
  // Copied first, because `record` points into `from` and the erase would shift or destroy what it
  // points at.
  const json moved = *record;
  std::erase(from, moved);
  to.push_back(moved);
  return json::object();
}

}  // namespace folivra::testing
