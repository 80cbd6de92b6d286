#include "workspace/arena/draggable.h"

#include "pdf/src/drag_session.h"
#include "pdf/src/draggable_area.h"
#include "pdf/src/editor.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"

namespace folivra {

namespace {

// The editor's cursor while the pointer is over no area.
constexpr const char* kPlainCursor = "Pointer";

ui::WidgetRef handleShape(ui::BuildContext& context, const DraggableArea& area, bool hidden) {
  if (hidden) return ui::SizedBox::expand();
  const ui::BoxShape shape =
      area.style() == DraggableAreaStyle::circleHandle ? ui::BoxShape::circle : ui::BoxShape::rectangle;
  // A 1 px white rim keeps the handle visible on any page colour.
  return ui::Container({
      .padding = ui::EdgeInsets::all(1),
      .decoration = ui::BoxDecoration{.color = ui::Colors::white, .shape = shape},
      .child = ui::DecoratedBox({
          .decoration = ui::BoxDecoration{.color = ui::Theme::of(context).toggleableActiveColor(), .shape = shape},
          .child = ui::SizedBox::expand(),
      }),
  });
}

}  // namespace

ui::WidgetRef DraggableAreaWidget::build(ui::BuildContext& context) const {
  std::shared_ptr<DraggableArea> area = args.area;
  Editor* editor = args.editor;
  SessionMaker makeSession = args.sessionMaker;
  auto toSession = [editor](const ui::PointerEvent& event) {
    if (const std::shared_ptr<DragSession>& session = editor->currentDragSession()) {
      // The session may close itself (and leave the editor) while it handles the event.
      std::shared_ptr<DragSession> keep = session;
      keep->handlePointerEvent(event);
    }
  };
  auto showCursor = [editor, area](const ui::PointerEvent&) { editor->setCursor(area->cursor()); };
  return ui::MouseRegion({
      .onEnter = showCursor,
      // The area the pointer moved onto may have shown its cursor already:
      // its hover comes before this exit.
      .onExit =
          [editor, area](const ui::PointerEvent&) {
            if (editor->cursor() == area->cursor()) editor->setCursor(kPlainCursor);
          },
      .onHover = showCursor,
      // The area's cursor name goes to the engine, which hands the host the
      // resize or move arrows to show.
      .cursor = ui::MouseCursor::uncontrolled,
      .child = ui::Listener({
          .onPointerDown =
              [makeSession, area, toSession](const ui::PointerEvent& event) {
                if (makeSession) makeSession(area);
                toSession(event);
              },
          .onPointerMove = toSession,
          .onPointerUp = toSession,
          .onPointerCancel = toSession,
          .onPointerSignal = [editor](const ui::PointerEvent& event) { editor->handlePointerEvent(event); },
          .behavior = ui::HitTestBehavior::opaque,
          .child = area->isHandle() ? handleShape(context, *area, args.hidden) : ui::SizedBox::expand(),
      }),
  });
}

}  // namespace folivra
