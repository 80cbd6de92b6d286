#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/painting/geometry.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/shortcuts.h"
#include "ui/widgets/text_editing_intents.h"

namespace folivra {

class ParaRenderEditable;

// --- Text-editing commands the toolkit has no class for ---

// Moves or extends by a page; bound so that the key stops at the
// paragraph's table only when an action takes it, which none does: Page
// Up and Down go on to the document view's scroll.
class ExtendSelectionVerticallyToAdjacentPageIntent : public ui::DirectionalCaretMovementIntent {
 public:
  using DirectionalCaretMovementIntent::DirectionalCaretMovementIntent;
  std::string toString() const override { return "ExtendSelectionVerticallyToAdjacentPageIntent"; }
};

class ExtendSelectionToNextWordBoundaryOrCaretLocationIntent : public ui::DirectionalTextEditingIntent {
 public:
  using DirectionalTextEditingIntent::DirectionalTextEditingIntent;
  std::string toString() const override { return "ExtendSelectionToNextWordBoundaryOrCaretLocationIntent"; }
};

class ExpandSelectionToDocumentBoundaryIntent : public ui::DirectionalTextEditingIntent {
 public:
  using DirectionalTextEditingIntent::DirectionalTextEditingIntent;
  std::string toString() const override { return "ExpandSelectionToDocumentBoundaryIntent"; }
};

class ExpandSelectionToLineBreakIntent : public ui::DirectionalTextEditingIntent {
 public:
  using DirectionalTextEditingIntent::DirectionalTextEditingIntent;
  std::string toString() const override { return "ExpandSelectionToLineBreakIntent"; }
};

class ReplaceTextIntent : public ui::Intent {
 public:
  std::string toString() const override { return "ReplaceTextIntent"; }
};

class UpdateSelectionIntent : public ui::Intent {
 public:
  std::string toString() const override { return "UpdateSelectionIntent"; }
};

class ScrollToDocumentBoundaryIntent : public ui::Intent {
 public:
  explicit ScrollToDocumentBoundaryIntent(bool forward) : forward(forward) {}
  std::string toString() const override { return "ScrollToDocumentBoundaryIntent"; }
  bool forward;
};

// What the paragraph's actions work on: the editable text state of the
// paragraph that holds the primary focus.
class ParaTextEditingActionTarget {
 public:
  virtual ~ParaTextEditingActionTarget() = default;
  // The paragraph's box, found through the state's key; none before the
  // first frame.
  virtual ParaRenderEditable* renderEditable() const = 0;
  // Ends editing of the block.
  virtual void dismiss() = 0;
  // Opens the paragraph's context menu at a window point.
  virtual void showContextMenu(ui::Offset position) = 0;
};

// Base of the paragraph's actions: enabled exactly while the primary focus
// lies in a paragraph being edited.
class ParaTextEditingAction : public ui::Action {
 public:
  // The target of the primary focus, or none.
  static ParaTextEditingActionTarget* textEditingActionTarget();
  bool isEnabled(const ui::Intent&) const override { return textEditingActionTarget() != nullptr; }
};

// An action that hands any command and the target's box to its callback.
// The callbacks capture nothing: one table serves every paragraph.
class ParaAction : public ParaTextEditingAction {
 public:
  using Callback = void (*)(const ui::Intent&, ParaTextEditingActionTarget&, ParaRenderEditable&);
  explicit ParaAction(Callback callback) : callback_(callback) {}
  void invoke(const ui::Intent& intent, ui::BuildContext* context) override;

 private:
  Callback callback_;
};

// Accepts directional commands only (forward flag).
class DirectionalAction : public ParaTextEditingAction {
 public:
  using Callback = void (*)(const ui::DirectionalTextEditingIntent&, ParaRenderEditable&);
  explicit DirectionalAction(Callback callback) : callback_(callback) {}
  void invoke(const ui::Intent& intent, ui::BuildContext* context) override;

 private:
  Callback callback_;
};

// Accepts caret movements only (forward and collapse flags).
class MovementAction : public ParaTextEditingAction {
 public:
  using Callback = void (*)(const ui::DirectionalCaretMovementIntent&, ParaRenderEditable&);
  explicit MovementAction(Callback callback) : callback_(callback) {}
  void invoke(const ui::Intent& intent, ui::BuildContext* context) override;

 private:
  Callback callback_;
};

// The paragraph's key table: the common desktop keys with the Windows
// additions, used on every platform.
class ParaDefaultTextEditingShortcuts : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    ui::WidgetRef child;
  };
  explicit ParaDefaultTextEditingShortcuts(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;

  static const ui::ShortcutMap& shortcuts();

  Args args;
};

// The paragraph's action table, built once and shared.
class ParaTextEditingActions : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    ui::WidgetRef child;
  };
  explicit ParaTextEditingActions(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;

  static const ui::ActionMap& actions();

  Args args;
};

}  // namespace folivra
