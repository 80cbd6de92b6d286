#pragma once

// Lets a coroutine method of a State await and then test mounted(): the
// coroutine keeps its state object alive until it ends, so `this` stays
// valid even when the widget was removed meanwhile.
//
//   ui::Future<void> MyState::load() {
//     auto data = co_await fetch();
//     if (!mounted()) co_return;
//     setState([&] { rows = data; });
//   }

#include <concepts>
#include <coroutine>
#include <memory>

#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"

template <class T, class S, class... Args>
  requires std::derived_from<S, ui::StateBase>
struct std::coroutine_traits<ui::Future<T>, S&, Args...> {
  struct promise_type : ui::detail::Promise<T> {
    explicit promise_type(S& state, Args&...) : keepAlive(state.shared_from_this()) {}
    std::shared_ptr<ui::StateBase> keepAlive;
  };
};
