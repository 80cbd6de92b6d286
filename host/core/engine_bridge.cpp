#include "host/core/engine_bridge.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "host/core/main_thread_dispatcher.h"
#include "host/core/thumb_service.h"
#include "host/core/window.h"
#include "host/core/window_context.h"
#include "host/os/event_loop.h"
#include "zelk_posted_task.h"

namespace gui {
namespace {

// Where the engine's threads post their callbacks. It outlives the bridge:
// once the bridge is gone (the loop is ending), posts are dropped instead of
// reaching a loop that no longer exists.
struct PosterTarget {
  std::mutex mutex;
  MainThreadDispatcher* dispatcher = nullptr;
};

PosterTarget& posterTarget() {
  static auto* target = new PosterTarget();
  return *target;
}

// The engine delivers every callback through this, in the order posted. A
// task that never runs (the bridge or the loop is gone first) is dropped,
// which frees what the engine gave it.
void postToMainThread(void* context, ZELKTask task, ZELKTask drop, void* argument) {
  auto posted = zelk::postedTaskFunction(task, drop, argument);
  auto* target = static_cast<PosterTarget*>(context);
  std::lock_guard lock(target->mutex);
  if (target->dispatcher) target->dispatcher->Post(std::move(posted));
}

}  // namespace

EngineBridge::EngineBridge(const ConnectionPorts& ports) : ports_(ports) {}

EngineBridge::~EngineBridge() {
  std::lock_guard lock(posterTarget().mutex);
  if (posterTarget().dispatcher == &ports_.mainThread) posterTarget().dispatcher = nullptr;
}

bool EngineBridge::Start(const std::string& icuDataPath) {
  if (started_) std::abort();
  started_ = true;
  {
    std::lock_guard lock(posterTarget().mutex);
    posterTarget().dispatcher = &ports_.mainThread;
  }
  ports_.engine.setMainThreadPoster(&postToMainThread, &posterTarget());
  const bool engineStarted = ports_.engine.start(icuDataPath);
  engineRunning_ = engineStarted;
  // Thumbnails of files need no running engine.
  if (thumbnails_) thumbnails_->StartThumbService();
  return engineStarted;
}

void EngineBridge::PrepareDocuments(const std::vector<std::string>& paths) {
  constexpr std::size_t kMostPrepared = 4;
  if (!engineRunning_ || shutDown_) return;
  for (std::size_t i = 0; i < paths.size() && i < kMostPrepared; ++i) ports_.engine.prepareDocument(paths[i]);
}

void EngineBridge::Shutdown(std::function<void()> done) {
  if (shutDown_) std::abort();
  shutDown_ = true;
  if (thumbnails_ && thumbnails_->Current()) thumbnails_->StopThumbService();
  ports_.engine.shutdown(std::move(done));
}

void EngineBridge::Serve(WindowContext& context) {
  context.makeConnection = [this](Window& window) -> std::unique_ptr<PDFConnection> {
    return std::make_unique<ConnectionImpl>(ports_, window);
  };
  context.enterEngineTestingMode = [this] { ports_.engine.setTesting(); };
  context.shutdownEngine = [this, &loop = context.loop] { Shutdown([&loop] { loop.quit(); }); };
}

}  // namespace gui
