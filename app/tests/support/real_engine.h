#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/picture_fit.h"
#include "pdf/src/channel.h"
#include "tests/support/editor_fixture.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/painting/image.h"
#include "ui/foundation/virtual_event_loop.h"
#include "zelk.h"
#include "zelk_posted_task.h"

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

// A task that no loop runs (none is installed, or it ends first) is dropped.
inline void postToLoop(void*, ZELKTask task, ZELKTask drop, void* arg) {
  auto posted = zelk::postedTaskFunction(task, drop, arg);
  if (ui::EventLoop* loop = ui::EventLoop::currentOrNull()) loop->post(std::move(posted));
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

// Runs `loop` until `done`, waiting for the engine's work between turns;
// false when a generous limit passes first (a hang, not a timing).
inline bool runUntilEngine(ui::VirtualEventLoop& loop, const std::function<bool()>& done) {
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

// What the host does for engine connections, cut down to messages and
// pictures: it creates the connection for "/Connection.Create", passes
// bytes both ways on "//conn#<id>" and, given a registrar, shows each
// connection's frames as the texture whose id is the connection id. Engine
// messages wait until the application listens on the channel.
class EngineRelay {
 public:
  EngineRelay(ui::MessengerPair& messengers, testing::FakeHost& host, ui::TextureRegistrar* textures = nullptr)
      : messengers_(messengers), textures_(textures) {
    host.reply("/Connection.Create", [this](const nlohmann::json& request) { return create(request); });
  }
  ~EngineRelay() {
    for (auto& [id, connection] : connections_) {
      if (!connection->closed) messengers_.host().setMessageHandler(connection->channel, nullptr);
      if (textures_ && textures_->isRegistered(id)) textures_->unregisterTexture(id);
    }
  }
  EngineRelay(const EngineRelay&) = delete;
  EngineRelay& operator=(const EngineRelay&) = delete;

  bool allClosed() const {
    for (const auto& [id, connection] : connections_)
      if (!connection->closed) return false;
    return true;
  }
  // Whether the engine has closed the connection of that id; false for one it never made.
  bool isClosed(std::int64_t id) const {
    auto found = connections_.find(id);
    return found != connections_.end() && found->second->closed;
  }

 private:
  struct Connection {
    EngineRelay* relay = nullptr;
    ZELKCallbacks table{};
    ZELKConnection handle = nullptr;
    std::int64_t id = 0;
    std::string channel;
    std::deque<ui::MessageBytes> waiting;
    bool closed = false;
    // The last frame's pixels, R, G, B, A.
    std::vector<std::uint8_t> pixels;
    ui::PixelBuffer picture;

    void keepPicture(const ZELKFrame* frame) {
      const auto width = std::size_t(ZELKFrame_GetWidth(frame));
      const auto height = std::size_t(ZELKFrame_GetHeight(frame));
      const auto stride = std::size_t(ZELKFrame_GetStride(frame));
      const std::uint8_t* rows = ZELKFrame_GetBuffer(frame);
      if (!rows || width == 0 || height == 0) return;
      pixels.resize(width * height * 4);
      for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = rows + y * stride;
        std::uint8_t* to = pixels.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x, from += 4, to += 4) {
          to[0] = from[2];
          to[1] = from[1];
          to[2] = from[0];
          to[3] = from[3];
        }
      }
      picture = {pixels.data(), width, height};
    }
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
    // The pixels become the texture's; the metrics travel on as the "/Frame"
    // message, after the texture has the picture.
    c->table.onFrame = [](void* ctx, ZELKFrame* frame) {
      auto* c = static_cast<Connection*>(ctx);
      if (c->relay->textures_ && !c->closed) {
        c->keepPicture(frame);
        c->relay->textures_->markTextureFrameAvailable(c->id);
      }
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
      if (c->relay->textures_) c->relay->textures_->unregisterTexture(c->id);
    };
    std::string params = request["params"].get<std::string>();
    c->handle = ZELK_CreateConnection(request["connectionType"].get<int>(), params.c_str(), &c->table, nullptr);
    if (!c->handle) return nlohmann::json{{"_success", false}, {"error", "refused"}};
    c->id = textures_ ? textures_->registerTexture([c](std::size_t, std::size_t) {
      return c->picture.buffer ? &c->picture : nullptr;
    })
                      : nextId_++;
    c->channel = PDFChannel::channelNameOf(c->id);
    messengers_.host().setMessageHandler(c->channel, [c](ui::MessageBytes bytes, ui::BinaryReply reply) {
      if (!c->closed) ZELK_Send(c->handle, reinterpret_cast<const char*>(bytes.data()), bytes.size());
      reply({});
    });
    connections_[c->id] = std::move(connection);
    return nlohmann::json{{"connectionId", c->id}};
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
  ui::TextureRegistrar* textures_;
  std::map<std::int64_t, std::unique_ptr<Connection>> connections_;
  std::int64_t nextId_ = 1;
};

// A page of a PDF file as the engine's raster entry draws it at that pixel
// size; a null image when the file or page cannot be drawn.
inline ui::Image rasterPage(const std::string& path, const std::string& password, int pageIndex, int width,
                            int height) {
  ZELKRaster* raster = ZELK_RasterOpen(path.c_str(), password.c_str(), nullptr);
  if (!raster) return {};
  std::vector<std::uint8_t> rows(std::size_t(width) * std::size_t(height) * 4);
  const bool drawn = ZELK_RasterRenderPage(raster, pageIndex, width, height, -1, rows.data(), width * 4) == 0;
  ZELK_RasterClose(raster);
  if (!drawn) return {};
  return ui::Image::fromPixels(width, height, rows.data(), width * 4);
}

// What the host does for file thumbnails: the engine's raster entry draws
// the asked page, as large as fits the asked box with its proportions kept,
// into the asked PNG file.
inline nlohmann::json renderThumbnail(const nlohmann::json& request) {
  const std::string url = request["url"].get<std::string>();
  const std::string password = request["password"].get<std::string>();
  const int pageIndex = request["pageIndex"].get<int>();
  PictureSize size{request["width"].get<int>(), request["height"].get<int>()};
  if (ZELKRaster* raster = ZELK_RasterOpen(url.c_str(), password.c_str(), nullptr)) {
    double pageWidth = 0, pageHeight = 0;
    if (ZELK_RasterPageSize(raster, pageIndex, &pageWidth, &pageHeight) == 0) {
      size = fitPictureInBox(pageWidth, pageHeight, size.width, size.height);
    }
    ZELK_RasterClose(raster);
  }
  const ui::Image picture = rasterPage(url, password, pageIndex, size.width, size.height);
  if (picture.isNull()) return {{"_success", false}, {"_error", "cannot draw"}};
  picture.savePng(request["output"].get<std::string>());
  return nlohmann::json::object();
}

class RealEngineFixture : public EditorFixture {
 protected:
  // Runs the fixture's loop until `done` (see runUntilEngine).
  bool runUntil(const std::function<bool()>& done) { return runUntilEngine(loop, done); }
};

}  // namespace folivra::testing
