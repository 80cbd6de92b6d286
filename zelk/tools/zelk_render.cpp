// zelk_render: opens a PDF on a document connection, plays a script of
// protocol messages and writes every frame as a PNG file, printing each
// engine message on standard output. For tests and debugging.
//
//   zelk_render FILE.pdf OUT_PREFIX [SCRIPT.json] [PASSWORD]
//
// The script is a JSON list of messages, sent in order. An item
// {"_wait": "frame"} waits for the next frame, {"_wait": NAME} for the next
// engine message of that name. Without a script the driver shows the first
// page in a 1024 x 768 view and waits for its frame. Frames go to
// OUT_PREFIX-1.png, OUT_PREFIX-2.png, ...

#include <mupdf/fitz.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "zelk.h"

namespace {

using Json = nlohmann::json;

// The driver's main thread is its own: it drains what the engine posts.
struct MainQueue {
  std::mutex mutex;
  std::condition_variable posted;
  struct Posted {
    ZELKTask task;
    ZELKTask drop;
    void* arg;
  };
  std::deque<Posted> tasks;

  // Whatever the driver did not wait for goes unrun.
  ~MainQueue() {
    for (const Posted& left : tasks) left.drop(left.arg);
  }

  static void post(void* self, ZELKTask task, ZELKTask drop, void* arg) {
    auto* queue = static_cast<MainQueue*>(self);
    {
      std::lock_guard lock(queue->mutex);
      queue->tasks.push_back({task, drop, arg});
    }
    queue->posted.notify_one();
  }

  void runOne() {
    Posted next;
    {
      std::unique_lock lock(mutex);
      posted.wait(lock, [this] { return !tasks.empty(); });
      next = tasks.front();
      tasks.pop_front();
    }
    next.task(next.arg);
  }
};

struct Driver {
  std::string outPrefix;
  int frames = 0;
  bool writeFailed = false;
  bool loadFailed = false;  // nothing more will come: stop waiting
  std::deque<std::string> names;  // engine messages not yet waited for
  bool closeRequested = false;
  bool closed = false;
};

bool writePng(const ZELKFrame* frame, const std::string& path) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  if (!ctx) return false;
  bool ok = true;
  fz_pixmap* bgra = nullptr;
  fz_pixmap* rgb = nullptr;
  fz_var(bgra);
  fz_var(rgb);
  fz_try(ctx) {
    bgra = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), ZELKFrame_GetWidth(frame), ZELKFrame_GetHeight(frame),
                                   nullptr, 1, ZELKFrame_GetStride(frame),
                                   const_cast<unsigned char*>(ZELKFrame_GetBuffer(frame)));
    rgb = fz_convert_pixmap(ctx, bgra, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
    fz_save_pixmap_as_png(ctx, rgb, path.c_str());
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, rgb);
    fz_drop_pixmap(ctx, bgra);
  }
  fz_catch(ctx) { ok = false; }
  fz_drop_context(ctx);
  return ok;
}

ZELKCallbacks callbacksFor(Driver& driver) {
  ZELKCallbacks table{};
  table.context = &driver;
  table.onMessage = [](void* ctx, const char* bytes, size_t length) {
    auto& d = *static_cast<Driver*>(ctx);
    const std::string text(bytes, length);
    std::cout << text << "\n";
    const Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) return;
    d.names.push_back(message.value("_name", ""));
    if (d.names.back() == "/DidFinishLoading" && message.value("_success", true) == false) d.loadFailed = true;
  };
  table.onFrame = [](void* ctx, ZELKFrame* frame) {
    auto& d = *static_cast<Driver*>(ctx);
    const std::string path = d.outPrefix + "-" + std::to_string(++d.frames) + ".png";
    std::cout << ZELKFrame_GetMetrics(frame) << " -> " << path << "\n";
    if (!writePng(frame, path)) {
      std::cerr << "cannot write " << path << "\n";
      d.writeFailed = true;
    }
    d.names.push_back("frame");
    ZELKFrame_Destroy(frame);
  };
  table.onCursor = [](void*, const char* name) { std::cout << "cursor: " << name << "\n"; };
  table.onCloseRequest = [](void* ctx) { static_cast<Driver*>(ctx)->closeRequested = true; };
  table.onClosed = [](void* ctx) { static_cast<Driver*>(ctx)->closed = true; };
  return table;
}

Json defaultScript() {
  return Json::parse(R"([
    {"_name": "/DidChangeView", "target": "", "zoom": 1.0, "pixelRatio": 1.0,
     "width": 1024, "height": 768, "x": 0, "y": 0},
    {"_wait": "frame"}])");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: zelk_render FILE.pdf OUT_PREFIX [SCRIPT.json] [PASSWORD]\n";
    return 2;
  }
  Json script = defaultScript();
  if (argc > 3) {
    std::ifstream in(argv[3]);
    script = Json::parse(in, nullptr, false);
    if (!script.is_array()) {
      std::cerr << "the script must be a JSON list of messages\n";
      return 2;
    }
  }
  MainQueue queue;
  Driver driver;
  driver.outPrefix = argv[2];
  ZELKCallbacks table = callbacksFor(driver);
  ZELK_SetMainThreadPoster(&MainQueue::post, &queue);
  if (ZELK_Start(nullptr, nullptr, nullptr) != 0) return 1;
  const Json params = {{"isDark", false},        {"backgroundColor", "ffe0e0e0"}, {"pageBorderColor", "ffbdbdbd"},
                       {"grayScaleShift", "14"}, {"url", argv[1]},               {"password", argc > 4 ? argv[4] : ""}};
  ZELKConnection connection = ZELK_CreateConnection(0, params.dump().c_str(), &table, nullptr);
  if (!connection) return 1;

  auto waitFor = [&](const std::string& name) {
    for (;;) {
      while (!driver.names.empty()) {
        const std::string next = driver.names.front();
        driver.names.pop_front();
        if (next == name) return;
      }
      if (driver.loadFailed) return;
      queue.runOne();
    }
  };
  int64_t id = 1;
  for (Json message : script) {
    if (message.contains("_wait")) {
      waitFor(message["_wait"].get<std::string>());
      continue;
    }
    message["_id"] = id++;
    const std::string bytes = message.dump();
    ZELK_Send(connection, bytes.data(), bytes.size());
  }
  const std::string close = Json{{"_name", "/Close"}, {"_id", id}}.dump();
  ZELK_Send(connection, close.data(), close.size());
  while (!driver.closeRequested) queue.runOne();
  ZELK_CloseConnection(connection);
  while (!driver.closed) queue.runOne();
  bool done = false;
  static bool* doneFlag = &done;
  ZELK_Shutdown([] { *doneFlag = true; });
  while (!done) queue.runOne();
  return driver.writeFailed || driver.loadFailed ? 1 : 0;
}
