#pragma once

#include "ui/widgets/intents.h"

// The intents of text editing: what a text field's keys and menus ask of it.

namespace ui {

// Why a selection changed; editing reacts differently to a keyboard and a tap.
enum class SelectionChangedCause { tap, doubleTap, longPress, forcePress, keyboard, toolbar, drag, scribble };

// Like DoNothingAndStopPropagationIntent, for keys a text field lets through.
class DoNothingAndStopPropagationTextIntent : public Intent {
 public:
  std::string toString() const override { return "DoNothingAndStopPropagationTextIntent"; }
};

// An editing intent caused by the keyboard, a menu or a gesture.
class TextEditingIntent : public Intent {
 public:
  explicit TextEditingIntent(SelectionChangedCause cause) : cause(cause) {}
  SelectionChangedCause cause;
};

class SelectAllTextIntent : public TextEditingIntent {
 public:
  using TextEditingIntent::TextEditingIntent;
  std::string toString() const override { return "SelectAllTextIntent"; }
};

// Copies the selection; a cut also deletes it (collapsing the selection).
class CopySelectionTextIntent : public TextEditingIntent {
 public:
  CopySelectionTextIntent(SelectionChangedCause cause, bool collapseSelection)
      : TextEditingIntent(cause), collapseSelection(collapseSelection) {}
  static CopySelectionTextIntent copy(SelectionChangedCause cause = SelectionChangedCause::keyboard) {
    return {cause, false};
  }
  static CopySelectionTextIntent cut(SelectionChangedCause cause = SelectionChangedCause::keyboard) {
    return {cause, true};
  }
  std::string toString() const override { return "CopySelectionTextIntent"; }
  bool collapseSelection;
};

class PasteTextIntent : public TextEditingIntent {
 public:
  using TextEditingIntent::TextEditingIntent;
  std::string toString() const override { return "PasteTextIntent"; }
};

class UndoTextIntent : public TextEditingIntent {
 public:
  using TextEditingIntent::TextEditingIntent;
  std::string toString() const override { return "UndoTextIntent"; }
};

class RedoTextIntent : public TextEditingIntent {
 public:
  using TextEditingIntent::TextEditingIntent;
  std::string toString() const override { return "RedoTextIntent"; }
};

// Deletes from the caret (or the selection) up to a boundary, forwards or
// backwards.
class DirectionalTextEditingIntent : public Intent {
 public:
  explicit DirectionalTextEditingIntent(bool forward) : forward(forward) {}
  bool forward;
};

class DeleteCharacterIntent : public DirectionalTextEditingIntent {
 public:
  using DirectionalTextEditingIntent::DirectionalTextEditingIntent;
  std::string toString() const override { return "DeleteCharacterIntent"; }
};

class DeleteToNextWordBoundaryIntent : public DirectionalTextEditingIntent {
 public:
  using DirectionalTextEditingIntent::DirectionalTextEditingIntent;
  std::string toString() const override { return "DeleteToNextWordBoundaryIntent"; }
};

class DeleteToLineBreakIntent : public DirectionalTextEditingIntent {
 public:
  using DirectionalTextEditingIntent::DirectionalTextEditingIntent;
  std::string toString() const override { return "DeleteToLineBreakIntent"; }
};

// Moves the caret, or extends the selection when `collapseSelection` is false.
class DirectionalCaretMovementIntent : public DirectionalTextEditingIntent {
 public:
  DirectionalCaretMovementIntent(bool forward, bool collapseSelection)
      : DirectionalTextEditingIntent(forward), collapseSelection(collapseSelection) {}
  bool collapseSelection;
};

class ExtendSelectionByCharacterIntent : public DirectionalCaretMovementIntent {
 public:
  using DirectionalCaretMovementIntent::DirectionalCaretMovementIntent;
  std::string toString() const override { return "ExtendSelectionByCharacterIntent"; }
};

class ExtendSelectionToNextWordBoundaryIntent : public DirectionalCaretMovementIntent {
 public:
  using DirectionalCaretMovementIntent::DirectionalCaretMovementIntent;
  std::string toString() const override { return "ExtendSelectionToNextWordBoundaryIntent"; }
};

class ExtendSelectionToLineBreakIntent : public DirectionalCaretMovementIntent {
 public:
  using DirectionalCaretMovementIntent::DirectionalCaretMovementIntent;
  std::string toString() const override { return "ExtendSelectionToLineBreakIntent"; }
};

class ExtendSelectionVerticallyToAdjacentLineIntent : public DirectionalCaretMovementIntent {
 public:
  using DirectionalCaretMovementIntent::DirectionalCaretMovementIntent;
  std::string toString() const override { return "ExtendSelectionVerticallyToAdjacentLineIntent"; }
};

class ExtendSelectionToDocumentBoundaryIntent : public DirectionalCaretMovementIntent {
 public:
  using DirectionalCaretMovementIntent::DirectionalCaretMovementIntent;
  std::string toString() const override { return "ExtendSelectionToDocumentBoundaryIntent"; }
};

}  // namespace ui
