/*
 * Runs the engine inside a fuzz target, with the calling thread acting as its main thread. Tasks
 * the engine posts wait in one queue shared by all connections, and they run only while a
 * connection waits for something. Callbacks record messages, frames and closing steps on their
 * connection, and the waiting methods test those records after each task. Input bytes reach the
 * engine through a temporary file.
 */
#include "engine_host.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace fuzz {
namespace {

// Posting may come from any thread, so the mutex guards `tasks`; runOne takes them in the order
// they were posted.
struct MainQueue {
  struct Posted {
    ZELKTask task;
    ZELKTask drop;
    void* arg;
  };
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<Posted> tasks;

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
      // Copied out and popped under the lock, but run after it is released: a task that posts
      // another one would otherwise deadlock on the mutex.
      next = tasks.front();
      tasks.pop_front();
    }
    next.task(next.arg);
  }
};

// The engine lives for the whole fuzzing process: starting it per input
// would measure start-up rather than the input.
MainQueue& startedEngine() {
  static MainQueue* queue = [] {
    // Never deleted, so the pointer handed to the engine stays valid until the process ends.
    auto* q = new MainQueue;
    // Set before the start, so that a queue is ready for whatever the start posts.
    ZELK_SetMainThreadPoster(&MainQueue::post, q);
    ZELK_SetTesting(1);
    if (ZELK_Start(nullptr, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "the engine did not start\n");
      std::abort();
    }
    return q;
  }();
  return *queue;
}


// FUZZ_TRACE=1 prints every message in both directions, for reading a
// finding's input.
bool tracing() {
  static const bool on = std::getenv("FUZZ_TRACE") != nullptr;
  return on;
}

}  // namespace

EngineConnection::EngineConnection(int type, const Json& params) {
  startedEngine();
  // The callbacks get this object back as their context, which ties the connection to this
  // address; copying is deleted for that reason.
  table_.context = this;
  table_.onMessage = [](void* ctx, const char* bytes, size_t length) {
    auto& self = *static_cast<EngineConnection*>(ctx);
    if (tracing()) std::fprintf(stderr, "<- %.*s\n", static_cast<int>(length), bytes);
    // With exceptions off, a parse failure gives a discarded value, which is no object and so ends
    // up as null below.
    Json message = Json::parse(std::string_view(bytes, length), nullptr, false);
    if (!message.is_object()) {
      self.malformed_ = true;
      message = nullptr;
    }
    // Appending to a deque leaves references to its elements valid, so a reply returned earlier
    // survives later messages.
    self.messages_.push_back(std::move(message));
  };
  table_.onFrame = [](void* ctx, ZELKFrame* frame) {
    ++static_cast<EngineConnection*>(ctx)->frames_;
    ZELKFrame_Destroy(frame);
  };
  table_.onCursor = [](void*, const char*) {};
  table_.onCloseRequest = [](void* ctx) { static_cast<EngineConnection*>(ctx)->closeRequested_ = true; };
  table_.onClosed = [](void* ctx) { static_cast<EngineConnection*>(ctx)->closed_ = true; };
  connection_ = ZELK_CreateConnection(type, params.dump().c_str(), &table_, nullptr);
}

EngineConnection::~EngineConnection() {
  // A connection that failed to open has nothing to close, and waiting for its callbacks would
  // never end.
  if (!connection_) return;
  post(Json{{"_name", "/Close"}});
  runUntil([this] { return closeRequested_; });
  ZELK_CloseConnection(connection_);
  // The callbacks write into this object, so it must stay alive until the engine reports the
  // connection closed.
  runUntil([this] { return closed_; });
}

void EngineConnection::sendBytes(std::string_view bytes) {
  if (tracing()) std::fprintf(stderr, "-> %.*s\n", static_cast<int>(bytes.size()), bytes.data());
  ZELK_Send(connection_, bytes.data(), bytes.size());
}

std::int64_t EngineConnection::post(Json message) {
  const std::int64_t id = nextId_++;
  message["_id"] = id;
  send(message);
  return id;
}

void EngineConnection::runUntil(const std::function<bool()>& done) {
  // The condition is tested before each task, so one that already holds returns at once; otherwise
  // runOne blocks until a task arrives.
  MainQueue& queue = startedEngine();
  while (!done()) queue.runOne();
}

const Json& EngineConnection::waitForMatch(const std::function<bool(const Json&)>& match) {
  // Starts at the oldest message, so a reply that came before the call is found too, and a
  // repeated wait with the same condition returns the same message. `seen` keeps each message from
  // being tested twice within one call.
  std::size_t seen = 0;
  const Json* found = nullptr;
  runUntil([&] {
    for (; seen < messages_.size() && !found; ++seen) {
      if (messages_[seen].is_object() && match(messages_[seen])) found = &messages_[seen];
    }
    return found != nullptr;
  });
  return *found;
}

const Json& EngineConnection::waitFor(std::string_view name, const std::function<bool(const Json&)>& match) {
  return waitForMatch([&](const Json& m) { return m.value("_name", "") == name && (!match || match(m)); });
}

const Json& EngineConnection::replyTo(std::int64_t id) {
  return waitForMatch([id](const Json& m) {
    const auto to = m.find("_to");
    return to != m.end() && to->is_number_integer() && to->get<std::int64_t>() == id;
  });
}

void EngineConnection::waitForFrame() {
  // Only frames delivered from here on count; an earlier one does not end the wait.
  const int before = frames_;
  runUntil([&] { return frames_ > before; });
}

TemporaryInput::TemporaryInput(const std::uint8_t* data, std::size_t size) {
  char name[] = "/tmp/fuzz-input-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  std::size_t written = 0;
  // write may take only part of the bytes, so the loop continues from where it stopped; empty
  // input skips it and leaves an empty file.
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  close(fd);
  path_ = name;
}

TemporaryInput::~TemporaryInput() { unlink(path_.c_str()); }

Json documentParams(const std::string& path) {
  return {{"isDark", false},        {"backgroundColor", "ffe0e0e0"}, {"pageBorderColor", "ffbdbdbd"},
          {"grayScaleShift", "14"}, {"url", path},                   {"password", ""}};
}

}  // namespace fuzz
