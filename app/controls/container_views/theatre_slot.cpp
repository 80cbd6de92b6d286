/*
 * Ties a point in the window back to the theatre row drawn there. Each row's state enters itself
 * in its theatre's register and builds a marker render box around the row, holding a raw pointer
 * to that state. A lookup hit-tests the window, walks the path and reads the state off the first
 * marker whose theatre matches. Rectangles come from the same render objects, once they have a
 * size.
 */
#include "controls/container_views/theatre_slot.h"

#include "ui/rendering/render_box.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/render_object_widget.h"

namespace folivra {

namespace {

// Passes every hit on to the row and adds itself to the hit path.
class SlotMarkerBox : public ui::RenderProxyBoxWithHitTestBehavior {
 public:
  explicit SlotMarkerBox(TheatreSlotState* slot)
      : RenderProxyBoxWithHitTestBehavior(ui::HitTestBehavior::translucent), slot(slot) {}
  const char* debugName() const override { return "TheatreSlotMarker"; }
  TheatreSlotState* slot;
};

class SlotMarker : public ui::SingleChildRenderObjectWidget {
 public:
  SlotMarker(TheatreSlotState* slot, ui::WidgetRef child)
      : SingleChildRenderObjectWidget({}, std::move(child)), slot(slot) {}
  std::unique_ptr<ui::RenderObject> createRenderObject(ui::BuildContext&) const override {
    return std::make_unique<SlotMarkerBox>(slot);
  }
  void updateRenderObject(ui::BuildContext&, ui::RenderObject& renderObject) const override {
    // The render box outlives single widgets, so each update hands it the slot of the newest one.
    static_cast<SlotMarkerBox&>(renderObject).slot = slot;
  }
  TheatreSlotState* slot;
};

}  // namespace

// The base is initialised before the member, so the key is read before args is moved from.
TheatreSlot::TheatreSlot(Args args)
    : StatefulWidget(ui::ValueKey<TheatreItemKey>(args.itemKey)), args(std::move(args)) {}

std::unique_ptr<ui::StateBase> TheatreSlot::createState() const { return std::make_unique<TheatreSlotState>(); }

void TheatreSlotState::initState() {
  theatre_ = widget().args.theatre;
  // Read once: the widget is keyed by this value, so an update never brings another key.
  key_ = widget().args.itemKey;
  if (theatre_) theatre_->registerSlot(*this);
}

void TheatreSlotState::didUpdateWidget(const TheatreSlot&) {
  if (widget().args.theatre == theatre_) return;
  // Leaves the old register while theatre_ still names it, then joins the new one.
  if (theatre_) theatre_->unregisterSlot(*this);
  theatre_ = widget().args.theatre;
  if (theatre_) theatre_->registerSlot(*this);
}

void TheatreSlotState::dispose() {
  if (theatre_) theatre_->unregisterSlot(*this);
  theatre_ = nullptr;
}

ui::WidgetRef TheatreSlotState::build(ui::BuildContext&) { return SlotMarker(this, widget().args.child); }

std::optional<ui::Rect> TheatreSlotState::globalRect() const {
  return mounted() ? globalRectOf(context().findRenderObject()) : std::nullopt;
}

std::optional<ui::Rect> globalRectOf(const ui::RenderObject* renderObject) {
  auto* box = dynamic_cast<const ui::RenderBox*>(renderObject);
  // A null or non-box render object fails the cast and also yields none.
  if (!box || !box->hasSize()) return std::nullopt;
  ui::Offset topLeft = box->localToGlobal({0, 0});
  // Only the corner is converted; a 200 by 30 box at (10, 40) ends at (210, 70).
  return ui::Rect::fromLTWH(topLeft.dx, topLeft.dy, box->size().width, box->size().height);
}

TheatreSlotState* findTheatreSlotAt(const TheatreSlotRegistry& theatre, ui::Offset globalPosition) {
  ui::WidgetsBinding* binding = ui::WidgetsBinding::instance();
  if (!binding) return nullptr;
  ui::HitTestResult result = binding->renderView().hitTestAt(globalPosition);
  for (const ui::HitTestEntry& entry : result.path()) {
    auto* marker = dynamic_cast<SlotMarkerBox*>(entry.target);
    // Comparing the theatre skips markers of other theatres on the same path, such as nested ones.
    if (marker && marker->slot && marker->slot->theatre() == &theatre) return marker->slot;
  }
  return nullptr;
}

}  // namespace folivra
