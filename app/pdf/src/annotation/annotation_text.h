#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "controls/advanced_text_editing_controller.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/para/text_storage.h"
#include "ui/painting/geometry.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/framework.h"

namespace ui {
class OverlayState;
}

namespace folivra {

// A free text: a box of text typed into in place. While it is edited the
// controller holds the text, its style and the box; the engine receives the
// result, in the forms other readers know and with the glyph positions as
// laid out here, when the annotation is unselected.
class AnnotationText : public Annotation {
 public:
  // The field's inner margins, in screen pixels.
  static constexpr ui::EdgeInsets kInsets{0, 4, 0, 4};
  // Where fields are measured off screen; the window's root overlay unless
  // replaced (tests, a window without a root screen yet).
  static std::function<ui::OverlayState*()>& measuringOverlay();

  AnnotationText(ElementTypePtr type, AnnotationBucket& bucket, nlohmann::json props);
  ~AnnotationText() override;

  // "DS" and "Q" from the stored free-text defaults.
  static nlohmann::json buildDefaultProps();

  AdvancedTextEditingController& controller() { return *controller_; }
  const std::shared_ptr<AdvancedTextEditingController>& sharedController() const { return controller_; }
  ui::FocusNode& focusNode() { return *focusNode_; }
  // What the text bar edits: the controller's face, size, colour and alignment.
  TextStorage& textStorage();

  // The field shown over the box; offscreen, the one measured.
  ui::WidgetRef buildTextField(bool offscreen = false);
  ui::TextStyle style() const;
  // Screen pixels at the current zoom.
  double fontSizeZoomed() const;
  // The box in view pixels, 8 wider to the right.
  ui::Rect textFieldContainerRect() const;
  // The field's size in screen pixels at the container's width.
  ui::Future<ui::Size> measureTextFieldSize();

  std::vector<std::string> draggableHandleNames() const override { return {"left", "right"}; }
  double itemPaddingForDragging() const override { return 12; }
  bool recordsAttributeUndo() const override { return false; }
  void onDragStart(DragSession& session) override;
  void onDragUpdate(DragSession& session) override;
  void onDragEnd(DragSession& session) override;

  ui::Future<void> onWillInsertByUser(ui::Offset start, ui::Offset current) override;
  ui::Future<void> onDragWhenInserting(ui::Offset, ui::Offset) override { return ui::Future<void>::fromValue(); }
  void onStartEdit() override;
  // As keys type it: `typed` replaces the field's selection, else goes at
  // its end, and the caret follows it.
  void typeIn(const std::string& typed);
  ui::Future<void> onEndEdit() override;
  // The field's text goes to the document only when the annotation is let
  // go: a close asks for it before judging whether anything changed.
  ui::Future<void> whenEditsSent() override { return submit(); }
  void onUnselected() override;
  bool handleUndo() override;
  bool handleRedo() override;

  // After the pointer insertion: the box one measured line high about its
  // vertical centre.
  ui::Future<void> initRectForNewAnnotation();
  // The text's glyph boxes as the field lays them out ("@paragraph").
  nlohmann::json paragraphMetrics();
  // Sends text and style when anything changed since the last submit.
  ui::Future<void> submit();
  // A text made whole at once (pasted): one line high about its place, as a
  // typed one is, and sent with its layout at once, so that the file draws
  // it in the fonts shown here, embedded, rather than in a stand-in.
  ui::Future<void> fitMadeText();

  std::string logText() const override;

 private:
  class Storage;

  void loadProps();
  void onControllerChanged();
  ui::Future<void> applyControllerChange();
  // As the field takes the focus: the box at the height of its text, shown
  // but not sent, so that opening and leaving the field changes nothing.
  ui::Future<void> fitBoxOnScreen();
  ui::Future<void> layout();
  // `box` moved up and left as far as it runs past the paper's bottom and
  // right edges, but not past its top and left ones: other readers cut a
  // free text off at the page's edge.
  ui::Rect keptOnPage(const ui::Rect& box) const;
  double zoom() const;
  void applyRectDelta(DragSession& session);
  ui::KeyEventResult onKeyEvent(const ui::KeyEvent& event);

  std::shared_ptr<AdvancedTextEditingController> controller_;
  std::unique_ptr<ui::FocusNode> focusNode_;
  std::unique_ptr<Storage> textStorage_;
  bool changed_ = false;
  // The box the document holds while a fitted one is only shown.
  std::optional<ui::Rect> storedRect_;
  // Kept by every async step that outlives a call.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace folivra
