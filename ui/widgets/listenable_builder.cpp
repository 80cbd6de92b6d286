/*
 * Subscribes one callback to a list of listenables and uses that to rebuild a widget on each
 * notification. The state resubscribes only when the list differs from the one it holds, and lets
 * go on dispose.
 */
#include "ui/widgets/listenable_builder.h"

namespace ui {

void ListenerSet::listen(const std::vector<Listenable*>& listenables, const std::function<void()>& callback) {
  clear();
  listenables_ = listenables;
  // A null listenable gets a placeholder id, so ids_ and listenables_ stay parallel for clear().
  for (Listenable* listenable : listenables_) ids_.push_back(listenable ? listenable->addListener(callback) : ListenerId{});
}

void ListenerSet::clear() {
  for (size_t i = 0; i < listenables_.size(); ++i) {
    if (listenables_[i]) listenables_[i]->removeListener(ids_[i]);
  }
  listenables_.clear();
  ids_.clear();
}

namespace {

class ListenableBuilderState : public State<ListenableBuilder> {
 public:
  void initState() override { subscribe(); }
  void didUpdateWidget(const ListenableBuilder&) override {
    // A new builder or child needs no resubscription, as the callback captures only this state.
    if (listeners_.listenables() != widget().args.listenables) subscribe();
  }
  void dispose() override { listeners_.clear(); }
  WidgetRef build(BuildContext& context) override {
    const auto& a = widget().args;
    return a.builder ? a.builder(context, a.child) : a.child;
  }

 private:
  void subscribe() {
    listeners_.listen(widget().args.listenables, [this] { setState(); });
  }
  ListenerSet listeners_;
};

}  // namespace

std::unique_ptr<StateBase> ListenableBuilder::createState() const { return std::make_unique<ListenableBuilderState>(); }

}  // namespace ui
