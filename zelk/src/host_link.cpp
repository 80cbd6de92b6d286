/*
 * Carries a connection's events to the host by posting tasks to the main thread. Whether the link
 * is silenced and has callbacks is tested inside the task, so an event already queued is still
 * dropped if the link falls silent first. Tasks share ownership of the link, which must therefore
 * already be held by a shared_ptr when one is posted.
 */
#include "host_link.h"

#include "frame.h"
#include "main_thread.h"

namespace zelk {

template <typename Call>
void HostLink::deliver(Call call) {
  postToMainThread([self = shared_from_this(), call = std::move(call)]() mutable {
    if (self->silenced_ || !self->callbacks_) return;
    call(*self->callbacks_);
  });
}

void HostLink::message(std::string json) {
  deliver([json = std::move(json)](ZELKCallbacks& cb) {
    if (cb.onMessage) cb.onMessage(cb.context, json.data(), json.size());
  });
}

namespace {
// Frees a frame that never reached the host (closed, shut down, dropped).
struct PendingFrame {
  PendingFrame(ZELKFrame* f, std::function<void()> s) : frame(f), settled(std::move(s)) {}
  PendingFrame(const PendingFrame&) = delete;
  PendingFrame& operator=(const PendingFrame&) = delete;
  ~PendingFrame() {
    delete frame;
    if (settled) settled();
  }
  ZELKFrame* frame;
  std::function<void()> settled;
};
}  // namespace

void HostLink::frame(ZELKFrame* frame, std::function<void()> settled) {
  // Wrapped before the test below, so that the early return also deletes the frame and runs
  // `settled`.
  auto pending = std::make_shared<PendingFrame>(frame, std::move(settled));
  if (framesStopped_) return;
  postToMainThread([self = shared_from_this(), pending] {
    ZELKCallbacks* cb = self->callbacks_;
    if (self->silenced_ || self->framesStopped_ || !cb || !cb->onFrame) return;
    // Only a frame with metrics becomes the host's; the engine makes no
    // other kind, but would keep and free such a frame itself.
    ZELKFrame* shown = pending->frame;
    // Cleared before the call, so the destructor no longer deletes what the host now owns.
    if (!shown->metrics.empty()) pending->frame = nullptr;
    cb->onFrame(cb->context, shown);
  });
}

void HostLink::cursor(std::string name) {
  deliver([name = std::move(name)](ZELKCallbacks& cb) {
    if (cb.onCursor) cb.onCursor(cb.context, name.c_str());
  });
}

void HostLink::closeRequest() {
  deliver([](ZELKCallbacks& cb) {
    if (cb.onCloseRequest) cb.onCloseRequest(cb.context);
  });
}

void HostLink::closed(std::function<void()> afterwards) {
  postToMainThread([self = shared_from_this(), afterwards = std::move(afterwards)] {
    ZELKCallbacks* cb = self->callbacks_;
    const bool deliver = !self->silenced_ && cb && cb->onClosed;
    // Set after `deliver` was worked out, or onClosed would suppress itself, and before the call,
    // so later tasks stay quiet.
    self->silenced_ = true;
    if (deliver) cb->onClosed(cb->context);
    // Runs even when the link was silenced or has no onClosed.
    if (afterwards) afterwards();
  });
}

}  // namespace zelk
