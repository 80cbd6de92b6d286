#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "pdf/src/channel.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "pdf/src/viewport_geometry.h"
#include "tests/support/editor_fixture.h"
#include "zelk.h"

namespace folivra {
namespace {

using nlohmann::json;

// Wakes the test thread whenever the engine posts work to the loop.
struct EngineWakeups {
  std::mutex mutex;
  std::condition_variable posted;
  std::uint64_t count = 0;
};

EngineWakeups& wakeups() {
  static EngineWakeups instance;
  return instance;
}

void postToLoop(void*, ZELKTask task, void* arg) {
  if (ui::EventLoop* loop = ui::EventLoop::currentOrNull()) loop->post([task, arg] { task(arg); });
  std::lock_guard lock(wakeups().mutex);
  ++wakeups().count;
  wakeups().posted.notify_all();
}

void startEngineOnce() {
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
    host.reply("/Connection.Create", [this](const json& request) { return create(request); });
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

  json create(const json& request) {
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
    if (!c->handle) return json{{"_success", false}, {"error", "refused"}};
    std::int64_t id = nextId_++;
    c->channel = PDFChannel::channelNameOf(id);
    messengers_.host().setMessageHandler(c->channel, [c](ui::MessageBytes bytes, ui::BinaryReply reply) {
      if (!c->closed) ZELK_Send(c->handle, reinterpret_cast<const char*>(bytes.data()), bytes.size());
      reply({});
    });
    connections_[id] = std::move(connection);
    return json{{"connectionId", id}};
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

class RealEngineTest : public testing::EditorFixture {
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

TEST_F(RealEngineTest, LoadsAFourPageDocument) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  std::string file = (std::filesystem::path(FOLIVRA_SAMPLE_PDFS) / "pdflatex-4-pages.pdf").string();

  Editor& editor = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return editor.loaded(); }));
  EXPECT_TRUE(editor.success());
  ASSERT_EQ(editor.document().pages().size(), 4u);
  EXPECT_GT(editor.document().documentId(), 0);
  EXPECT_FALSE(editor.document().dirty());
  const auto& pages = editor.document().pages();
  EXPECT_LT(pages[0]->rect().top, pages[1]->rect().top);
  EXPECT_GT(pages[0]->rect().width(), 0);

  ui::Future<void> closing = editor.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

TEST_F(RealEngineTest, FramesAfterAZoomShowTheViewportsPosition) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  PDFViewport* viewport = nullptr;
  services.makeViewport = [&](Editor& made, const std::string& state) {
    auto result = PDFViewport::make(made, state);
    viewport = result.get();
    return result;
  };
  std::string file = (std::filesystem::path(FOLIVRA_SAMPLE_PDFS) / "pdflatex-4-pages.pdf").string();
  Editor& editor = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return editor.loaded(); }));
  ASSERT_NE(viewport, nullptr);
  viewport->resize({800, 600}, 1);
  ASSERT_TRUE(runUntil([&] { return viewport->didReceiveFirstFrame(); }));

  // Wider than the view, then narrower (centred).
  for (double zoom : {1.5, 0.5}) {
    viewport->setZoom(zoom);
    viewport->scrollBy({0, 300});
    const ui::Offset position = viewport->position();
    ASSERT_TRUE(runUntil([&] {
      const ViewportFrame& f = viewport->frame();
      return f.zoom == zoom && f.position.dy == position.dy;
    })) << zoom;
    const ViewportFrame& f = viewport->frame();
    EXPECT_EQ(f.position + f.space, position) << zoom;
    EXPECT_DOUBLE_EQ(f.space.dx, viewport->spaceOnTopLeft().dx) << zoom;
    const PDFPage& page = *editor.document().pages()[1];
    const ui::Rect paper = kPageInsets.deflateRect(ui::Rect::fromOffsetSize({}, page.rect().size()));
    const ui::Rect shown = viewport->pageToViewportRect(paper, page);
    const ui::Rect local = viewport->getPageScreenRect(1);
    EXPECT_NEAR(shown.left, local.left, 1e-9) << zoom;
    EXPECT_NEAR(shown.top, local.top, 1e-9) << zoom;
  }

  ui::Future<void> closing = editor.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

}  // namespace
}  // namespace folivra
