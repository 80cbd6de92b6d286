#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pdf/src/channel.h"
#include "tests/support/editor_fixture.h"
#include "zelk.h"

// The engine running in the test process behind the fake host: tests that
// open real documents.

namespace folivra::testing {

// Wakes the test thread whenever the engine posts work to the loop.
struct EngineWakeups {
  std::mutex mutex;
  std::condition_variable posted;
  std::uint64_t count = 0;
};

inline EngineWakeups& wakeups() {
  static EngineWakeups instance;
  return instance;
}

inline void postToLoop(void*, ZELKTask task, void* arg) {
  if (ui::EventLoop* loop = ui::EventLoop::currentOrNull()) loop->post([task, arg] { task(arg); });
  std::lock_guard lock(wakeups().mutex);
  ++wakeups().count;
  wakeups().posted.notify_all();
}

// Starts the engine in this process, once for every test.
inline void startEngineOnce() {
  static const bool started = [] {
    ZELK_SetMainThreadPoster(&postToLoop, nullptr);
    return ZELK_Start(nullptr, nullptr, nullptr) == 0;
  }();
  ASSERT_TRUE(started);
}

// What the host does for engine connections, cut down to messages: it
// creates the connection for "/Connection.Create" and passes bytes both
// ways on "//conn#<id>". Engine messages wait until the application
// listens on the channel.
class EngineRelay {
 public:
  EngineRelay(ui::MessengerPair& messengers, testing::FakeHost& host) : messengers_(messengers) {
    host.reply("/Connection.Create", [this](const nlohmann::json& request) { return create(request); });
  }
  ~EngineRelay() {
    for (auto& [id, connection] : connections_)
      if (!connection->closed) messengers_.host().setMessageHandler(connection->channel, nullptr);
  }

  bool allClosed() const {
    for (const auto& [id, connection] : connections_)
      if (!connection->closed) return false;
    return true;
  }

 private:
  struct Connection {
    EngineRelay* relay = nullptr;
    ZELKCallbacks table{};
    ZELKConnection handle = nullptr;
    std::string channel;
    std::deque<ui::MessageBytes> waiting;
    bool closed = false;
  };

  nlohmann::json create(const nlohmann::json& request) {
    auto connection = std::make_unique<Connection>();
    Connection* c = connection.get();
    c->relay = this;
    c->table.context = c;
    c->table.onMessage = [](void* ctx, const char* bytes, size_t length) {
      auto* c = static_cast<Connection*>(ctx);
      c->waiting.emplace_back(bytes, bytes + length);
      c->relay->flush(*c);
    };
    // The pixels go nowhere; the metrics travel on as the "/Frame" message.
    c->table.onFrame = [](void* ctx, ZELKFrame* frame) {
      auto* c = static_cast<Connection*>(ctx);
      if (const char* metrics = ZELKFrame_GetMetrics(frame)) {
        const std::string_view text(metrics);
        c->waiting.emplace_back(text.begin(), text.end());
        c->relay->flush(*c);
      }
      ZELKFrame_Destroy(frame);
    };
    c->table.onCursor = [](void*, const char*) {};
    c->table.onCloseRequest = [](void* ctx) { ZELK_CloseConnection(static_cast<Connection*>(ctx)->handle); };
    c->table.onClosed = [](void* ctx) {
      auto* c = static_cast<Connection*>(ctx);
      c->closed = true;
      c->relay->messengers_.host().setMessageHandler(c->channel, nullptr);
    };
    std::string params = request["params"].get<std::string>();
    c->handle = ZELK_CreateConnection(request["connectionType"].get<int>(), params.c_str(), &c->table, nullptr);
    if (!c->handle) return nlohmann::json{{"_success", false}, {"error", "refused"}};
    std::int64_t id = nextId_++;
    c->channel = PDFChannel::channelNameOf(id);
    messengers_.host().setMessageHandler(c->channel, [c](ui::MessageBytes bytes, ui::BinaryReply reply) {
      if (!c->closed) ZELK_Send(c->handle, reinterpret_cast<const char*>(bytes.data()), bytes.size());
      reply({});
    });
    connections_[id] = std::move(connection);
    return nlohmann::json{{"connectionId", id}};
  }

  void flush(Connection& c) {
    if (!messengers_.application().hasMessageHandler(c.channel)) {
      ui::EventLoop::current().post([this, &c] { flush(c); }, std::chrono::milliseconds(1));
      return;
    }
    while (!c.waiting.empty()) {
      messengers_.host().send(c.channel, std::move(c.waiting.front()), [](ui::MessageBytes) {});
      c.waiting.pop_front();
    }
  }

  ui::MessengerPair& messengers_;
  std::map<std::int64_t, std::unique_ptr<Connection>> connections_;
  std::int64_t nextId_ = 1;
};

class RealEngineFixture : public EditorFixture {
 protected:
  // Runs the loop until `done`, waiting for the engine's work between
  // turns; false when a generous limit passes first (a hang, not a timing).
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
      std::uint64_t seen;
      {
        std::lock_guard lock(wakeups().mutex);
        seen = wakeups().count;
      }
      loop.runUntilIdle();
      loop.advance(std::chrono::milliseconds(1));
      if (done()) return true;
      std::unique_lock lock(wakeups().mutex);
      if (!wakeups().posted.wait_until(lock, deadline, [&] { return wakeups().count != seen; }) &&
          std::chrono::steady_clock::now() >= deadline)
        return false;
    }
  }
};

}  // namespace folivra::testing
