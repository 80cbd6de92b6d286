/*
 * Wraps a paragraph's editable text in shortcuts, actions, hover tracking and gesture detection,
 * and supplies its native context menu. A secondary tap is dispatched as an intent from inside the
 * action table, while the menu itself opens from the editable's own callback. Selection changes
 * come back from the editable and decide whether the handles show, which is passed down again on
 * the next build. The gesture builder must exist before the first build, so it is made when the
 * state is initialised.
 */
#include "workspace/arena/para/para_editing_view.h"

#include <typeindex>

#include "actions/intents.h"
#include "l10n/app_localizations.h"
#include "ui/material/theme.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/listenable_builder.h"
#include "window.h"
#include "workspace/arena/para/para_editable_text.h"
#include "workspace/arena/para/para_text_editing_actions.h"

namespace folivra {

namespace {

NativeMenuItemData command(std::string_view label, IntentPtr intent, bool enabled = true) {
  return {.label = std::string(label), .intent = std::move(intent), .enabled = enabled};
}

// A menu item runs the paragraph's action for its intent, so it acts on
// the paragraph that has the focus when the item is chosen.
template <class I>
std::pair<const std::string, std::function<void(const IntentPtr&)>> paragraphAction() {
  // The entry is keyed by the intent's type name, but the action is looked up by C++ type when the
  // item is chosen. An intent with no action, or with one that is disabled by then, does nothing.
  return {std::string(I::kTypeName), [](const IntentPtr& intent) {
            const ui::ActionMap& actions = ParaTextEditingActions::actions();
            auto found = actions.find(std::type_index(typeid(I)));
            if (found != actions.end() && found->second->isEnabled(*intent)) found->second->invoke(*intent, nullptr);
          }};
}

}  // namespace

std::shared_ptr<NativeMenuData> buildParaContextMenu(const Para& para, const AppLocalizations& texts) {
  // Cut and copy need a range: a selection from 3 to 7 enables them, a caret at 5 does not. Paste
  // and select all stay enabled either way.
  const bool hasRange = !para.selection().isCollapsed();
  return std::make_shared<NativeMenuData>(
      "", std::vector<NativeMenuItemData>{
              command(texts.cut(), std::make_shared<CutIntent>(), hasRange),
              command(texts.copy(), std::make_shared<CopyIntent>(), hasRange),
              command(texts.paste(), std::make_shared<PasteIntent>()),
              NativeMenuItemData::separator,
              command(texts.selectAll(), std::make_shared<SelectAllIntent>()),
          });
}

ui::Future<void> showParaContextMenu(const Para& para, ui::Offset position) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window || !window->isContextReady()) co_return;
  // One entry for each intent that buildParaContextMenu puts in the menu; an item added there
  // needs its entry here to reach the paragraph's action.
  IntentActions actions{paragraphAction<CutIntent>(), paragraphAction<CopyIntent>(), paragraphAction<PasteIntent>(),
                        paragraphAction<SelectAllIntent>()};
  // The menu data is built before the wait, so the enabled flags reflect the selection at opening
  // time, while the actions check again when chosen.
  co_await window->popupNativeMenu(window->rootContext(), position, buildParaContextMenu(para, AppLocalizations::of(*window->rootContext())),
                                   std::move(actions));
}

std::unique_ptr<ui::StateBase> ParaEditingView::createState() const { return std::make_unique<ParaEditingViewState>(); }

// Null while no editable is mounted under the key, which is why the callers test the result before
// using it.
ParaEditableTextState* ParaEditingViewState::editableText() const {
  return editableKey_.currentState<ParaEditableTextState>();
}

void ParaEditingViewState::initState() {
  selectionGestureDetectorBuilder_ = std::make_unique<TextFieldSelectionGestureDetectorBuilder>(*this);
  allowFocus();
}

void ParaEditingViewState::didChangeDependencies() { allowFocus(); }

// The focus node belongs to the paragraph and not to this state, so the permission is given again
// whenever the widget is updated.
void ParaEditingViewState::didUpdateWidget(const ParaEditingView&) { allowFocus(); }

void ParaEditingViewState::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  setState();
}

void ParaEditingViewState::allowFocus() { para().focusNode().setCanRequestFocus(true); }

// The order of the tests matters. The gesture builder can veto first, and the keyboard hides the
// handles whatever the text. A long press shows them even in an empty paragraph, so it is tested
// before the text: in an empty paragraph a tap gives false and a long press true, while in "abc"
// both give true.
bool ParaEditingViewState::shouldShowSelectionHandles(std::optional<ui::SelectionChangedCause> cause) const {
  if (!selectionGestureDetectorBuilder_->shouldShowSelectionToolbar()) return false;
  if (cause == ui::SelectionChangedCause::keyboard) return false;
  if (cause == ui::SelectionChangedCause::longPress) return true;
  return !para().value().text.empty();
}

void ParaEditingViewState::handleSelectionChanged(ui::TextSelection,
                                                  std::optional<ui::SelectionChangedCause> cause) {
  const bool show = shouldShowSelectionHandles(cause);
  // Selection changes come often, for instance during a drag, so a rebuild is asked for only when
  // the answer flips.
  if (show == showSelectionHandles_) return;
  showSelectionHandles_ = show;
  setState();
}

void ParaEditingViewState::handleSelectionHandleTapped() {
  // The toolbar is toggled from the handle of a bare caret only; tapping a handle of a selected
  // range leaves it as it is.
  if (!para().selection().isCollapsed()) return;
  if (ParaEditableTextState* state = editableText()) state->toggleToolbar();
}

void ParaEditingViewState::requestKeyboard() {
  if (ParaEditableTextState* state = editableText()) state->requestKeyboard();
}

void ParaEditingViewState::handleSecondaryTapUp(ui::BuildContext& from, ui::Offset globalPosition) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window || !window->commands()) return;
  // The position stays in global coordinates and travels inside the intent. The given context is
  // where the search for an action starts, so it has to lie below the paragraph's action table.
  window->commands()->dispatch(std::make_shared<ShowContextMenuIntent>(globalPosition), &from);
}

ui::WidgetRef ParaEditingViewState::build(ui::BuildContext& context) {
  // The selection style's colours, else the theme's primary colour (at 40 %
  // for the selection); a transparent one counts as none.
  const ui::ThemeData& theme = ui::Theme::of(context);
  const ui::TextSelectionThemeData& style = theme.textSelectionTheme;
  const ui::Color cursorColor = style.cursorColor.alpha() ? style.cursorColor : theme.colorScheme.primary;
  const ui::Color selectionColor =
      style.selectionColor.alpha() ? style.selectionColor : theme.colorScheme.primary.withOpacity(0.4);
  // Listening to the paragraph rebuilds this inner part when it notifies, without a build of the
  // whole state. The colours are captured by value, so a theme change reaches them through a full
  // build.
  ui::WidgetRef paragraph = ui::ListenableBuilder({
      .listenables = {&para()},
      .builder = [this, cursorColor, selectionColor](ui::BuildContext& inner, const ui::WidgetRef&) -> ui::WidgetRef {
        // Dispatched from inside the paragraph's action table, which holds
        // the context menu's action.
        return ui::GestureDetector({
            .onSecondaryTapUp = [this, from = &inner](const ui::TapUpDetails& d) {
              handleSecondaryTapUp(*from, d.globalPosition);
            },
            .behavior = ui::HitTestBehavior::translucent,
            .child = selectionGestureDetectorBuilder_->buildGestureDetector(ui::RepaintBoundary({
                .child = ParaEditableText({
                    .key = editableKey_,
                    .para = &para(),
                    .showSelectionHandles = showSelectionHandles_,
                    .cursorColor = cursorColor,
                    .selectionColor = selectionColor,
                    .onSelectionChanged = [this](ui::TextSelection s, std::optional<ui::SelectionChangedCause> c) {
                      handleSelectionChanged(s, c);
                    },
                    .onSelectionHandleTapped = [this] { handleSelectionHandleTapped(); },
                    .onDismiss = [this] { if (widget().args.onDismiss) widget().args.onDismiss(); },
                    .onShowContextMenu = [this](ui::Offset position) {
                      ui::unawaited(showParaContextMenu(para(), position), "ParaEditingView.contextMenu");
                    },
                }),
            })),
        });
      },
  });
  // Shortcuts and actions both stand above the editable, so an intent raised from the paragraph's
  // own context finds the action table on its way up.
  return ParaDefaultTextEditingShortcuts({
      .child = ParaTextEditingActions({
          .child = ui::MouseRegion({
              .onEnter = [this](const ui::PointerEvent&) { setHovering(true); },
              .onExit = [this](const ui::PointerEvent&) { setHovering(false); },
              .cursor = ui::MouseCursor::text,
              .child = std::move(paragraph),
          }),
      }),
  });
}

}  // namespace folivra
