/*
 * Tasks the engine posts land in one process-wide queue and run only when a test drains it on its
 * own thread through runUntil or runPending; dropPosted discards them instead. Callbacks append
 * what they receive to the connection's vectors, and the waiting methods keep draining until a
 * scan of those vectors finds a match. The mutex guards the queue alone: the records rely on
 * callbacks arriving on the test thread, which note() checks. A wait that reaches kHangLimit gives
 * the caller false, a null Json, a null frame or 0.
 */
#include "engine_harness.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>

namespace zelk::testing {
namespace {

// Whoever takes an entry off the queue calls either task or drop with arg, not both.
struct PostedTask {
  ZELKTask task;
  ZELKTask drop;
  void* arg;
};

struct MainQueue {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<PostedTask> tasks;
};

// Connections share this queue, so draining it for one also runs the tasks posted for others.
MainQueue& mainQueue() {
  static MainQueue queue;
  return queue;
}

void postToQueue(void*, ZELKTask task, ZELKTask drop, void* arg) {
  MainQueue& queue = mainQueue();
  {
    std::lock_guard lock(queue.mutex);
    queue.tasks.push_back({task, drop, arg});
  }
  // Waiters hold different conditions (a first task, a given count), so all are woken to recheck
  // their own.
  queue.posted.notify_all();
}

// A limit that only a hang reaches; nothing measures time against it. A
// sanitizer build on a loaded machine takes over a minute for some hostile
// files' first frame.
constexpr auto kHangLimit = std::chrono::seconds(300);

}  // namespace

// The static initializer runs once however many connections call this. The poster goes in before
// ZELK_Start, so a task posted during startup already has a queue.
void startEngine() {
  static const bool started = [] {
    ZELK_SetMainThreadPoster(&postToQueue, nullptr);
    return ZELK_Start(nullptr, nullptr, nullptr) == 0;
  }();
  (void)started;
}

// `done` is checked before the first wait and again after each task, without the lock held, so a
// condition that already holds runs no task. One deadline covers the whole call, and false comes
// only from a wait on an empty queue.
bool runUntil(const std::function<bool()>& done) {
  MainQueue& queue = mainQueue();
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  while (!done()) {
    PostedTask next;
    {
      std::unique_lock lock(queue.mutex);
      if (!queue.posted.wait_until(lock, deadline, [&] { return !queue.tasks.empty(); })) return false;
      next = queue.tasks.front();
      queue.tasks.pop_front();
    }
    // Runs after the lock is released: a task that posts another from this thread would otherwise
    // lock the same mutex twice.
    next.task(next.arg);
  }
  return true;
}

void runPending() {
  MainQueue& queue = mainQueue();
  for (;;) {
    PostedTask next;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.tasks.empty()) return;
      next = queue.tasks.front();
      queue.tasks.pop_front();
    }
    next.task(next.arg);
  }
}

bool waitForQueuedTasks(size_t count) {
  MainQueue& queue = mainQueue();
  std::unique_lock lock(queue.mutex);
  return queue.posted.wait_until(lock, std::chrono::steady_clock::now() + kHangLimit,
                                 [&] { return queue.tasks.size() >= count; });
}

size_t dropPosted() {
  MainQueue& queue = mainQueue();
  std::deque<PostedTask> dropped;
  {
    std::unique_lock lock(queue.mutex);
    // The result can be ignored: after a timeout the queue is empty, so the swap takes nothing and
    // the count is 0.
    queue.posted.wait_until(lock, std::chrono::steady_clock::now() + kHangLimit,
                            [&] { return !queue.tasks.empty(); });
    dropped.swap(queue.tasks);
  }
  for (const PostedTask& posted : dropped) posted.drop(posted.arg);
  return dropped.size();
}

// The constructing thread counts as the main thread. The table holds `this`, and open() passes the
// table's address to the engine, so the object must stay where it is. The lambdas capture nothing,
// which lets them serve as C function pointers.
HostConnection::HostConnection() : mainThread_(std::this_thread::get_id()) {
  startEngine();
  table_.context = this;
  table_.onMessage = [](void* ctx, const char* bytes, size_t length) {
    HostConnection& c = self(ctx);
    c.note();
    c.messages_.push_back(Json::parse(std::string(bytes, length)));
  };
  table_.onFrame = [](void* ctx, ZELKFrame* frame) {
    HostConnection& c = self(ctx);
    c.note();
    c.frames_.emplace_back(frame);
  };
  table_.onCursor = [](void* ctx, const char* name) {
    HostConnection& c = self(ctx);
    c.note();
    c.cursors_.emplace_back(name);
  };
  table_.onCloseRequest = [](void* ctx) {
    HostConnection& c = self(ctx);
    c.note();
    c.messagesBeforeCloseRequest_ = c.messages_.size();
    ++c.closeRequests_;
  };
  table_.onClosed = [](void* ctx) {
    HostConnection& c = self(ctx);
    // Comes before the count goes up, so the first onClosed is not taken for a callback after
    // closing, but a second one is.
    c.note();
    ++c.closedCalls_;
  };
}

HostConnection::~HostConnection() {
  // The engine keeps the table pointer until onClosed; make sure nothing
  // of this connection is still queued when the table goes.
  if (handle_ && closedCalls_ == 0) {
    // A connection that already received a close request skips this step and goes straight to
    // close().
    if (closeRequests_ == 0) post({{"_name", "/Close"}});
    runUntil([this] { return closeRequests_ > 0; });
    close();
    runUntil([this] { return closedCalls_ > 0; });
  }
  runPending();
}

HostConnection& HostConnection::self(void* ctx) { return *static_cast<HostConnection*>(ctx); }

void HostConnection::note() {
  if (std::this_thread::get_id() != mainThread_) allOnMainThread_ = false;
  if (closedCalls_ > 0) ++callbacksAfterClosed_;
}

bool HostConnection::open(int type, const std::string& params) {
  handle_ = ZELK_CreateConnection(type, params.c_str(), &table_, nullptr);
  return handle_ != nullptr;
}

bool HostConnection::openDocument(const std::filesystem::path& file, const std::string& password, Json extra) {
  Json params = documentParams(file, password);
  // Keys in `extra` replace the defaults of the same name. An omitted `extra` is null, on which
  // update would throw.
  if (extra.is_object()) params.update(extra);
  return open(0, params.dump());
}

// A message that brings its own "_id" keeps it and does not advance nextId_, so a chosen id can
// coincide with one handed out later.
void HostConnection::send(const Json& message) {
  Json withId = message;
  if (!withId.contains("_id")) withId["_id"] = nextId_++;
  sendRaw(withId.dump());
}

int64_t HostConnection::post(Json message) {
  const int64_t id = nextId_++;
  message["_id"] = id;
  sendRaw(message.dump());
  return id;
}

void HostConnection::sendRaw(const std::string& bytes) { ZELK_Send(handle_, bytes.data(), bytes.size()); }

Json HostConnection::waitForMessage(const std::string& name) { return waitForAny({name}); }

// taken_ moves past every message examined, matching or not, so later calls never return a skipped
// one. With A, B, C recorded, waiting for B leaves taken_ at 2, and a later wait for A looks from
// C on.
Json HostConnection::waitForAny(const std::vector<std::string>& names) {
  Json found;
  runUntil([&] {
    for (; taken_ < messages_.size(); ++taken_) {
      const std::string name = messages_[taken_].value("_name", "");
      if (std::find(names.begin(), names.end(), name) != names.end()) {
        found = messages_[taken_++];
        return true;
      }
    }
    return false;
  });
  return found;
}

// Scans from the first message and leaves taken_ alone, so replies can be fetched in any order,
// even after waitForAny has passed them.
Json HostConnection::waitForReply(int64_t id) {
  Json found;
  runUntil([&] {
    for (const Json& message : messages_) {
      if (message.value("_name", "").rfind("RE:", 0) == 0 && message.value("_to", int64_t{0}) == id) {
        found = message;
        return true;
      }
    }
    return false;
  });
  return found;
}

FramePtr HostConnection::waitForFrame() {
  if (!runUntil([this] { return !frames_.empty(); })) return nullptr;
  FramePtr frame = std::move(frames_.front());
  frames_.erase(frames_.begin());
  return frame;
}

Json HostConnection::waitForLoad() { return waitForAny({"documentDimensions", "/DidFinishLoading", "getPassword"}); }

bool HostConnection::saveAs(const std::filesystem::path& file) {
  return waitForReply(post({{"_name", "/Document.Save"}, {"url", file.string()}})).value("_success", false);
}

Json documentParams(const std::filesystem::path& file, const std::string& password) {
  return {{"isDark", false},          {"backgroundColor", "ffe0e0e0"}, {"pageBorderColor", "ffbdbdbd"},
          {"grayScaleShift", "14"},   {"url", file.string()},          {"password", password}};
}

Json viewMessage(double width, double height, double pixelRatio, double zoom, double x, double y) {
  return {{"_name", "/DidChangeView"}, {"target", ""}, {"zoom", zoom}, {"pixelRatio", pixelRatio},
          {"width", width},            {"height", height}, {"x", x},   {"y", y}};
}

TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("zelk-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Png readPng(const std::filesystem::path& file) {
  Png png;
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_image* image = nullptr;
  fz_pixmap* pixmap = nullptr;
  fz_try(ctx) {
    image = fz_new_image_from_file(ctx, file.c_str());
    pixmap = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    // Only three-component pixmaps are copied; grey ones or ones with alpha leave the result
    // empty, just as a load error does.
    if (pixmap->n == 3) {
      png.width = pixmap->w;
      png.height = pixmap->h;
      for (int y = 0; y < pixmap->h; ++y) {
        // Rows are stride bytes apart, which may be more than w * 3, so each is copied separately
        // and the result is tightly packed.
        const uint8_t* row = pixmap->samples + static_cast<size_t>(y) * pixmap->stride;
        png.rgb.insert(png.rgb.end(), row, row + pixmap->w * 3);
      }
    }
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_image(ctx, image);
  }
  fz_catch(ctx) {}
  fz_drop_context(ctx);
  return png;
}

}  // namespace zelk::testing
