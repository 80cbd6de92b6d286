#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "native_menu_data.h"
#include "pdf/src/para/para.h"
#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/key.h"
#include "ui/widgets/text_editing_intents.h"
#include "workspace/arena/para/para_selection_gestures.h"

namespace folivra {

class AppLocalizations;
class ParaEditableTextState;

// The context menu of a paragraph being edited: Cut, Copy, Paste, a
// separator and Select all, labelled in the window's language. Cut and
// Copy need a selected range.
std::shared_ptr<NativeMenuData> buildParaContextMenu(const Para& para, const AppLocalizations& texts);

// Shows that menu at a window point through the host; a chosen item runs
// the paragraph's own action for it on the paragraph with the focus. No
// menu without the window's root screen.
ui::Future<void> showParaContextMenu(const Para& para, ui::Offset position);

// The text-field-like element over a content text block while it is
// edited, placed by the document view at the block's rectangle in the
// viewport. From the outside in: the paragraph's key and action tables, a
// text cursor over it, a secondary click that asks for the context menu,
// the selection gestures and the editable text.
class ParaEditingView : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    Para* para = nullptr;
    // Ends the editing of the block (the editor selects no element).
    std::function<void()> onDismiss;
  };
  explicit ParaEditingView(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class ParaEditingViewState : public ui::State<ParaEditingView>,
                             public ParaTextSelectionGestureDetectorBuilderDelegate {
 public:
  Para& para() const { return *widget().args.para; }
  ParaEditableTextState* editableText() const;
  bool hovering() const { return hovering_; }
  bool showSelectionHandles() const { return showSelectionHandles_; }
  // Whether the selection handles should show for a selection made so.
  bool shouldShowSelectionHandles(std::optional<ui::SelectionChangedCause> cause) const;
  void requestKeyboard();

  // ParaTextSelectionGestureDetectorBuilderDelegate
  const ui::GlobalKey& editableTextKey() const override { return editableKey_; }
  // Force press exists on no desktop platform.
  bool forcePressEnabled() const override { return false; }
  bool selectionEnabled() const override { return true; }

  void initState() override;
  void didChangeDependencies() override;
  void didUpdateWidget(const ParaEditingView& oldWidget) override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  void handleSelectionChanged(ui::TextSelection selection, std::optional<ui::SelectionChangedCause> cause);
  void handleSelectionHandleTapped();
  void handleSecondaryTapUp(ui::BuildContext& from, ui::Offset globalPosition);
  void allowFocus();
  void setHovering(bool hovering);

  bool hovering_ = false;
  bool showSelectionHandles_ = false;
  std::unique_ptr<TextFieldSelectionGestureDetectorBuilder> selectionGestureDetectorBuilder_;
  ui::GlobalKey editableKey_;
};

}  // namespace folivra
