/*
 * Stands in for the engine in memory: calls from the host are recorded, and the emit methods send
 * callbacks the other way. Each emit method looks up the callback table of one connection and
 * wraps the call in a task, which post() hands to the host's poster, so setMainThreadPoster() must
 * come before the first emit. Frames made here stay listed in frames_ until destroyFrame() or the
 * destructor frees them.
 */
#include "host/os/fake/fake_engine_library.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace gui {

struct FakeEngineLibrary::Frame {
  EngineFramePixels pixels;
  std::vector<std::uint8_t> bytes;
  std::string metrics;
};

// Holds the counter by shared ownership, so a task dropped after the engine is gone can still
// count itself.
struct FakeEngineLibrary::Task {
  std::function<void()> run;
  std::shared_ptr<int> dropCount;
};

namespace {

// Handles are the connection's position plus one, so that none is null.
std::size_t indexOf(ZELKConnection connection) { return reinterpret_cast<std::uintptr_t>(connection) - 1; }

}  // namespace

FakeEngineLibrary::~FakeEngineLibrary() {
  for (Frame* frame : frames_) delete frame;
}

void FakeEngineLibrary::setMainThreadPoster(ZELKPoster post, void* context) {
  calls.push_back("poster");
  poster = post;
  posterContext = context;
}

bool FakeEngineLibrary::start(const std::string& path) {
  calls.push_back("start");
  icuDataPath = path;
  return startSucceeds;
}

ZELKConnection FakeEngineLibrary::createConnection(std::int32_t type, const std::string& params,
                                                   ZELKCallbacks* callbacks) {
  if (!createSucceeds) return nullptr;
  connections.push_back({type, params, callbacks, {}, 0});
  // Taken after the push: the first connection gets handle 1, which indexOf() turns back into
  // position 0. Entries are not erased on close, so handles stay valid.
  return reinterpret_cast<ZELKConnection>(static_cast<std::uintptr_t>(connections.size()));
}

void FakeEngineLibrary::send(ZELKConnection connection, std::string_view bytes) {
  // A null handle wraps around to the largest index, and at() throws instead of reaching a wrong
  // entry.
  connections.at(indexOf(connection)).received.emplace_back(bytes);
}

void FakeEngineLibrary::closeConnection(ZELKConnection connection) {
  ++connections.at(indexOf(connection)).closeCalls;
}

void FakeEngineLibrary::shutdown(std::function<void()> done) {
  calls.push_back("shutdown");
  shutdownDone = std::move(done);
}

EngineFramePixels FakeEngineLibrary::framePixels(const ZELKFrame* frame) {
  return reinterpret_cast<const Frame*>(frame)->pixels;
}

std::string FakeEngineLibrary::frameMetrics(const ZELKFrame* frame) {
  return reinterpret_cast<const Frame*>(frame)->metrics;
}

void FakeEngineLibrary::destroyFrame(ZELKFrame* frame) {
  auto* owned = reinterpret_cast<Frame*>(frame);
  const auto found = std::find(frames_.begin(), frames_.end(), owned);
  if (found == frames_.end()) std::abort();  // freed twice, or never made here
  frames_.erase(found);
  delete owned;
  ++framesDestroyed;
}

ZELKFrame* FakeEngineLibrary::makeFrame(std::int32_t width, std::int32_t height, std::int32_t stride,
                                        std::vector<std::uint8_t> bytes, std::string metrics) {
  auto* frame = new Frame{{width, height, stride, nullptr}, std::move(bytes), std::move(metrics)};
  // Set only once the bytes have moved into the frame, since the pointer must refer to the frame's
  // own storage.
  frame->pixels.buffer = frame->bytes.empty() ? nullptr : frame->bytes.data();
  frames_.push_back(frame);
  return reinterpret_cast<ZELKFrame*>(frame);
}

void FakeEngineLibrary::post(std::function<void()> task) {
  // The poster gets two functions for one task, to run it or to drop it. Each takes ownership and
  // frees the task, so exactly one of them may be called, and once.
  poster(
      posterContext,
      [](void* argument) {
        std::unique_ptr<Task> task(static_cast<Task*>(argument));
        task->run();
      },
      [](void* argument) {
        std::unique_ptr<Task> task(static_cast<Task*>(argument));
        ++*task->dropCount;
      },
      new Task{std::move(task), tasksDropped});
}

void FakeEngineLibrary::emitMessage(std::size_t index, std::string bytes) {
  ZELKCallbacks* table = connections.at(index).callbacks;
  // The lambda owns the bytes, so the pointer given to onMessage is good only during that call.
  // The table is read when the task runs and must still exist then.
  post([table, bytes = std::move(bytes)] { table->onMessage(table->context, bytes.data(), bytes.size()); });
}

void FakeEngineLibrary::emitFrame(std::size_t index, ZELKFrame* frame) {
  ZELKCallbacks* table = connections.at(index).callbacks;
  post([table, frame] { table->onFrame(table->context, frame); });
}

void FakeEngineLibrary::emitCursor(std::size_t index, std::string name) {
  ZELKCallbacks* table = connections.at(index).callbacks;
  post([table, name = std::move(name)] { table->onCursor(table->context, name.c_str()); });
}

void FakeEngineLibrary::emitCloseRequest(std::size_t index) {
  ZELKCallbacks* table = connections.at(index).callbacks;
  post([table] { table->onCloseRequest(table->context); });
}

void FakeEngineLibrary::emitClosed(std::size_t index) {
  ZELKCallbacks* table = connections.at(index).callbacks;
  post([table] { table->onClosed(table->context); });
}

}  // namespace gui
