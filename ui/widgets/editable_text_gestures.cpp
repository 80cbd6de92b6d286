#include "ui/widgets/editable_text_gestures.h"

#include "ui/rendering/editable.h"
#include "ui/services/hardware_keyboard.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/text_selection_gestures.h"

namespace ui {
namespace {

using EditableAction = std::function<void(EditableTextState&, Offset local)>;

// Runs `action` on the keyed editable text with the window point `global`
// in its box's coordinates.
void withEditable(const GlobalKey& key, Offset global, const EditableAction& action) {
  EditableTextState* editable = key.currentState<EditableTextState>();
  RenderEditable* box = editable ? editable->renderEditable() : nullptr;
  if (box) action(*editable, box->globalToLocal(global));
}

void placeCaret(EditableTextState& editable, Offset local) {
  editable.requestKeyboard();
  editable.selectPositionAt(local);
}

// A click with Shift held extends the selection from its base, as desktop
// fields do; a plain click places the caret. A click that brings the focus
// to a field that selects all on focus keeps that selection, so that what
// is typed next replaces the text; the next click places the caret.
void clickAt(EditableTextState& editable, Offset local) {
  const bool focusing = !editable.hasFocus();
  editable.requestKeyboard();
  if (focusing && editable.hasFocus() && editable.widget().args.selectAllOnFocus) return;
  editable.selectPositionAt(local, /*extend=*/HardwareKeyboard::instance().isShiftPressed());
}

}  // namespace

WidgetRef EditableTextGestures::build(BuildContext&) const {
  GlobalKey key = args.editableKey;
  return TextSelectionGestureDetector({
      .onSingleTapUp =
          [key, onTap = args.onTap](Offset global) {
            withEditable(key, global, clickAt);
            if (onTap) onTap();
          },
      .onDoubleTapDown =
          [key](Offset global) {
            withEditable(key, global, [](EditableTextState& e, Offset local) { e.selectWordAt(local); });
          },
      .onDragSelectionStart = [key](Offset global) { withEditable(key, global, placeCaret); },
      // The anchor is the caret the drag's start placed, kept as an offset:
      // a point would name other text once the field scrolls.
      .onDragSelectionUpdate =
          [key](Offset, Offset current) {
            withEditable(key, current, [](EditableTextState& e, Offset local) {
              e.selectPositionAt(local, /*extend=*/true);
            });
          },
      .child = args.child,
  });
}

}  // namespace ui
