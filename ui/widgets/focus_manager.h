#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/foundation/change_notifier.h"
#include "ui/painting/geometry.h"
#include "ui/services/key_event.h"

namespace ui {

class BuildContext;
class FocusManager;
class FocusNode;
class FocusScopeNode;

// Where the focus goes when a node gives it up: to the enclosing scope itself,
// or to the node that had the focus in that scope before.
enum class UnfocusDisposition { scope, previouslyFocusedChild };

enum class TraversalDirection { up, right, down, left };

using FocusOnKeyEventCallback = std::function<KeyEventResult(FocusNode& node, const KeyEvent& event)>;

// A place in the focus tree. Focus widgets attach nodes under the nearest
// enclosing node; key events go to the primary focus and then up through its
// ancestors' key handlers. A node notifies its listeners when it gains or
// loses the focus (hasFocus) or becomes or stops being the primary focus.
// A node detaches itself when destroyed.
class FocusNode : public ChangeNotifier {
 public:
  struct Args {
    std::string debugLabel;
    FocusOnKeyEventCallback onKeyEvent;
    bool skipTraversal = false;
    bool canRequestFocus = true;
    bool descendantsAreFocusable = true;
    bool descendantsAreTraversable = true;
  };
  FocusNode() : FocusNode(Args{}) {}
  explicit FocusNode(Args args);
  ~FocusNode() override;

  const std::string& debugLabel() const { return debugLabel_; }
  void setDebugLabel(std::string label) { debugLabel_ = std::move(label); }
  FocusOnKeyEventCallback onKeyEvent;

  // False when the node itself may not take the focus or an ancestor excludes
  // its descendants.
  bool canRequestFocus() const;
  void setCanRequestFocus(bool value);
  // Traversal (next, previous, directional) passes over the node.
  bool skipTraversal() const { return skipTraversal_; }
  void setSkipTraversal(bool value) { skipTraversal_ = value; }
  // False excludes the whole subtree below this node from the focus.
  bool descendantsAreFocusable() const { return descendantsAreFocusable_; }
  void setDescendantsAreFocusable(bool value);
  // False keeps the whole subtree below this node out of traversal; its
  // nodes may still take the focus when they ask for it.
  bool descendantsAreTraversable() const { return descendantsAreTraversable_; }
  void setDescendantsAreTraversable(bool value) { descendantsAreTraversable_ = value; }

  // This node or one below it is the primary focus.
  bool hasFocus() const;
  bool hasPrimaryFocus() const;

  FocusNode* parent() const { return parent_; }
  const std::vector<FocusNode*>& children() const { return children_; }
  // The nearest scope above this node.
  FocusScopeNode* enclosingScope() const;
  // This node when it is a scope, else the enclosing scope.
  virtual FocusScopeNode* nearestScope();
  FocusManager* manager() const;
  virtual bool isScope() const { return false; }

  // The element of the Focus widget that owns the node, for action lookup
  // and the node's place on the screen.
  BuildContext* context() const { return context_; }
  void setContext(BuildContext* context) { context_ = context; }
  // The node's box in window coordinates (empty without a laid-out context).
  Rect rect() const;

  // A node not in a focus tree yet takes the focus when it is attached (a
  // screen may ask for a node whose widget its next build makes).
  void requestFocus();
  void unfocus(UnfocusDisposition disposition = UnfocusDisposition::scope);
  // Moves the focus through the nearest scope in reading order (rows from
  // the top, then in the text direction), wrapping around; false when there
  // is nowhere to go. Traversal scrolls the newly focused node into view.
  bool nextFocus();
  bool previousFocus();
  bool focusInDirection(TraversalDirection direction);

  // Framework steps: the Focus widget places its node under its parent.
  void attach(FocusNode& parent);
  void detach();
  bool isAncestorOf(const FocusNode& node) const;

 protected:
  friend class FocusManager;
  friend class FocusScopeNode;
  virtual void doRequestFocus(bool findFirstFocus);
  // Records this node as the focused child of each enclosing scope.
  void markAsFocusedChildOfScopes();
  std::vector<FocusNode*> traversalDescendants() const;

 private:
  bool moveInOrder(int step);
  // Focuses `target` for a traversal and scrolls it into view.
  static void traverseTo(FocusNode& target);
  void setManagerForTree(FocusManager* manager);
  // Gives the focus to the nodes of this subtree that asked while detached.
  void applyFocusRequestedWhileDetached();
  // `notifySelf` is false while the node is being destroyed.
  void detachFromParent(bool notifySelf);

  std::string debugLabel_;
  bool canRequestFocus_;
  bool skipTraversal_;
  bool descendantsAreFocusable_;
  bool descendantsAreTraversable_;
  FocusNode* parent_ = nullptr;
  std::vector<FocusNode*> children_;
  FocusManager* manager_ = nullptr;
  BuildContext* context_ = nullptr;
  bool focusRequestedWhileDetached_ = false;
};

// A node that remembers which of its descendants had the focus last, so the
// focus can come back to it (dialogs, panels). Requesting focus for a scope
// focuses that descendant, or the scope itself when there is none.
class FocusScopeNode : public FocusNode {
 public:
  using FocusNode::FocusNode;
  ~FocusScopeNode() override;
  bool isScope() const override { return true; }
  FocusScopeNode* nearestScope() override { return this; }

  // The descendant (or nested scope) that had the focus last.
  FocusNode* focusedChild() const { return history_.empty() ? nullptr : history_.back(); }
  // Focuses `node` unless this scope already has a focused child; deferred to
  // the end of the current task, so that widgets can ask while building.
  void autofocus(FocusNode& node);
  // As autofocus, for a scope that must not take the focus now (its route
  // lies under another): `node` becomes the child it focuses once it does.
  void autofocusWhenFocused(FocusNode& node);
  void setFirstFocus(FocusScopeNode& scope);

 protected:
  void doRequestFocus(bool findFirstFocus) override;

 private:
  friend class FocusNode;
  friend class FocusManager;
  void forget(const FocusNode& node);
  std::vector<FocusNode*> history_;
};

// Owns the focus tree of a window and follows its primary focus. Listeners
// hear of every change of the primary focus.
class FocusManager : public ChangeNotifier {
 public:
  FocusManager();
  ~FocusManager() override;

  // The manager of the current widgets binding.
  static FocusManager* instance();

  FocusScopeNode& rootScope() { return *rootScope_; }
  FocusNode* primaryFocus() const { return primaryFocus_; }

  // Where the window's key events enter: the primary focus's handlers and
  // then its ancestors'. True when a handler consumed the event.
  bool handleKeyEvent(const KeyEvent& event);

 private:
  friend class FocusNode;
  friend class FocusScopeNode;
  void setPrimaryFocus(FocusNode* node);
  // A subtree holding the focus left the tree: the focus moves to the
  // nearest scope that can take it, and every node of the former focus path
  // that lost the focus hears of it (except `dying`, being destroyed).
  void subtreeDetached(FocusScopeNode* formerScope, const std::vector<FocusNode*>& formerPath,
                       const FocusNode* dying);
  void forgetNode(FocusNode& node);
  void requestAutofocus(FocusScopeNode& scope, FocusNode& node);
  void applyAutofocus();

  struct Autofocus {
    FocusScopeNode* scope;
    FocusNode* node;
  };
  std::vector<Autofocus> pendingAutofocus_;
  // Counts nodes leaving the tree, so that key dispatch notices a handler
  // that closed part of the screen.
  std::uint64_t detachCount_ = 0;
  std::unique_ptr<FocusScopeNode> rootScope_;
  FocusNode* primaryFocus_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
