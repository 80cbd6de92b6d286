#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "ui/foundation/timer.h"
#include "ui/gestures/drag_details.h"
#include "ui/gestures/long_press.h"
#include "ui/gestures/tap.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/key.h"

namespace folivra {

class ParaEditableTextState;
class ParaRenderEditable;
class ParaEditingViewState;

// The pointer gestures over a paragraph being edited, reported with their
// details: taps of any pointer (transparent, so a competing recogniser
// never swallows a tap in the text), double taps within 300 ms and 100
// pixels, touch long presses, and mouse drags that start at the press.
// Drag updates reach the callback at most every 50 ms; a drag that ends
// between two ticks still reports its last position.
class TextSelectionGestureDetector : public ui::StatefulWidget {
 public:
  static constexpr ui::Duration kDragThrottle = std::chrono::milliseconds(50);

  struct Args {
    ui::Key key;
    std::function<void(const ui::TapDownDetails&)> onTapDown;
    std::function<void(const ui::TapUpDetails&)> onSingleTapUp;
    std::function<void()> onSingleTapCancel;
    std::function<void(const ui::LongPressStartDetails&)> onSingleLongTapStart;
    std::function<void(const ui::LongPressMoveUpdateDetails&)> onSingleLongTapMoveUpdate;
    std::function<void(const ui::LongPressEndDetails&)> onSingleLongTapEnd;
    std::function<void(const ui::TapDownDetails&)> onDoubleTapDown;
    std::function<void(const ui::DragStartDetails&)> onDragSelectionStart;
    std::function<void(const ui::DragStartDetails&, const ui::DragUpdateDetails&)> onDragSelectionUpdate;
    ui::WidgetRef child;
  };
  explicit TextSelectionGestureDetector(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class TextSelectionGestureDetectorState : public ui::State<TextSelectionGestureDetector> {
 public:
  ui::WidgetRef build(ui::BuildContext& context) override;
  void dispose() override;

 private:
  void handleTapDown(const ui::TapDownDetails& details);
  void handleTapUp(const ui::TapUpDetails& details);
  void handleTapCancel();
  void handleLongPressStart(const ui::LongPressStartDetails& details);
  void handleLongPressMoveUpdate(const ui::LongPressMoveUpdateDetails& details);
  void handleLongPressEnd(const ui::LongPressEndDetails& details);
  void handleDragStart(const ui::DragStartDetails& details);
  void handleDragUpdate(const ui::DragUpdateDetails& details);
  void handleDragEnd();
  void reportDragUpdate();

  ui::Timer doubleTapTimer_;
  std::optional<ui::Offset> lastTapOffset_;
  bool isDoubleTap_ = false;
  std::optional<ui::DragStartDetails> lastDragStartDetails_;
  std::optional<ui::DragUpdateDetails> lastDragUpdateDetails_;
  ui::Timer dragUpdateThrottleTimer_;
};

// What the gesture builder needs of the view it serves.
class ParaTextSelectionGestureDetectorBuilderDelegate {
 public:
  virtual ~ParaTextSelectionGestureDetectorBuilderDelegate() = default;
  // The key of the view's ParaEditableText state.
  virtual const ui::GlobalKey& editableTextKey() const = 0;
  virtual bool forcePressEnabled() const = 0;
  virtual bool selectionEnabled() const = 0;
};

// Decides what each gesture over the paragraph selects, through the
// selection operations of its render object, and when the selection
// toolbar shows; the desktop decisions.
class ParaTextSelectionGestureDetectorBuilder {
 public:
  explicit ParaTextSelectionGestureDetectorBuilder(ParaTextSelectionGestureDetectorBuilderDelegate& delegate)
      : delegate_(delegate) {}
  virtual ~ParaTextSelectionGestureDetectorBuilder() = default;

  // Whether the last tap down came from touch, a stylus or an unknown
  // pointer: only those bring the toolbar and the handles.
  bool shouldShowSelectionToolbar() const { return shouldShowSelectionToolbar_; }
  ui::WidgetRef buildGestureDetector(ui::WidgetRef child, ui::Key key = {});

 protected:
  ParaEditableTextState* editableText() const;
  ParaRenderEditable* renderEditable() const;

  virtual void onTapDown(const ui::TapDownDetails& details);
  virtual void onSingleTapUp(const ui::TapUpDetails& details);
  virtual void onSingleTapCancel() {}
  virtual void onSingleLongTapStart(const ui::LongPressStartDetails& details);
  virtual void onSingleLongTapMoveUpdate(const ui::LongPressMoveUpdateDetails& details);
  virtual void onSingleLongTapEnd(const ui::LongPressEndDetails& details);
  virtual void onDoubleTapDown(const ui::TapDownDetails& details);
  virtual void onDragSelectionStart(const ui::DragStartDetails& details);
  virtual void onDragSelectionUpdate(const ui::DragStartDetails& start, const ui::DragUpdateDetails& update);

  ParaTextSelectionGestureDetectorBuilderDelegate& delegate_;
  bool shouldShowSelectionToolbar_ = true;
  // Where the long press began: the words in range run from there.
  ui::Offset longPressOrigin_;
};

// The editing view's builder: a single tap also asks for the keyboard.
class TextFieldSelectionGestureDetectorBuilder : public ParaTextSelectionGestureDetectorBuilder {
 public:
  explicit TextFieldSelectionGestureDetectorBuilder(ParaEditingViewState& state);

 protected:
  void onSingleTapUp(const ui::TapUpDetails& details) override;

 private:
  ParaEditingViewState& state_;
};

}  // namespace folivra
