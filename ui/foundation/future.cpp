/*
 * Completing a future, with a value or an error, funnels into finish(), which queues the waiters
 * as microtasks on the current loop in registration order.
 */
#include "ui/foundation/future.h"

#include "ui/foundation/event_loop.h"

namespace ui {
namespace detail {

void FutureCore::ensureOpen() const {
  if (completed_) throw std::logic_error("the future is already complete");
}

void FutureCore::setError(std::exception_ptr error) {
  ensureOpen();
  error_ = error ? std::move(error) : std::make_exception_ptr(std::logic_error("null error"));
  finish();
}

void FutureCore::whenDone(std::function<void()> callback) {
  if (!completed_) {
    callbacks_.push_back(std::move(callback));
    return;
  }
  // finish() has already emptied the list and will not run again, so a late callback must be
  // queued directly.
  if (EventLoop* loop = EventLoop::currentOrNull()) loop->scheduleMicrotask(std::move(callback));
}

void FutureCore::finish() {
  completed_ = true;
  std::vector<std::function<void()>> callbacks = std::move(callbacks_);
  callbacks_.clear();
  // Without a loop (the process is ending) nobody can run the waiters.
  EventLoop* loop = EventLoop::currentOrNull();
  if (!loop) return;
  for (auto& callback : callbacks) loop->scheduleMicrotask(std::move(callback));
}

}  // namespace detail

Future<void> waitAll(std::vector<Future<void>> futures) {
  // Awaits in list order: if the second and third both fail, the second's error is rethrown and
  // the third is never examined.
  for (const Future<void>& future : futures) co_await future;
}

}  // namespace ui
