#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ui/foundation/error_reporter.h"

namespace ui {

// The error a future's waiters get when its completer (or the coroutine
// producing it) went away without completing it.
class BrokenPromise : public std::logic_error {
 public:
  BrokenPromise() : std::logic_error("a future was abandoned without being completed") {}
};

template <class T>
class Future;
template <class T>
class Completer;

namespace detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// What every future state shares, whatever its value type: completion,
// error and the callbacks waiting for it.
class FutureCore {
 public:
  bool completed() const { return completed_; }
  const std::exception_ptr& error() const { return error_; }
  void setError(std::exception_ptr error);
  // Runs `callback` as a microtask once completed (at once scheduled when
  // it already is): never inside the call that completes or registers.
  void whenDone(std::function<void()> callback);

 protected:
  void ensureOpen() const;
  void finish();

 private:
  bool completed_ = false;
  std::exception_ptr error_;
  std::vector<std::function<void()>> callbacks_;
};

template <class T>
class FutureState : public FutureCore {
 public:
  const Stored<T>& value() const { return *value_; }
  void setValue(Stored<T> value) {
    ensureOpen();
    value_.emplace(std::move(value));
    finish();
  }

 private:
  std::optional<Stored<T>> value_;
};

template <class T>
void abandon(FutureState<T>& state) {
  if (!state.completed()) state.setError(std::make_exception_ptr(BrokenPromise()));
}

template <class T>
struct PromiseBase {
  std::shared_ptr<FutureState<T>> state = std::make_shared<FutureState<T>>();

  PromiseBase() = default;
  PromiseBase(const PromiseBase&) = delete;
  ~PromiseBase() { abandon(*state); }

  Future<T> get_return_object();
  // A coroutine runs at once, up to its first suspension, like a plain call.
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->setError(std::current_exception()); }
};

template <class T>
struct Promise : PromiseBase<T> {
  void return_value(T value) { this->state->setValue(std::move(value)); }
};

template <>
struct Promise<void> : PromiseBase<void> {
  void return_void() { state->setValue({}); }
};

template <class T, class F>
struct ThenResult {
  using type = std::invoke_result_t<F, const T&>;
};
template <class F>
struct ThenResult<void, F> {
  using type = std::invoke_result_t<F>;
};

template <class T>
struct IsFuture : std::false_type {};
template <class T>
struct IsFuture<Future<T>> : std::true_type {
  using ValueType = T;
};

}  // namespace detail

// The result of an asynchronous operation, shared by everyone who holds a
// copy: it completes once, with a value or an error, and any number of
// callers may wait for it. Waiters resume as microtasks, never inside the
// call that completed the future, and in the order they started waiting.
//
//   Future<int> answer();               // a coroutine: co_return 42;
//   int value = co_await answer();      // rethrows the future's error
//
// Loop thread only. A coroutine that awaits and can outlive its object must
// check its object is still alive after each co_await (a weak_ptr, or
// mounted() in a State). A coroutine lambda must not capture: its captures
// die with the lambda object at the first suspension; pass what it needs as
// parameters, which live in the coroutine frame.
//
// A Completer hands out a future and completes it later:
//
//   Completer<MessageBytes> done;
//   startSomething([done](MessageBytes reply) mutable { done.complete(std::move(reply)); });
//   return done.future();
template <class T>
class Future {
 public:
  using value_type = T;
  using promise_type = detail::Promise<T>;

  // An invalid future; awaiting it fails with std::logic_error.
  Future() = default;

  static Future fromValue(detail::Stored<T> value) requires(!std::is_void_v<T>) {
    auto state = std::make_shared<detail::FutureState<T>>();
    state->setValue(std::move(value));
    return Future(std::move(state));
  }
  static Future fromValue() requires std::is_void_v<T> {
    auto state = std::make_shared<detail::FutureState<T>>();
    state->setValue({});
    return Future(std::move(state));
  }
  static Future fromError(std::exception_ptr error) {
    auto state = std::make_shared<detail::FutureState<T>>();
    state->setError(std::move(error));
    return Future(std::move(state));
  }

  bool isValid() const { return state_ != nullptr; }
  bool isCompleted() const { return state_ && state_->completed(); }
  bool hasError() const { return state_ && state_->error(); }
  // The error of a completed future, or null.
  std::exception_ptr error() const { return state_ ? state_->error() : nullptr; }
  // The value of a future completed with a value; rethrows its error.
  const detail::Stored<T>& value() const requires(!std::is_void_v<T>) {
    checkCompleted();
    return state_->value();
  }

  // Calls `callback` as a microtask once the future is complete, with a
  // value or an error.
  void onComplete(std::function<void()> callback) const { stateOrBroken()->whenDone(std::move(callback)); }

  // A future of `f` applied to the value (`f()` for Future<void>). `f` may
  // return a plain value or a future; errors skip `f` and pass through.
  template <class F>
  auto then(F f) const;

  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<detail::FutureState<T>> state;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> waiter) {
        state->whenDone([waiter] { waiter.resume(); });
      }
      T await_resume() const {
        if (state->error()) std::rethrow_exception(state->error());
        if constexpr (!std::is_void_v<T>) return state->value();
      }
    };
    return Awaiter{stateOrBroken()};
  }

 private:
  friend class Completer<T>;
  friend struct detail::PromiseBase<T>;

  explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::FutureState<T>> stateOrBroken() const {
    if (state_) return state_;
    auto broken = std::make_shared<detail::FutureState<T>>();
    broken->setError(std::make_exception_ptr(std::logic_error("awaiting an invalid future")));
    return broken;
  }

  void checkCompleted() const {
    if (!isCompleted()) throw std::logic_error("the future is not complete");
    if (state_->error()) std::rethrow_exception(state_->error());
  }

  std::shared_ptr<detail::FutureState<T>> state_;
};

// Completes a future by hand, typically from a callback. Copies share the
// same future. When the last copy goes away without completing it, the
// future fails with BrokenPromise, so that its waiters do not wait for ever.
template <class T>
class Completer {
 public:
  Completer() : owner_(std::make_shared<Owner>()) {}

  Future<T> future() const { return Future<T>(owner_->state); }
  bool isCompleted() const { return owner_->state->completed(); }

  // Completing twice throws std::logic_error.
  void complete(detail::Stored<T> value) requires(!std::is_void_v<T>) {
    owner_->state->setValue(std::move(value));
  }
  void complete() requires std::is_void_v<T> { owner_->state->setValue({}); }
  void completeError(std::exception_ptr error) { owner_->state->setError(std::move(error)); }

 private:
  struct Owner {
    std::shared_ptr<detail::FutureState<T>> state = std::make_shared<detail::FutureState<T>>();
    ~Owner() { detail::abandon(*state); }
  };
  std::shared_ptr<Owner> owner_;
};

template <class T>
Future<T> detail::PromiseBase<T>::get_return_object() {
  return Future<T>(state);
}

template <class T>
template <class F>
auto Future<T>::then(F f) const {
  using Result = typename detail::ThenResult<T, F>::type;
  if constexpr (detail::IsFuture<Result>::value) {
    using U = typename detail::IsFuture<Result>::ValueType;
    return [](Future self, F f) -> Future<U> {
      if constexpr (std::is_void_v<T>) {
        co_await self;
        co_return co_await f();
      } else {
        co_return co_await f(co_await self);
      }
    }(*this, std::move(f));
  } else {
    return [](Future self, F f) -> Future<Result> {
      if constexpr (std::is_void_v<T>) {
        co_await self;
        co_return f();
      } else {
        co_return f(co_await self);
      }
    }(*this, std::move(f));
  }
}

// Completes with the values of all `futures`, in their order, once all have
// completed; or with the error of the first failing one in list order.
template <class T>
requires(!std::is_void_v<T>) Future<std::vector<T>> waitAll(std::vector<Future<T>> futures) {
  std::vector<T> values;
  values.reserve(futures.size());
  for (const Future<T>& future : futures) values.push_back(co_await future);
  co_return values;
}
Future<void> waitAll(std::vector<Future<void>> futures);

// Lets `future` run on without anyone waiting for it; its error, if any,
// goes to reportError with `context` (for example the operation's name).
template <class T>
void unawaited(Future<T> future, std::string context = {}) {
  future.onComplete([future, context = std::move(context)] {
    if (future.error()) reportError(future.error(), context);
  });
}

}  // namespace ui
