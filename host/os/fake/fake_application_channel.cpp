/*
 * Plays the far end of a message channel in memory. Channels made by open() hold one shared state
 * between them, so a handler set through one of them answers request(), and what they send lands
 * in a single list that received() shows and takeReceived() empties. Shared ownership keeps that
 * state alive for a channel that outlives the fake.
 */
#include "host/os/fake/fake_application_channel.h"

#include <utility>

namespace gui {

struct FakeApplicationChannel::Shared {
  MessageChannel::Handler handler;
  std::vector<std::string> received;
};

class FakeApplicationChannel::Channel final : public MessageChannel {
 public:
  explicit Channel(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void setHandler(Handler handler) override { shared_->handler = std::move(handler); }
  void send(std::string_view message) override { shared_->received.emplace_back(message); }

 private:
  std::shared_ptr<Shared> shared_;
};

FakeApplicationChannel::FakeApplicationChannel() : shared_(std::make_shared<Shared>()) {}

std::unique_ptr<MessageChannel> FakeApplicationChannel::open() { return std::make_unique<Channel>(shared_); }

bool FakeApplicationChannel::hasHandler() const { return static_cast<bool>(shared_->handler); }

void FakeApplicationChannel::request(const std::string& text, std::function<void(std::string)> onReply) {
  // The empty reply is given before request() returns, so requestNow() yields an empty string
  // here, not nullopt; nullopt means a handler ran and has not answered yet.
  if (!shared_->handler) return onReply("");
  // A copy: the handler may replace itself while it runs.
  auto handler = shared_->handler;
  handler(text, std::move(onReply));
}

std::optional<std::string> FakeApplicationChannel::requestNow(const std::string& text) {
  // A reply that comes later finds its slot still there.
  auto reply = std::make_shared<std::optional<std::string>>();
  request(text, [reply](std::string text) { *reply = std::move(text); });
  return *reply;
}

const std::vector<std::string>& FakeApplicationChannel::received() const { return shared_->received; }

std::vector<std::string> FakeApplicationChannel::takeReceived() { return std::exchange(shared_->received, {}); }

}  // namespace gui
