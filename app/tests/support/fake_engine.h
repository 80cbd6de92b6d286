#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

  // From now on "/Load", "/Insert", "/Update", "/Delete" and "/Undelete"
  // are answered from element records kept per page and domain, as the
  // engine keeps them: new records get ids from 101 up, a deleted record
  // can come back under its id, unknown ids fail with code 7.
  void serveElementStores();
  // A record the page's store holds from the start; it keeps its "id".
  void addRecord(std::int64_t pageId, const std::string& domain, nlohmann::json record);
  // The next request of that name fails (code 6).
  void refuseNext(const std::string& name) { refusals_.insert(name); }

 private:
  using StoreKey = std::pair<std::int64_t, std::string>;
  nlohmann::json answerStoreRequest(const nlohmann::json& request);
  nlohmann::json* findRecord(std::map<StoreKey, std::vector<nlohmann::json>>& stores, const StoreKey& key,
                             std::int64_t id);

  std::map<StoreKey, std::vector<nlohmann::json>> records_;
  std::map<StoreKey, std::vector<nlohmann::json>> deleted_;
  std::set<std::string> refusals_;
  std::int64_t nextId_ = 101;

 protected:
  ui::MessageBytes directReply(const nlohmann::json& request) override;

 private:
  int connectionId_;
};

}  // namespace folivra::testing
