/*
 * Turns pointer presses on a narrow strip into drag callbacks. The Listener passes each accepted
 * press to the state's recognizer, whose onStart reports the start and returns a drag object that
 * forwards the later moves. The callbacks are looked up in the current widget at each event, so a
 * rebuild during a drag takes effect at once.
 */
#include "controls/draggable_vertical_divider.h"

#include "ui/gestures/multidrag.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"

namespace folivra {

namespace {

// A mouse drags the edge with its primary button only; touch and pen always.
bool startsDrag(const ui::PointerEvent& down) {
  // An exact comparison, not a bit test: the primary button held together with another one starts
  // no drag.
  return down.kind != ui::PointerDeviceKind::mouse || down.buttons == ui::kPrimaryButton;
}

class DraggableVerticalDividerState : public ui::State<DraggableVerticalDivider> {
 public:
  void initState() override {
    recognizer_.onStart = [this](ui::Offset globalPosition) -> std::unique_ptr<ui::Drag> {
      if (widget().args.onDragStart) widget().args.onDragStart(globalPosition);
      auto drag = std::make_unique<ui::CallbackDrag>();
      drag->onUpdate = [this](const ui::DragUpdateDetails& details) {
        // mounted() is tested first because a drag can still deliver moves after the strip has
        // left the tree, when there is no widget to ask.
        if (mounted() && widget().args.onDragUpdate) widget().args.onDragUpdate(details.globalPosition);
      };
      return drag;
    };
  }
  void dispose() override { recognizer_.dispose(); }

  ui::WidgetRef build(ui::BuildContext& context) override {
    const auto& a = widget().args;
    // A strip without width has no Listener either, so no drag can begin on it.
    if (a.width <= 0) return ui::SizedBox::shrink();
    ui::WidgetRef fill = ui::Expanded({.child = ui::ColoredBox({.color = a.color})});
    ui::WidgetRef line = ui::SizedBox({.width = 1, .child = ui::ColoredBox({.color = ui::Theme::of(context).dividerColor})});
    // The line takes one pixel and the fill the rest: a width of 6 gives 5 of fill and 1 of line.
    ui::Widgets parts = a.affinity == DraggableVerticalDividerAffinity::right ? ui::Widgets{fill, line}
                                                                              : ui::Widgets{line, fill};
    return ui::MouseRegion({
        .cursor = ui::MouseCursor::resizeLeftRight,
        .child = ui::Listener({
            .onPointerDown = [this](const ui::PointerEvent& down) {
              if (startsDrag(down)) recognizer_.addPointer(down);
            },
            .behavior = ui::HitTestBehavior::opaque,
            .child = ui::SizedBox({
                .width = a.width,
                .child = ui::Row({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(parts)}),
            }),
        }),
    });
  }

 private:
  ui::ImmediateMultiDragGestureRecognizer recognizer_;
};

}  // namespace

std::unique_ptr<ui::StateBase> DraggableVerticalDivider::createState() const {
  return std::make_unique<DraggableVerticalDividerState>();
}

}  // namespace folivra
