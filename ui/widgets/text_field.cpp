/*
 * Assembles a text field from smaller widgets: a decorated box around padding, around the editing
 * shortcuts, around the EditableText that does the work. An enabled field is wrapped in a gesture
 * layer, a disabled one in ExcludeFocus. The state uses the widget's controller or one of its own,
 * and ensureController() runs at init and after each widget update so that build() and
 * controller() find one. editableKey_ ties the gesture layer and editableText() to the same
 * EditableText.
 */
#include "ui/widgets/text_field.h"

#include "ui/widgets/box_widgets.h"
#include "ui/widgets/default_text_editing_shortcuts.h"
#include "ui/widgets/editable_text_gestures.h"
#include "ui/widgets/focus_scope.h"

namespace ui {

namespace {
constexpr Color kHintColor{0xFF9E9E9E};
constexpr Color kDisabledTextColor{0x61000000};
}  // namespace

std::unique_ptr<StateBase> TextField::createState() const { return std::make_unique<TextFieldState>(); }

void TextFieldState::initState() { ensureController(); }

void TextFieldState::didUpdateWidget(const TextField&) { ensureController(); }

void TextFieldState::ensureController() {
  // Made only when first needed and then kept, even while the widget supplies a controller. If
  // that one is later withdrawn, the field returns to its own controller and the text it held;
  // nothing is copied between the two.
  if (!widget().args.controller && !ownController_)
    ownController_ = std::make_shared<TextEditingController>();
}

TextEditingController& TextFieldState::controller() const {
  // Without a widget controller this dereferences ownController_, so it must not be called before
  // initState().
  return widget().args.controller ? *widget().args.controller : *ownController_;
}

EditableTextState* TextFieldState::editableText() const {
  return editableKey_.currentState<EditableTextState>();
}

WidgetRef TextFieldState::build(BuildContext&) {
  const TextField::Args& a = widget().args;
  // A copy of the pointer, so moving it into EditableText below leaves the state's and the
  // widget's own references in place.
  std::shared_ptr<TextEditingController> shared = a.controller ? a.controller : ownController_;
  // An explicit contentPadding wins over `dense`, which only picks between the two defaults.
  EdgeInsets padding = a.contentPadding.value_or(a.dense ? EdgeInsets::symmetric(6, 4) : EdgeInsets::all(12));
  TextStyle style = a.style;
  // Replaces even a colour set in the given style; the hint keeps its own.
  if (!a.enabled) style.color = kDisabledTextColor;
  TextStyle hint = TextStyle{.color = kHintColor}.merge(a.hintStyle);

  BoxDecoration decoration{.color = a.fillColor};
  if (a.border) decoration.border = Border::all({.color = a.borderColor, .width = 1});
  WidgetRef field = DecoratedBox({
      .decoration = decoration,
      .child = Padding({
          .padding = padding,
          .child = DefaultTextEditingShortcuts({.child = EditableText({
                                                    .key = editableKey_,
                                                    .controller = std::move(shared),
                                                    .focusNode = a.focusNode,
                                                    .autofocus = a.autofocus,
                                                    .style = style,
                                                    .hintText = a.hintText,
                                                    .hintStyle = hint,
                                                    .textAlign = a.textAlign,
                                                    .maxLines = a.maxLines,
                                                    .minLines = a.minLines,
                                                    .obscureText = a.obscureText,
                                                    .readOnly = !a.enabled,
                                                    .autocorrect = a.autocorrect,
                                                    .selectAllOnFocus = a.selectAllOnFocus,
                                                    .textInputAction = a.textInputAction,
                                                    .cursorColor = a.cursorColor,
                                                    .selectionColor = a.selectionColor,
                                                    .onChanged = a.onChanged,
                                                    .onSubmitted = a.onSubmitted,
                                                })}),
      }),
  });
  // Returns without the gesture layer, so onTap is not wired up for a disabled field.
  if (!a.enabled) return ExcludeFocus({.child = field});
  return EditableTextGestures({.editableKey = editableKey_, .onTap = a.onTap, .child = field});
}

}  // namespace ui
