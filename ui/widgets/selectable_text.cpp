/*
 * Shows text through a read-only EditableText, so selection and copying come from the editing
 * widgets. The state keeps one text controller and one global key across rebuilds, and the gesture
 * wrapper gets the same key as the editable it surrounds. build passes on the controller and not
 * the string, so didUpdateWidget has to push a changed string into it.
 */
#include "ui/widgets/selectable_text.h"

#include "ui/widgets/default_text_editing_shortcuts.h"
#include "ui/widgets/editable_text_gestures.h"
#include "ui/widgets/text.h"

namespace ui {

SelectableText::SelectableText(std::string data) : SelectableText(std::move(data), Args{}) {}

std::unique_ptr<StateBase> SelectableText::createState() const {
  return std::make_unique<SelectableTextState>();
}

void SelectableTextState::initState() {
  controller_ = std::make_shared<TextEditingController>(widget().data);
}

void SelectableTextState::didUpdateWidget(const SelectableText& oldWidget) {
  // Equal text is not set again, so a rebuild that changes only the style leaves the controller
  // undisturbed.
  if (widget().data != oldWidget.data) controller_->setText(widget().data);
}

WidgetRef SelectableTextState::build(BuildContext& context) {
  const SelectableText::Args& a = widget().args;
  // A read-only editable text: it keeps the selection, the selection keys
  // and copying, while every edit and the input method stay away.
  WidgetRef editable =
      DefaultTextEditingShortcuts({.child = EditableText({
                                       .key = editableKey_,
                                       .controller = controller_,
                                       .focusNode = a.focusNode,
                                       .style = DefaultTextStyle::of(context).args.style.merge(a.style),
                                       .textAlign = a.textAlign,
                                       .maxLines = a.maxLines,
                                       .fillsWidth = false,
                                       .readOnly = true,
                                       .selectionColor = a.selectionColor,
                                   })});
  return EditableTextGestures({.editableKey = editableKey_, .child = std::move(editable)});
}

}  // namespace ui
