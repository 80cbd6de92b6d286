#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/src/logger.h"
#include "base/src/text_editing_delta.h"
#include "pdf/src/para/para.h"
#include "ui/painting/color.h"
#include "ui/rendering/layer_link.h"
#include "ui/services/text_input.h"
#include "ui/widgets/caret_blink.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/key.h"
#include "ui/widgets/render_object_widget.h"
#include "ui/widgets/text_editing_intents.h"
#include "workspace/arena/para/para_render_editable.h"
#include "workspace/arena/para/para_selection_overlay.h"
#include "workspace/arena/para/para_text_editing_actions.h"

namespace folivra {

// The debug line of a batch of input-method deltas: their number and the
// first one, or "(none)".
std::string imeDeltasLogLine(const std::vector<ui::TextEditingDelta>& deltas);

// The render-object element of a paragraph being edited: makes its
// ParaRenderEditable once and sets every value again at each rebuild.
class Editable : public ui::LeafRenderObjectWidget {
 public:
  struct Args {
    ui::Key key;
    Para* para = nullptr;
    std::shared_ptr<ui::LayerLink> startHandleLayerLink;
    std::shared_ptr<ui::LayerLink> endHandleLayerLink;
    ui::Color cursorColor;
    std::shared_ptr<ui::ValueListenable<bool>> showCursor;
    bool hasFocus = false;
    ui::Color selectionColor;
    ui::TextSelection selection;
    ParaRenderEditable::SelectionChanged onSelectionChanged;
    ParaRenderEditable::CaretChanged onCaretChanged;
    ParaEditingCore::ValueChanged onValueChanged;
    std::optional<ui::Radius> cursorRadius;
    std::optional<ui::Offset> cursorOffset;
    double devicePixelRatio = 1;
    ui::TextRange promptRectRange;
    std::optional<ui::Color> promptRectColor;
  };
  explicit Editable(Args args) : LeafRenderObjectWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::RenderObject> createRenderObject(ui::BuildContext& context) const override;
  void updateRenderObject(ui::BuildContext& context, ui::RenderObject& renderObject) const override;

  Args args;
};

// The editable text of a content text block while it is edited: joins the
// paragraph, which owns the editing value, the input method and the
// paragraph's box. It never edits text itself: every change reaches
// Para::updateWithTextEditingDelta, from the input method with the source
// ime and from everything else with the source action.
class ParaEditableText : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    Para* para = nullptr;
    bool showSelectionHandles = false;
    ui::Color cursorColor{0xFF3069FE};
    ui::Color selectionColor{0x663069FE};
    std::optional<ui::Color> promptRectColor;
    std::optional<ui::Radius> cursorRadius;
    std::optional<ui::Offset> cursorOffset;
    // After every accepted selection change; no cause for the caret placed
    // when the focus arrives.
    std::function<void(ui::TextSelection, std::optional<ui::SelectionChangedCause>)> onSelectionChanged;
    // A tap on a selection handle.
    std::function<void()> onSelectionHandleTapped;
    // The editing view's end of editing (the document editor selects no
    // element) and its context menu, at a window point.
    std::function<void()> onDismiss;
    std::function<void(ui::Offset)> onShowContextMenu;
  };
  explicit ParaEditableText(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class ParaEditableTextState : public ui::State<ParaEditableText>,
                              public ui::TextInputClient,
                              public ParaTextEditingActionTarget,
                              public Logging {
 public:
  Para& para() const { return *widget().args.para; }
  bool hasFocus() const { return para().focusNode().hasFocus(); }
  // With focus, opens or shows the input method; without, asks for focus.
  void requestKeyboard();
  // The entry of the box's edits and of the handles' drags.
  void userUpdateTextEditingValue(const ui::TextEditingValue& value, std::optional<ui::SelectionChangedCause> cause);
  const ui::TextEditingValue& textEditingValue() const { return para().value(); }

  const ui::CaretBlink& caretBlink() const { return blink_; }
  bool hasInputConnection() const { return connection_ && connection_->attached(); }
  ui::TextRange promptRectRange() const { return promptRectRange_; }
  // The handles and toolbar of the last accepted selection change; none
  // before the first and after the focus left.
  ParaTextSelectionOverlay* selectionOverlay() const { return selectionOverlay_.get(); }
  void showToolbar();
  void hideToolbar();
  void toggleToolbar();

  // Accessibility and selection-toolbar operations: the box's working ones.
  bool canCopy() const;
  bool canPaste() const { return hasFocus(); }
  void semanticsCopy();
  void semanticsCut();
  void semanticsPaste();
  void selectAll();

  // ParaTextEditingActionTarget
  ParaRenderEditable* renderEditable() const override;
  void dismiss() override;
  void showContextMenu(ui::Offset position) override;

  // TextInputClient
  ui::TextEditingValue currentTextEditingValue() const override { return textEditingValue(); }
  void updateEditingValue(const ui::TextEditingValue& value) override;
  void updateEditingValueWithDeltas(const std::vector<ui::TextEditingDelta>& deltas) override;
  void performAction(ui::TextInputAction action) override;
  void connectionClosed() override;
  void showAutocorrectionPromptRect(int start, int end) override;

  static ui::TextInputConfiguration inputConfiguration();

  void initState() override;
  void didUpdateWidget(const ParaEditableText& oldWidget) override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  void setTextEditingValue(const ui::TextEditingValue& value, TextEditingDeltaSource source);
  void handleSelectionChanged(ui::TextSelection selection, std::optional<ui::SelectionChangedCause> cause);
  void handleCaretChanged(const ui::Rect&) {}
  void handleFocusChanged(bool focused);
  void onParaChanged();
  void onImeEditingStateChanged();
  // A fresh overlay for the selection just accepted.
  void replaceSelectionOverlay();
  void updateSelectionOverlay(const ui::TextEditingValue& value);
  void dropSelectionOverlay();
  void installParaListeners(Para& para);
  void removeParaListeners(Para& para);

  void openInputConnection();
  void closeInputConnectionIfNeeded();
  void openOrCloseInputConnectionIfNeeded();
  void reportGeometryAfterFrame();
  void reportGeometry();

  static double devicePixelRatio();
  void startOrStopCursorTimerIfNeeded();
  // Keeps the caret shown while the user types.
  void restartBlink();
  void finalizeEditing(ui::TextInputAction action, bool unfocus);

  ui::GlobalKey editableKey_;
  std::shared_ptr<ui::TextInputConnection> connection_;
  ui::CaretBlink blink_;
  ui::ListenerId paraListener_{};
  bool disposed_ = false;
  bool geometryReportPending_ = false;
  bool wasFocused_ = false;
  ui::TextRange promptRectRange_ = ui::TextRange::empty();
  std::shared_ptr<ui::LayerLink> startHandleLayerLink_ = std::make_shared<ui::LayerLink>();
  std::shared_ptr<ui::LayerLink> endHandleLayerLink_ = std::make_shared<ui::LayerLink>();
  std::shared_ptr<ui::LayerLink> toolbarLayerLink_ = std::make_shared<ui::LayerLink>();
  std::unique_ptr<ParaTextSelectionOverlay> selectionOverlay_;
};

}  // namespace folivra
