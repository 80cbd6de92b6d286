#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/foundation/error_reporter.h"
#include "ui/foundation/event_loop.h"
#include "ui/foundation/future.h"

namespace ui {

namespace detail {

// One listener of a stream, shared by the stream and the subscription.
class SubscriptionCore {
 public:
  virtual ~SubscriptionCore() = default;
  virtual void cancel() = 0;
  bool active = true;
};

template <class T>
struct StreamState;

template <class T>
class StreamListener final : public SubscriptionCore {
 public:
  std::function<void(const T&)> onData;
  std::function<void()> onDone;
  std::weak_ptr<StreamState<T>> stream;

  void cancel() override {
    if (!active) return;
    active = false;
    if (auto state = stream.lock())
      std::erase_if(state->listeners, [this](const auto& l) { return l.get() == this; });
  }
};

template <class T>
struct StreamState {
  std::vector<std::shared_ptr<StreamListener<T>>> listeners;
  bool closed = false;
};

}  // namespace detail

// A listener's hold on a stream. Destroying or reassigning it cancels the
// subscription, so an object that keeps its subscriptions as members is never
// called after it is gone.
class [[nodiscard]] StreamSubscription {
 public:
  StreamSubscription() = default;
  explicit StreamSubscription(std::shared_ptr<detail::SubscriptionCore> core) : core_(std::move(core)) {}
  StreamSubscription(StreamSubscription&& other) noexcept = default;
  StreamSubscription& operator=(StreamSubscription&& other) noexcept {
    if (this != &other) {
      cancel();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~StreamSubscription() { cancel(); }

  void cancel() {
    if (core_) core_->cancel();
  }
  // False once cancelled or once the stream closed.
  bool isActive() const { return core_ && core_->active; }

 private:
  std::shared_ptr<detail::SubscriptionCore> core_;
};

template <class T>
class StreamController;

// A broadcast stream of events. Every listener subscribed when an event is
// added receives it, asynchronously (as a microtask: never inside add(),
// always after the task that added it has returned) and in the order events
// were added. Loop thread only.
template <class T>
class Stream {
 public:
  // A stream that never emits and is already closed.
  Stream() = default;

  // `onDone` runs once the stream closes (also when it already has).
  StreamSubscription listen(std::function<void(const T&)> onData, std::function<void()> onDone = {}) const {
    auto listener = std::make_shared<detail::StreamListener<T>>();
    listener->onData = std::move(onData);
    listener->onDone = std::move(onDone);
    attach(listener);
    return StreamSubscription(listener);
  }

  // The first event added from now on, or none when the stream closes first.
  Future<std::optional<T>> next() const {
    Completer<std::optional<T>> completer;
    auto listener = std::make_shared<detail::StreamListener<T>>();
    std::weak_ptr<detail::StreamListener<T>> self = listener;
    listener->onData = [completer, self](const T& event) mutable {
      if (auto me = self.lock()) me->cancel();
      if (!completer.isCompleted()) completer.complete(event);
    };
    listener->onDone = [completer]() mutable {
      if (!completer.isCompleted()) completer.complete(std::nullopt);
    };
    attach(listener);
    return completer.future();
  }

 private:
  friend class StreamController<T>;
  explicit Stream(std::shared_ptr<detail::StreamState<T>> state) : state_(std::move(state)) {}

  void attach(const std::shared_ptr<detail::StreamListener<T>>& listener) const {
    if (state_ && !state_->closed) {
      listener->stream = state_;
      state_->listeners.push_back(listener);
      return;
    }
    EventLoop::current().scheduleMicrotask([listener] { StreamController<T>::finish(*listener); });
  }

  std::shared_ptr<detail::StreamState<T>> state_;
};

// The producing end of a broadcast stream. Destroying it closes the stream.
template <class T>
class StreamController {
 public:
  StreamController() = default;
  StreamController(const StreamController&) = delete;
  StreamController& operator=(const StreamController&) = delete;
  ~StreamController() { close(); }

  Stream<T> stream() const { return Stream<T>(state_); }
  bool hasListener() const { return !state_->listeners.empty(); }
  bool isClosed() const { return state_->closed; }

  // Events added after close() are dropped.
  void add(T event) {
    if (state_->closed || state_->listeners.empty()) return;
    EventLoop::current().scheduleMicrotask([listeners = state_->listeners, event = std::move(event)] {
      for (const auto& listener : listeners) {
        if (!listener->active || !listener->onData) continue;
        try {
          listener->onData(event);
        } catch (...) {
          reportError(std::current_exception(), "stream listener");
        }
      }
    });
  }

  // Ends the stream: listeners get onDone after the events added before.
  void close() {
    if (state_->closed) return;
    state_->closed = true;
    auto listeners = std::move(state_->listeners);
    state_->listeners.clear();
    if (listeners.empty()) return;
    EventLoop* loop = EventLoop::currentOrNull();
    if (!loop) return;
    loop->scheduleMicrotask([listeners = std::move(listeners)] {
      for (const auto& listener : listeners) finish(*listener);
    });
  }

 private:
  friend class Stream<T>;

  static void finish(detail::StreamListener<T>& listener) {
    if (!listener.active) return;
    listener.active = false;
    if (!listener.onDone) return;
    try {
      listener.onDone();
    } catch (...) {
      reportError(std::current_exception(), "stream listener");
    }
  }

  std::shared_ptr<detail::StreamState<T>> state_ = std::make_shared<detail::StreamState<T>>();
};

}  // namespace ui
