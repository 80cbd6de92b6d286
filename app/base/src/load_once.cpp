/*
 * Takes state_ from none through loading to loaded, parking callers that arrive during the load on
 * loadEvents_.
 */
#include "base/src/load_once.h"

#include "base/src/logger.h"
#include "base/src/stack_trace.h"

namespace folivra {

LoadOnce::LoadOnce(bool loaded) : state_(loaded ? LoadState::loaded : LoadState::none) {}

LoadOnce::~LoadOnce() = default;

ui::Future<bool> LoadOnce::ensureLoaded() {
  if (state_ == LoadState::loaded) co_return false;
  if (state_ == LoadState::loading) {
    co_await loadEvents_.stream().next();
    co_return true;
  }
  state_ = LoadState::loading;
  std::weak_ptr<int> alive = lifetimeToken();
  bool failed = false;
  try {
    co_await loadImpl();
  } catch (...) {
    // The load still ends, so that no caller waits for ever.
    Logger::captureException(std::current_exception(), currentStackTrace());
    failed = true;
  }
  // The object may have been destroyed while loadImpl() was suspended, so no member may be touched
  // then.
  if (alive.expired()) co_return true;
  // The result is stored before the announcements, so woken code already sees it.
  loadFailed_ = failed;
  state_ = LoadState::loaded;
  loadEvents_.add(1);
  notifyListeners();
  co_return true;
}

}  // namespace folivra
