#pragma once

#include <memory>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/foundation/stream.h"

namespace folivra {

enum class LoadState { none, loading, loaded };

// The base of objects that load their data once, asynchronously: the first
// ensureLoaded() starts loadImpl(), later callers wait for that same run, and
// listeners are notified when it has finished. Loop thread only.
class LoadOnce : public ui::ChangeNotifier {
 public:
  // With `loaded`, the object counts as loaded from the start.
  explicit LoadOnce(bool loaded = false);
  ~LoadOnce() override;

  LoadState state() const { return state_; }
  bool isLoaded() const { return state_ == LoadState::loaded; }
  // Whether the load ended with an error (which was reported).
  bool loadFailed() const { return loadFailed_; }
  // One event each time a load finishes.
  ui::Stream<int> loadEvents() const { return loadEvents_.stream(); }

  // False at once when already loaded; true once the load this call started,
  // or the one running, has finished, also when it failed.
  ui::Future<bool> ensureLoaded();

 protected:
  virtual ui::Future<void> loadImpl() = 0;
  // Expires when the object is destroyed: coroutines check it after resuming.
  std::weak_ptr<int> lifetimeToken() const { return lifetime_; }

 private:
  LoadState state_;
  bool loadFailed_ = false;
  ui::StreamController<int> loadEvents_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
