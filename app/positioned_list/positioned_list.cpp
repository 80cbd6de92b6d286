/*
 * Shows a scrolling list and publishes where its laid-out items stand in the viewport. The build
 * wraps each item in a widget that carries its index, and updatePositions finds those items again
 * through the shared registry_. Scroll notifications, the first build and widget updates all lead
 * to schedulePositionsUpdate, which measures after a frame, when layout is done.
 */
#include "positioned_list/positioned_list.h"

#include <algorithm>
#include <cmath>

#include "positioned_list/registry.h"
#include "positioned_list/unbounded_viewport.h"
#include "ui/widgets/binding.h"

namespace folivra {

namespace {

class PositionedListState : public ui::State<PositionedList> {
 public:
  void initState() override {
    listenTo(widget().args.controller);
    schedulePositionsUpdate();
  }
  void didUpdateWidget(const PositionedList& oldWidget) override {
    // Positions are measured again even with the same controller, since the item count, centre or
    // anchor may have changed.
    if (oldWidget.args.controller != widget().args.controller) listenTo(widget().args.controller);
    schedulePositionsUpdate();
  }
  void dispose() override { listenTo(nullptr); }

  ui::WidgetRef build(ui::BuildContext&) override {
    const auto& args = widget().args;
    // The centre index is clamped to the items: with 10 items, 12 becomes 9. An empty list takes 0
    // separately, because clamping to an upper bound of -1 would be undefined.
    return RegistryWidget({
        .registry = &registry_,
        .child = UnboundedCustomScrollView({
            .controller = args.controller,
            .cacheExtent = args.cacheExtent,
            .itemCount = args.itemCount,
            .itemBuilder =
                [builder = args.itemBuilder](ui::BuildContext& context, int index) -> ui::WidgetRef {
              return RegisteredElementWidget(
                  {.key = ui::ValueKey<int>(index), .index = index, .child = builder(context, index)});
            },
            .centerIndex = args.itemCount == 0 ? 0 : std::clamp(args.centerIndex, 0, args.itemCount - 1),
            .anchor = args.anchor,
        }),
    });
  }

 private:
  void listenTo(ui::ScrollController* controller) {
    // listener_ belongs to the controller held so far, so it is removed before controller_
    // changes. That controller must still be alive here, on a swap as well as on dispose.
    if (controller_) controller_->removeListener(listener_);
    controller_ = controller;
    if (controller_) listener_ = controller_->addListener([this] { schedulePositionsUpdate(); });
  }

  // At most one update waits for the end of the next frame.
  void schedulePositionsUpdate() {
    if (updatePending_) return;
    auto* binding = ui::WidgetsBinding::instance();
    // Returns before the flag is set, so a later call can still schedule an update.
    if (!binding) return;
    updatePending_ = true;
    // The weak pointer lets the state go away before the frame ends. The flag is cleared before
    // measuring, so that a change made by a positions listener can schedule another update.
    binding->addPostFrameCallback([weak = weak_from_this()](ui::Duration) {
      auto self = std::static_pointer_cast<PositionedListState>(weak.lock());
      if (!self) return;
      self->updatePending_ = false;
      if (self->mounted()) self->updatePositions();
    });
    binding->scheduleFrame();
  }

  // Edges are rounded to whole units, then divided by the viewport's height: in a view 800 high,
  // an item at 200.3 and 200 tall gives 0.25 and 0.5. An item that starts above the view has a
  // negative leading edge.
  void updatePositions() {
    ItemPositionsNotifier* notifier = widget().args.itemPositionsNotifier;
    if (!notifier) return;
    std::vector<ItemPosition> positions;
    for (ui::Element* element : registry_) {
      auto* box = dynamic_cast<ui::RenderBox*>(element->findRenderObject());
      if (!box || !box->hasSize()) continue;
      auto* viewport = viewportAbove(*box);
      // Only items the viewport laid out in this frame lie where it shows them.
      int index = static_cast<const RegisteredElementWidget&>(element->widget()).index;
      if (!viewport || index < viewport->firstIndex() || index > viewport->lastIndex()) continue;
      const double height = viewport->size().height;
      // Written as a negation so that NaN is turned away along with zero, before the division.
      if (!(height > 0)) continue;
      const double top = box->localToGlobal({0, 0}, viewport).dy;
      if (!std::isfinite(top)) continue;
      positions.push_back({index, std::round(top) / height, std::round(top + box->size().height) / height});
    }
    // Sorting by index makes the result independent of the registry's order.
    std::sort(positions.begin(), positions.end(), [](auto& a, auto& b) { return a.index < b.index; });
    notifier->positions.setValue(std::move(positions));
  }

  static UnboundedRenderViewport* viewportAbove(const ui::RenderObject& item) {
    for (ui::RenderObject* parent = item.parent(); parent; parent = parent->parent()) {
      if (auto* viewport = dynamic_cast<UnboundedRenderViewport*>(parent)) return viewport;
    }
    return nullptr;
  }

  RegistryWidget::Registry registry_;
  ui::ScrollController* controller_ = nullptr;
  ui::ListenerId listener_{};
  bool updatePending_ = false;
};

}  // namespace

std::unique_ptr<ui::StateBase> PositionedList::createState() const { return std::make_unique<PositionedListState>(); }

}  // namespace folivra
