#pragma once

#include <functional>
#include <memory>

#include "ui/foundation/timer.h"
#include "ui/rendering/layer_link.h"
#include "ui/services/text_editing.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/overlay.h"

namespace folivra {

class ParaEditableTextState;
class ParaRenderEditable;

enum class TextSelectionHandlePosition { start, end };

// One selection handle: an invisible 48 x 48 touch target centred on its
// end of the selection, following the layer link that the render object
// places there. Dragging it moves its end; a drag that would make the
// ends meet or cross is dropped, so the selection stays as it was.
class TextSelectionHandleOverlay : public ui::StatefulWidget {
 public:
  static constexpr double kTouchTarget = 48;

  struct Args {
    ui::Key key;
    ui::TextSelection selection;
    TextSelectionHandlePosition position = TextSelectionHandlePosition::start;
    std::shared_ptr<ui::LayerLink> startHandleLayerLink;
    std::shared_ptr<ui::LayerLink> endHandleLayerLink;
    // Read at each drag: the box may be replaced while the handle shows.
    std::function<ParaRenderEditable*()> renderObject;
    bool visible = true;
    std::function<void(ui::TextSelection)> onSelectionHandleChanged;
    std::function<void()> onSelectionHandleTapped;
  };
  explicit TextSelectionHandleOverlay(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

// The selection handles and the selection toolbar of a paragraph being
// edited, shown in the root overlay above everything else. The editable
// text state makes one at every accepted selection change and hides and
// disposes it when the next one comes, or when it loses the focus.
class ParaTextSelectionOverlay {
 public:
  static constexpr ui::Duration kFadeDuration = std::chrono::milliseconds(150);

  struct Args {
    // The editable text's context, whose root overlay takes the entries.
    ui::BuildContext* context = nullptr;
    ParaEditableTextState* delegate = nullptr;
    std::shared_ptr<ui::LayerLink> toolbarLayerLink;
    std::shared_ptr<ui::LayerLink> startHandleLayerLink;
    std::shared_ptr<ui::LayerLink> endHandleLayerLink;
    std::function<void()> onSelectionHandleTapped;
    ui::TextEditingValue value;
  };
  explicit ParaTextSelectionOverlay(Args args);
  ~ParaTextSelectionOverlay();
  ParaTextSelectionOverlay(const ParaTextSelectionOverlay&) = delete;
  ParaTextSelectionOverlay& operator=(const ParaTextSelectionOverlay&) = delete;

  const ui::TextEditingValue& value() const { return value_; }
  bool handlesVisible() const { return handlesVisible_; }
  bool handlesShown() const { return handles_[0] != nullptr; }
  bool toolbarIsVisible() const { return toolbar_ != nullptr; }

  void showHandles();
  void hide();
  void showToolbar();
  void hideToolbar();
  // Asked while a frame builds, the rebuild comes right after that frame.
  void update(const ui::TextEditingValue& value);
  void setHandlesVisible(bool visible);
  void dispose() { hide(); }

 private:
  ui::OverlayState* rootOverlay() const;
  ParaRenderEditable* renderObject() const;
  void markNeedsBuild();
  void rebuildEntries();
  ui::WidgetRef buildHandle(TextSelectionHandlePosition position);
  ui::WidgetRef buildToolbar();
  void handleSelectionHandleChanged(ui::TextSelection selection);

  Args args_;
  ui::TextEditingValue value_;
  bool handlesVisible_ = false;
  std::shared_ptr<ui::OverlayEntry> handles_[2];
  std::shared_ptr<ui::OverlayEntry> toolbar_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
