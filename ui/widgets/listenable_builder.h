#pragma once

#include <functional>
#include <vector>

#include "ui/foundation/change_notifier.h"
#include "ui/widgets/framework.h"

namespace ui {

// Rebuilds whenever one of its listenables notifies. It subscribes while
// shown and owns none of them. `child` is passed to the builder unchanged,
// for a part that need not rebuild.
class ListenableBuilder : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::vector<Listenable*> listenables;
    std::function<WidgetRef(BuildContext&, const WidgetRef& child)> builder;
    WidgetRef child;
  };
  explicit ListenableBuilder(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

// Keeps listeners on a list of listenables in step with the widget.
class ListenerSet {
 public:
  ~ListenerSet() { clear(); }
  void listen(const std::vector<Listenable*>& listenables, const std::function<void()>& callback);
  void clear();
  const std::vector<Listenable*>& listenables() const { return listenables_; }

 private:
  std::vector<Listenable*> listenables_;
  std::vector<ListenerId> ids_;
};

// Rebuilds with the current value whenever the value changes.
template <class T>
class ValueListenableBuilder : public StatefulWidget {
 public:
  struct Args {
    Key key;
    ValueListenable<T>* valueListenable = nullptr;
    std::function<WidgetRef(BuildContext&, const T& value, const WidgetRef& child)> builder;
    WidgetRef child;
  };
  explicit ValueListenableBuilder(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

template <class T>
class ValueListenableBuilderState : public State<ValueListenableBuilder<T>> {
 public:
  void initState() override { subscribe(); }
  void didUpdateWidget(const ValueListenableBuilder<T>& old) override {
    if (old.args.valueListenable != this->widget().args.valueListenable) subscribe();
  }
  void dispose() override { listeners_.clear(); }
  WidgetRef build(BuildContext& context) override {
    const auto& a = this->widget().args;
    if (!a.valueListenable || !a.builder) return a.child;
    return a.builder(context, a.valueListenable->value(), a.child);
  }

 private:
  void subscribe() {
    auto* listenable = this->widget().args.valueListenable;
    std::vector<Listenable*> list;
    if (listenable) list.push_back(listenable);
    listeners_.listen(list, [this] { this->setState(); });
  }
  ListenerSet listeners_;
};

template <class T>
std::unique_ptr<StateBase> ValueListenableBuilder<T>::createState() const {
  return std::make_unique<ValueListenableBuilderState<T>>();
}

}  // namespace ui
