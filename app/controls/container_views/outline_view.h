#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/src/ui_clipboard.h"
#include "base/src/undo_manager.h"
#include "controls/container_views/theatre_widget.h"
#include "controls/theatre_controller.h"
#include "pdf/src/outline.h"
#include "ui/foundation/timer.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {

class UIOutlineViewController;
class UIOutlineNode;
using UIOutlineNodePtr = std::shared_ptr<UIOutlineNode>;

// Log lines name a node by its diagnostic text.
std::ostream& operator<<(std::ostream& out, const UIOutlineNodePtr& node);

// What the outline view needs of a document's outline: the items it starts
// from, the item of each new node, and a report of the node tree after
// every edit (the tree a save writes).
class OutlineViewSource {
 public:
  virtual ~OutlineViewSource() = default;
  virtual const OutlineItem& root() const = 0;
  virtual OutlineItem createNode(const OutlineViewNode* parent, std::optional<std::string> title,
                                 const OutlineItem* source, std::optional<Destination> destination) = 0;
  virtual void onOutlineViewDirty(std::shared_ptr<const OutlineViewNode> root) = 0;
  // The page ids in the order that the root's destinations refer to.
  virtual std::vector<std::int64_t> pageIds() const = 0;
  // Moves `item`'s destinations, which name pages in the order `before`,
  // to the root's order.
  virtual void followPages(OutlineItem& item, const std::vector<std::int64_t>& before) const = 0;
};

// The document's outline manager as the outline view's source.
std::unique_ptr<OutlineViewSource> outlineViewSourceOf(OutlineManager& manager);

// One node of the tree the outline view keeps over the document outline.
// Once the view exists the nodes, not the items, hold the structure:
// moves, inserts and deletes change only the nodes. A parent owns its
// children; a detached node keeps its subtree (with the expanded flags),
// so that attaching it again restores the whole of it.
class UIOutlineNode final : public OutlineViewNode, public std::enable_shared_from_this<UIOutlineNode> {
 public:
  UIOutlineNode(UIOutlineViewController& controller, OutlineItem data);
  UIOutlineNode(const UIOutlineNode&) = delete;
  UIOutlineNode& operator=(const UIOutlineNode&) = delete;

  OutlineItem& data() { return data_; }
  const OutlineItem& data() const { return data_; }
  const std::vector<UIOutlineNodePtr>& children() const { return children_; }
  // None for the root and for a detached node.
  UIOutlineNode* parent() const { return parent_; }
  // -1 for the root (and a node never attached); top-level nodes 0.
  int level() const { return level_; }
  bool expanded() const { return expanded_; }
  void setExpanded(bool value) { expanded_ = value; }

  bool selected() const;
  bool isRoot() const;
  // 0 for the root, else the place among its parent's children.
  int index() const;
  // Whether the node has a row; the root and a detached node count as
  // exposed.
  bool exposed() const;
  // Every descendant in pre-order, whatever the expanded flags.
  std::vector<UIOutlineNodePtr> descendants() const;
  // Reports the tree as edited (after a change to the item's destination).
  void markDirty();

  // Attaches the node to `newParent` at `index` (default: last), the index
  // counted before the node leaves its present place.
  void reparent(UIOutlineNode& newParent, std::optional<int> index = std::nullopt);
  // Detaches the node, keeping its subtree.
  void remove();

  // "[L0-3][Title][C](kids: 2)".
  std::string toString() const;

  // --- OutlineViewNode ---
  const OutlineItem& item() const override { return data_; }
  std::size_t childCount() const override { return children_.size(); }
  const OutlineViewNode& childAt(std::size_t index) const override { return *children_.at(index); }

 private:
  void normalizeChildren();

  // Only read while the controller lives: the outline manager keeps the
  // tree after the view is gone and reads items and children only.
  UIOutlineViewController* controller_;
  OutlineItem data_;
  std::vector<UIOutlineNodePtr> children_;
  UIOutlineNode* parent_ = nullptr;
  int level_ = -1;
  bool expanded_ = false;
};

// The controller of the outline (bookmark) tree: mirrors the document
// outline as nodes, shows the expanded part of it as the rows of a tree
// theatre, and performs every edit (create, delete, inline rename, cut,
// copy, paste, expand, collapse, moves by dragging) as an undoable step on
// the document's undo manager, reporting the node tree after each.
//
// The rows and the node tree never drift apart: no edit starts while the
// theatre is busy with rows (animating, measuring, or an insert or delete
// pending), since the theatre would refuse the rows after the nodes had
// changed. Undo steps that arrive then wait for the theatre to settle.
// The view showing it (and its rename field) must go before it. Loop
// thread only.
class UIOutlineViewController {
 public:
  using Theatre = TheatreController<UIOutlineNodePtr>;
  using Position = TheatrePosition<UIOutlineNodePtr>;
  using IntentHandler = std::function<bool(const TheatreIntent&)>;

  static constexpr double kIndentPerLevel = 20;
  static constexpr double kChildIndentExtra = 16;

  // `focusNode`, `undoManager` and `clipboard` are the owner's and outlive
  // the controller. The history of the undo manager is kept.
  UIOutlineViewController(std::unique_ptr<OutlineViewSource> source, ui::FocusScopeNode* focusNode,
                          IntentHandler intentHandler, UndoManager& undoManager, UIClipboard& clipboard);
  UIOutlineViewController(OutlineManager& manager, ui::FocusScopeNode* focusNode, IntentHandler intentHandler,
                          UndoManager& undoManager, UIClipboard& clipboard);
  ~UIOutlineViewController();
  UIOutlineViewController(const UIOutlineViewController&) = delete;
  UIOutlineViewController& operator=(const UIOutlineViewController&) = delete;

  // The owner's selection callback; not called for selectNoCallback.
  std::function<void(const UIOutlineNodePtr& node, UISelectionChangedCause cause)> onWillSelect;

  // --- Queries ---
  const UIOutlineNodePtr& root() const { return root_; }
  Theatre& theatreController() const { return *theatre_; }
  UIOutlineNodePtr selected() const;
  bool hasFocus() const { return theatre_->hasFocus(); }
  bool isEmpty() const { return root_->children().empty(); }
  // The node showing `data`, among the attached nodes.
  UIOutlineNodePtr find(const OutlineItem& data) const;
  std::optional<ui::Rect> getNodeGlobalRect(const UIOutlineNodePtr& node) const;
  const UIOutlineNodePtr& editingNode() const { return editingNode_; }
  ui::TextEditingController* renameController() const { return renameController_.get(); }
  // Rows, nodes or an insert are in flight: no edit starts now.
  bool busy() const { return theatre_->immutable(); }

  // --- Operations ---
  void selectItem(const UIOutlineNodePtr& node, UISelectionChangedCause cause = UISelectionChangedCause::programmatically);
  // Selects and scrolls to the node without the owner's callback and
  // without taking the focus (following the document's position).
  void selectNoCallback(const UIOutlineNodePtr& node);
  // A new item after the selection (after its subtree, as its sibling), or
  // first of all without one; an item without a title opens its rename.
  void create(std::optional<std::string> title, std::optional<Destination> destination);
  void deleteNode(const UIOutlineNodePtr& node);
  void copy();
  void cut();
  void paste();
  void expand(const UIOutlineNodePtr& node);
  void collapse(const UIOutlineNodePtr& node);
  void toggleExpanded(const UIOutlineNodePtr& node);
  void startEditing(const UIOutlineNodePtr& node);
  void endEditing(bool cancel = false);
  // The rename field, for the owner's row of the node under rename.
  ui::WidgetRef buildEditor(ui::BuildContext& context);
  // Builds the tree again from the source's items, every node collapsed
  // and none selected, once the rows have settled. Steps recorded on the
  // old nodes leave the undo manager; an old node copied to the clipboard
  // pastes as the node that took its place.
  ui::Future<void> reloadFromSource();
  // Records `step` under "Update Outline"; it does nothing once the
  // controller is gone.
  void registerUndo(std::function<void()> step);

  // --- For the theatre and the nodes ---
  bool handleIntent(const TheatreIntent& intent);
  double getItemIndent(const UIOutlineNodePtr& node) const;
  void markDirty();
  // What expanding the node would show below it: each child followed by
  // its own, down the expanded nodes.
  std::vector<UIOutlineNodePtr> collectWillExposeDescendants(const UIOutlineNode& node) const;
  // What is shown below the node's row now.
  std::vector<UIOutlineNodePtr> collectDidExposeDescendants(const UIOutlineNode& node) const;

 private:
  friend class UIOutlineNode;

  void reload();
  // Each node of `before` (the tree read before, depth first) is followed
  // by the node at its place in the tree read now, when the two trees
  // have one shape: the source read back what the old tree held.
  void followReload(const std::vector<UIOutlineNodePtr>& before);
  // The node that stands for `node` now: itself, or what took its place
  // when the tree was read again.
  UIOutlineNodePtr current(const UIOutlineNodePtr& node) const;
  // The node on the clipboard, when nothing took its place, follows the
  // pages from the order `builtFor` to the source's.
  void followPagesOnClipboard(const std::vector<std::int64_t>& builtFor);
  // The rows of the nodes shown: each top-level node and what it exposes.
  std::vector<UIOutlineNodePtr> shownRows() const;
  void createInternal(std::optional<std::string> title, const OutlineItem* source,
                      std::optional<Destination> destination);
  void insertNode(const UIOutlineNodePtr& node, const UIOutlineNodePtr& parent, int index);
  void showNodeAndDescendants(const UIOutlineNodePtr& node);
  int visibleIndexForNewNode(const UIOutlineNode& node) const;
  // The theatre position that stands for the row index (current order).
  std::optional<Position> positionAtRow(int index) const;
  void updateLabel(const UIOutlineNodePtr& node, const std::string& text);

  void onTheatreDidInsert(int index, const std::vector<UIOutlineNodePtr>& nodes);
  void willSelect(const std::optional<UIOutlineNodePtr>& node, UISelectionChangedCause cause);
  void onWillReorderByDragging(const Position& position, const std::vector<UIOutlineNodePtr>& nodes);
  std::optional<std::vector<UIOutlineNodePtr>> getCollapsedDescendants(const UIOutlineNodePtr& node);

  // The node's place, as a theatre position on its neighbours.
  Position placeOf(const UIOutlineNode& node) const;
  void doReparent(const UIOutlineNodePtr& node, const Position& position);
  void undoReparent(const UIOutlineNodePtr& node, const Position& place);

  // Pushes an undoable step that runs once the theatre has settled.
  void pushStep(std::string label, std::function<void()> step);
  ui::Future<void> whenSettled(std::function<void()> step);
  void runSettledSteps();
  void onRenameFocusChange();
  void rebuildRows();

  std::unique_ptr<OutlineViewSource> source_;
  UndoManager& undoManager_;
  UIClipboard& clipboard_;
  IntentHandler intentHandler_;
  UIOutlineNodePtr root_;
  std::unordered_map<const OutlineItem*, UIOutlineNode*> nodesByData_;
  std::unique_ptr<Theatre> theatre_;
  bool reloading_ = false;
  bool suppressWillSelect_ = false;
  UIOutlineNodePtr pendingNewNode_;
  // The collapsed node a drop in progress marked expanded, until the drop
  // is taken or refused.
  UIOutlineNodePtr expandedForDrop_;
  bool editAfterInsert_ = true;
  UIOutlineNodePtr editingNode_;
  std::shared_ptr<ui::TextEditingController> renameController_;
  ui::FocusNode renameFocus_;
  bool renameHadFocus_ = false;
  ui::ListenerId renameFocusListener_{};
  struct SettledStep {
    std::function<void()> step;
    ui::Completer<void> done;
  };
  std::vector<SettledStep> settledSteps_;
  ui::Timer settleTimer_;
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
  // Nodes of trees read before, each with the node at its place now (none
  // when the tree changed shape since); kept while anything holds them.
  std::vector<std::pair<std::weak_ptr<const UIOutlineNode>, std::weak_ptr<UIOutlineNode>>> successors_;
  // The page order that the nodes' destinations refer to.
  std::vector<std::int64_t> builtPageIds_;
  // The node this outline last put on the clipboard (shared by every
  // document's outline).
  std::weak_ptr<UIOutlineNode> copied_;
};

// The outline's rows: the theatre over the controller's rows, each built by
// the owner's row builder, told whether the node is under rename.
class UIOutlineView : public ui::StatelessWidget {
 public:
  using ItemBuilder = std::function<ui::WidgetRef(ui::BuildContext&, const UIOutlineNodePtr& node, bool isEditing)>;
  struct Args {
    ui::Key key;
    UIOutlineViewController* controller = nullptr;
    ItemBuilder itemBuilder;
  };
  explicit UIOutlineView(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
