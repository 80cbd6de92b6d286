/*
 * Keeps a tree of outline nodes in step with the flat list of rows that the theatre shows. Nodes
 * are built from clones of the source's items; an edit then changes rows and nodes together,
 * pushes its inverse as an undo step and reports the tree to the source. Structural edits return
 * without effect while busy() holds, whereas undo steps and reloads wait in settledSteps_ until
 * the theatre's animation has ended. The token lifetime_ ties undo steps to the current set of
 * nodes, so that a reload or the controller's end turns older steps into no-ops.
 */
#include "controls/container_views/outline_view.h"

#include <algorithm>
#include <any>
#include <ostream>

#include "theme.h"
#include "ui/foundation/utf.h"
#include "ui/widgets/text_field.h"

namespace folivra {

namespace {

// Adapts an OutlineManager to the source interface by forwarding each call. It holds a plain
// reference, so the manager must outlive the source and the controller that owns it.
class ManagerSource : public OutlineViewSource {
 public:
  explicit ManagerSource(OutlineManager& manager) : manager_(manager) {}
  const OutlineItem& root() const override { return manager_.root(); }
  OutlineItem createNode(const OutlineViewNode* parent, std::optional<std::string> title, const OutlineItem* source,
                         std::optional<Destination> destination) override {
    return manager_.createNode(parent, std::move(title), source, std::move(destination));
  }
  void onOutlineViewDirty(std::shared_ptr<const OutlineViewNode> root) override {
    manager_.onOutlineViewDirty(std::move(root));
  }
  std::vector<std::int64_t> pageIds() const override { return manager_.pageIds(); }
  void followPages(OutlineItem& item, const std::vector<std::int64_t>& before) const override {
    manager_.followPages(item, before);
  }

 private:
  OutlineManager& manager_;
};

}  // namespace

std::unique_ptr<OutlineViewSource> outlineViewSourceOf(OutlineManager& manager) {
  return std::make_unique<ManagerSource>(manager);
}

std::ostream& operator<<(std::ostream& out, const UIOutlineNodePtr& node) {
  return out << (node ? node->toString() : std::string("null"));
}

// --- UIOutlineNode ---

UIOutlineNode::UIOutlineNode(UIOutlineViewController& controller, OutlineItem data)
    : controller_(&controller), data_(std::move(data)) {
  // The map is keyed by the address of data_, so a node has to stay at one place in memory for
  // find() to work.
  controller_->nodesByData_[&data_] = this;
}

bool UIOutlineNode::selected() const { return controller_->selected().get() == this; }

bool UIOutlineNode::isRoot() const { return controller_->root_.get() == this; }

// A linear search among the siblings. A node without a parent also answers 0, so 0 alone does not
// prove that it is a first child.
int UIOutlineNode::index() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  auto found = std::ranges::find_if(siblings, [this](const UIOutlineNodePtr& node) { return node.get() == this; });
  return static_cast<int>(found - siblings.begin());
}

bool UIOutlineNode::exposed() const {
  // The root has no row of its own, yet its children are shown, so having no parent counts as
  // exposed. Other nodes are exposed when the theatre has their row.
  if (!parent_) return true;
  return controller_->theatre_->contains(std::const_pointer_cast<UIOutlineNode>(shared_from_this()));
}

// Depth first, a parent before its children, and regardless of which nodes are expanded.
// followReload() relies on this order to pair old nodes with new ones.
std::vector<UIOutlineNodePtr> UIOutlineNode::descendants() const {
  std::vector<UIOutlineNodePtr> result;
  for (const UIOutlineNodePtr& child : children_) {
    result.push_back(child);
    std::vector<UIOutlineNodePtr> below = child->descendants();
    result.insert(result.end(), below.begin(), below.end());
  }
  return result;
}

void UIOutlineNode::markDirty() { controller_->markDirty(); }

void UIOutlineNode::reparent(UIOutlineNode& newParent, std::optional<int> index) {
  // Holds the node while it is out of both child lists, since the old parent's list may own the
  // last reference. The new parent must lie outside this node's subtree, because the recursive
  // walks below need a tree without cycles.
  UIOutlineNodePtr self = shared_from_this();
  int at = index.value_or(static_cast<int>(newParent.children_.size()));
  if (parent_) {
    // The index counts places before the node is taken out. Moving B to 3 in A B C D lowers it to
    // 2, and inserting there after the removal gives A C B D.
    if (parent_ == &newParent && this->index() < at) --at;
    std::erase(parent_->children_, self);
  }
  parent_ = &newParent;
  level_ = newParent.level_ + 1;
  // An undo step can carry an index from when the parent had more children; beyond the end it now
  // means last.
  at = std::clamp(at, 0, static_cast<int>(newParent.children_.size()));
  newParent.children_.insert(newParent.children_.begin() + at, self);
  // A subtree coming back (an undone removal) is found again whole.
  controller_->nodesByData_[&data_] = this;
  for (const UIOutlineNodePtr& node : descendants()) controller_->nodesByData_[&node->data_] = node.get();
  // Levels are stored, not computed, and both the indent and collectDidExposeDescendants() read
  // them. The subtree therefore has to follow the node's new level_ set above.
  normalizeChildren();
  markDirty();
}

void UIOutlineNode::remove() {
  // The caller must hold a reference of its own, as this may release the parent's. The node keeps
  // its children, so an undone removal brings the subtree back whole, and reporting the change is
  // left to the caller.
  if (parent_) std::erase(parent_->children_, shared_from_this());
  controller_->nodesByData_.erase(&data_);
  for (const UIOutlineNodePtr& node : descendants()) controller_->nodesByData_.erase(&node->data_);
  parent_ = nullptr;
}

void UIOutlineNode::normalizeChildren() {
  for (const UIOutlineNodePtr& child : children_) {
    child->level_ = level_ + 1;
    child->normalizeChildren();
  }
}

std::string UIOutlineNode::toString() const {
  // For example "[L1-0][Intro][C](kids: 2)" for a collapsed first child at level 1 with two
  // children.
  return "[L" + std::to_string(level_) + "-" + std::to_string(index()) + "][" + data_.title + "][" +
         (expanded_ ? "E" : "C") + "](kids: " + std::to_string(children_.size()) + ")";
}

// --- UIOutlineViewController ---

UIOutlineViewController::UIOutlineViewController(OutlineManager& manager, ui::FocusScopeNode* focusNode,
                                                 IntentHandler intentHandler, UndoManager& undoManager,
                                                 UIClipboard& clipboard)
    : UIOutlineViewController(outlineViewSourceOf(manager), focusNode, std::move(intentHandler), undoManager,
                              clipboard) {}

UIOutlineViewController::UIOutlineViewController(std::unique_ptr<OutlineViewSource> source,
                                                 ui::FocusScopeNode* focusNode, IntentHandler intentHandler,
                                                 UndoManager& undoManager, UIClipboard& clipboard)
    : source_(std::move(source)),
      undoManager_(undoManager),
      clipboard_(clipboard),
      intentHandler_(std::move(intentHandler)),
      renameFocus_(ui::FocusNode::Args{
          .debugLabel = "OutlineRename",
          .onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& event) {
            if (event.type != ui::KeyEventType::down) return ui::KeyEventResult::ignored;
            // Enter is consumed here and commits the title, although the field itself is set up
            // for several lines with a newline action.
            if (event.logicalKey == ui::LogicalKeyboardKey::enter) {
              endEditing();
              return ui::KeyEventResult::handled;
            }
            if (event.logicalKey == ui::LogicalKeyboardKey::escape) {
              // Passing true drops the typed text instead of writing it to the node.
              endEditing(true);
              return ui::KeyEventResult::handled;
            }
            return ui::KeyEventResult::ignored;
          },
      }) {
  // The tree comes before the theatre, which takes its first rows from shownRows(). Until then
  // theatre_ is empty, so reload() must not touch it. The root is a clone, which keeps edits off
  // the source's own item.
  root_ = std::make_shared<UIOutlineNode>(*this, source_->root().clone());
  reload();
  theatre_ = std::make_unique<Theatre>(
      [this](const TheatreIntent& intent) { return handleIntent(intent); }, shownRows(), Axis::vertical,
      Axis::vertical, &undoManager_,
      TheatreOptions<UIOutlineNodePtr>{
          .focusNode = focusNode,
          .getCollapsedDescendants = [this](const UIOutlineNodePtr& node) { return getCollapsedDescendants(node); },
          .getDescendantsForDraggingItem = [this](const UIOutlineNodePtr& node) {
            // A drag takes along the rows now on screen. Descendants hidden under a collapsed node
            // need no rows, as they move with their parent in the tree.
            return collectDidExposeDescendants(*node);
          },
          .getItemIndent = [this](const UIOutlineNodePtr& node) { return getItemIndent(node); },
          .onDidInsert = [this](int index, const std::vector<UIOutlineNodePtr>& nodes) {
            onTheatreDidInsert(index, nodes);
          },
          .onWillReorderByDragging = [this](const Position& position, const std::vector<UIOutlineNodePtr>& nodes) {
            onWillReorderByDragging(position, nodes);
          },
          .onWillSelect = [this](const std::optional<UIOutlineNodePtr>& node,
                                 UISelectionChangedCause cause) { willSelect(node, cause); },
          .tree = true,
      });
  theatre_->onAnimationEnd = [this] {
    // The steps edit the theatre themselves, so they run from a zero timer once this callback has
    // returned, not from inside it.
    if (!settledSteps_.empty()) settleTimer_ = ui::Timer(ui::Duration::zero(), [this] { runSettledSteps(); });
  };
  renameFocusListener_ = renameFocus_.addListener([this] { onRenameFocusChange(); });
}

UIOutlineViewController::~UIOutlineViewController() {
  // The listener and the timer both capture this, so they are unhooked before any member goes.
  renameFocus_.removeListener(renameFocusListener_);
  settleTimer_.cancel();
  // Waiting steps are dropped with the rows they would change; the undo
  // manager still hears that they are over.
  for (SettledStep& waiting : settledSteps_) waiting.done.complete();
}

// Builds the nodes from the source's items, depth first, every node
// collapsed. Building is no edit: nothing is reported.
void UIOutlineViewController::reload() {
  // Each reparent() below calls markDirty(), which returns at once while this flag is set.
  reloading_ = true;
  std::function<void(UIOutlineNode&, const OutlineItem&)> build = [&](UIOutlineNode& parent, const OutlineItem& item) {
    for (const OutlineItem& child : item.children) {
      auto node = std::make_shared<UIOutlineNode>(*this, child.clone());
      // Without an index the node is appended, which keeps the source's order of siblings.
      node->reparent(parent);
      build(*node, child);
    }
  };
  build(*root_, source_->root());
  // Remembered so that the next reload can tell which pages the old destinations meant.
  builtPageIds_ = source_->pageIds();
  reloading_ = false;
}

std::vector<UIOutlineNodePtr> UIOutlineViewController::shownRows() const {
  std::vector<UIOutlineNodePtr> rows;
  // The root's children are rows whatever the root's own expanded flag says, which is why the walk
  // does not start at the root.
  for (const UIOutlineNodePtr& child : root_->children()) {
    rows.push_back(child);
    std::vector<UIOutlineNodePtr> below = collectWillExposeDescendants(*child);
    rows.insert(rows.end(), below.begin(), below.end());
  }
  return rows;
}

ui::Future<void> UIOutlineViewController::reloadFromSource() {
  return whenSettled([this] {
    // The steps name the old nodes and what the source read then: Undo
    // goes on to the steps before them.
    undoManager_.drop(lifetime_.get());
    // The new token comes after drop(), which needs the old one's address as its key. Steps that
    // captured the old token find it expired.
    lifetime_ = std::make_shared<char>();
    // The running edit is dropped without endEditing(), so its text is not committed to a node
    // that is about to leave the tree.
    editingNode_ = nullptr;
    renameController_ = nullptr;
    renameHadFocus_ = false;
    pendingNewNode_ = nullptr;
    expandedForDrop_ = nullptr;
    // The old nodes and page ids have to be saved here, as reload() replaces both.
    const std::vector<UIOutlineNodePtr> before = root_->descendants();
    const std::vector<std::int64_t> builtFor = builtPageIds_;
    // A copy, because remove() erases from the very list being walked; it also keeps the nodes
    // alive meanwhile.
    const std::vector<UIOutlineNodePtr> old = root_->children();
    for (const UIOutlineNodePtr& node : old) node->remove();
    reload();
    // Runs before followPagesOnClipboard(), which asks current() and so needs the successors to be
    // up to date.
    followReload(before);
    followPagesOnClipboard(builtFor);
    theatre_->reload(shownRows());
  });
}

// A copy taken before the pages were reorganised names the entry by the
// source's old key and page index; the node now at its place carries both
// as they are now.
void UIOutlineViewController::followReload(const std::vector<UIOutlineNodePtr>& before) {
  const std::vector<UIOutlineNodePtr> now = root_->descendants();
  bool sameShape = before.size() == now.size();
  // In depth-first order the sequence of levels determines the shape: 1 2 2 1 is a first entry
  // with two children, then a second entry. Titles play no part.
  for (std::size_t i = 0; sameShape && i < now.size(); ++i) sameShape = before[i]->level() == now[i]->level();
  // Each old node's place now; none when the tree changed shape.
  std::unordered_map<const UIOutlineNode*, UIOutlineNodePtr> next;
  for (std::size_t i = 0; i < before.size(); ++i) next.emplace(before[i].get(), sameShape ? now[i] : nullptr);
  std::erase_if(successors_, [](const auto& entry) { return entry.first.expired(); });
  // Keeps chains one link long: if A was followed by B and this reload replaces B with C, A now
  // leads straight to C. After a change of shape the link is emptied instead.
  for (auto& [former, successor] : successors_) {
    // A successor cut from the tree since stays as it is.
    if (auto found = next.find(successor.lock().get()); found != next.end()) successor = found->second;
  }
  for (const UIOutlineNodePtr& node : before) successors_.emplace_back(node, next[node.get()]);
}

// Falls back to the node itself when it has no recorded successor or the successor no longer
// exists.
UIOutlineNodePtr UIOutlineViewController::current(const UIOutlineNodePtr& node) const {
  for (const auto& [former, successor] : successors_) {
    if (former.lock() == node) return successor.lock() ? successor.lock() : node;
  }
  return node;
}

// A node cut or deleted before the pages were reorganised is in no tree
// read since, and nothing takes its place: its destinations would name the
// pages by their old places.
void UIOutlineViewController::followPagesOnClipboard(const std::vector<std::int64_t>& builtFor) {
  // Without page ids from the last build there is nothing to translate from.
  if (builtFor.empty()) return;
  std::shared_ptr<const UIClipboardData> data = clipboard_.getData();
  // The pointer form of any_cast yields null for content of another type instead of throwing.
  const auto* held = data ? std::any_cast<UIOutlineNodePtr>(&data->object()) : nullptr;
  // Goes on only for the node this controller copied last, and only if it has no successor;
  // otherwise paste() reads the successor, whose destinations are already current.
  if (!held || !*held || *held != copied_.lock() || current(*held) != *held) return;
  std::vector<UIOutlineNodePtr> nodes = (*held)->descendants();
  // descendants() leaves out the node itself, so it is added by hand.
  nodes.push_back(*held);
  for (const UIOutlineNodePtr& node : nodes) source_->followPages(node->data(), builtFor);
}

UIOutlineNodePtr UIOutlineViewController::selected() const { return theatre_->selectedItem().value_or(nullptr); }

UIOutlineNodePtr UIOutlineViewController::find(const OutlineItem& data) const {
  // The lookup goes by address, so a clone of a node's item is not found, even with equal content.
  auto found = nodesByData_.find(&data);
  return found == nodesByData_.end() ? nullptr : found->second->shared_from_this();
}

std::optional<ui::Rect> UIOutlineViewController::getNodeGlobalRect(const UIOutlineNodePtr& node) const {
  return node ? theatre_->getItemGlobalRect(node) : std::nullopt;
}

void UIOutlineViewController::selectItem(const UIOutlineNodePtr& node, UISelectionChangedCause cause) {
  theatre_->selectItem(node ? std::optional(node) : std::nullopt, cause);
}

void UIOutlineViewController::selectNoCallback(const UIOutlineNodePtr& node) {
  // The flags cover what selectItem() calls before it returns. willSelect() still runs and still
  // ends a rename of another node; this flag mutes just the owner's onWillSelect.
  suppressWillSelect_ = true;
  theatre_->suppressFocusRequest = true;
  selectItem(node);
  suppressWillSelect_ = false;
  theatre_->suppressFocusRequest = false;
}

// --- Exposure ---

std::vector<UIOutlineNodePtr> UIOutlineViewController::collectWillExposeDescendants(const UIOutlineNode& node) const {
  std::vector<UIOutlineNodePtr> result;
  // Works from the expanded flags alone and so gives the rows that should appear, whether or not
  // the theatre has them. A collapsed node hides its whole subtree, but deeper nodes keep their
  // flags and reopen as they were.
  if (!node.expanded()) return result;
  for (const UIOutlineNodePtr& child : node.children()) {
    result.push_back(child);
    std::vector<UIOutlineNodePtr> below = collectWillExposeDescendants(*child);
    result.insert(result.end(), below.begin(), below.end());
  }
  return result;
}

std::vector<UIOutlineNodePtr> UIOutlineViewController::collectDidExposeDescendants(const UIOutlineNode& node) const {
  std::vector<UIOutlineNodePtr> result;
  // Reads the rows that stand in the theatre, whatever the flags say. A subtree is the run of
  // deeper levels after its node: with levels 1 2 3 2 1, the first row has three shown
  // descendants.
  const auto& rows = theatre_->records();
  int row = theatre_->indexOfItem(std::const_pointer_cast<UIOutlineNode>(node.shared_from_this()));
  if (row < 0) return result;
  for (std::size_t i = static_cast<std::size_t>(row) + 1; i < rows.size(); ++i) {
    if (rows[i]->data()->level() <= node.level()) break;
    result.push_back(rows[i]->data());
  }
  return result;
}

std::optional<UIOutlineViewController::Position> UIOutlineViewController::positionAtRow(int index) const {
  const auto& rows = theatre_->records();
  auto n = static_cast<int>(rows.size());
  // The theatre names a place by a neighbouring row, not by a number. With three rows, index 1 is
  // before the second row and index 3 is after the last one; without rows there is no neighbour to
  // name.
  if (index < n) return Position{rows[std::max(index, 0)]->data(), Affinity::start};
  if (n > 0) return Position{rows.back()->data(), Affinity::end};
  return std::nullopt;
}

int UIOutlineViewController::visibleIndexForNewNode(const UIOutlineNode& node) const {
  const UIOutlineNode& parent = *node.parent();
  // The node must already be in its parent's child list. The root has no row, so its children
  // begin at row 0; others begin right below their parent's row.
  int index = parent.isRoot() ? 0 : theatre_->indexOfItem(std::const_pointer_cast<UIOutlineNode>(
                                        parent.shared_from_this())) + 1;
  for (const UIOutlineNodePtr& sibling : parent.children()) {
    if (sibling.get() == &node) break;
    int row = theatre_->indexOfItem(sibling);
    if (row < 0) continue;
    // Skips the sibling together with its shown subtree: a sibling at row 0 with two shown
    // descendants puts the next one at row 3.
    index = row + 1 + static_cast<int>(collectDidExposeDescendants(*sibling).size());
  }
  return index;
}

// --- Edits ---

void UIOutlineViewController::create(std::optional<std::string> title, std::optional<Destination> destination) {
  createInternal(std::move(title), nullptr, std::move(destination));
}

void UIOutlineViewController::createInternal(std::optional<std::string> title, const OutlineItem* source,
                                             std::optional<Destination> destination) {
  // One new node at a time: the insert report is matched through pendingNewNode_, which a second
  // creation would overwrite.
  if (busy() || pendingNewNode_) return;
  UIOutlineNodePtr parent = root_;
  int index = 0;
  // The new node goes right after the selected one as its sibling, or first under the root when
  // nothing is selected.
  if (UIOutlineNodePtr selection = selected(); selection && selection->parent()) {
    parent = selection->parent()->shared_from_this();
    index = selection->index() + 1;
  }
  // Renaming starts at once just for a node made without a title or a source item; pasted ones
  // keep what they brought.
  bool edit = !title && !source;
  auto node = std::make_shared<UIOutlineNode>(
      *this, source_->createNode(parent.get(), std::move(title), source, std::move(destination)));
  // Set before insertNode(), since the theatre may report the insert while that call is still
  // running.
  pendingNewNode_ = node;
  editAfterInsert_ = edit;
  // Under a collapsed parent (a selection the owner made on a hidden row)
  // the row comes with the parent's expansion, which the theatre does not
  // report as an insert: the new node is taken up here instead.
  bool shownByExpanding = !parent->isRoot() && !parent->expanded() && parent->exposed();
  insertNode(node, parent, index);
  if (pendingNewNode_ == node && shownByExpanding && parent->expanded()) onTheatreDidInsert(0, {node});
  // The theatre neither shows the row nor has it in flight: no report of
  // it will come, and later creates and pastes must not wait for one.
  if (pendingNewNode_ == node && !theatre_->contains(node) && !busy()) {
    pendingNewNode_ = nullptr;
    editAfterInsert_ = true;
  }
}

void UIOutlineViewController::insertNode(const UIOutlineNodePtr& node, const UIOutlineNodePtr& parent, int index) {
  if (busy()) return;
  // The tree changes first, because the row index is worked out from the node's place among its
  // siblings.
  node->reparent(*parent, index);
  showNodeAndDescendants(node);
  // deleteNode() pushes insertNode() in turn, so the two are each other's inverse for undo and
  // redo.
  pushStep("Insert", [this, node] { deleteNode(node); });
  markDirty();
}

void UIOutlineViewController::showNodeAndDescendants(const UIOutlineNodePtr& node) {
  UIOutlineNode& parent = *node->parent();
  // Under a hidden parent there is no row to add; the node appears when its ancestors are opened.
  if (!parent.exposed()) return;
  if (parent.isRoot() || parent.expanded()) {
    std::vector<Theatre::ItemPtr> records{theatre_->makeItem(node)};
    for (const UIOutlineNodePtr& below : collectWillExposeDescendants(*node)) {
      records.push_back(theatre_->makeItem(below));
    }
    theatre_->insertInternal(positionAtRow(visibleIndexForNewNode(*node)), std::move(records));
  } else {
    // Opening the parent brings in its children's rows, the new node among them, so no separate
    // insert is made.
    expand(parent.shared_from_this());
  }
}

void UIOutlineViewController::deleteNode(const UIOutlineNodePtr& node) {
  if (!node || busy() || !node->parent()) return;
  int row = theatre_->indexOfItem(node);
  // The end of the range is exclusive: a node at row 4 with two shown descendants removes rows 4
  // to 6 with the range 4, 7.
  if (row >= 0) theatre_->deleteRange(row, row + 1 + static_cast<int>(collectDidExposeDescendants(*node).size()));
  // Parent and index are read before remove() clears the link. The undo step also shares ownership
  // of the node, which keeps the detached subtree alive.
  UIOutlineNodePtr parent = node->parent()->shared_from_this();
  int index = node->index();
  pushStep("Remove", [this, node, parent, index] { insertNode(node, parent, index); });
  node->remove();
  // Cancelled, not committed: the title being typed belongs to a node that has just been removed.
  if (editingNode_ == node) endEditing(true);
  markDirty();
}

void UIOutlineViewController::expand(const UIOutlineNodePtr& node) {
  if (!node || busy() || node->children().empty() || node->expanded()) return;
  // The flag goes first, as collectWillExposeDescendants() returns nothing for a collapsed node.
  // For a node without a row, the flag is the whole change.
  node->setExpanded(true);
  if (!theatre_->contains(node)) return;
  std::vector<Theatre::ItemPtr> records;
  for (const UIOutlineNodePtr& below : collectWillExposeDescendants(*node)) records.push_back(theatre_->makeItem(below));
  // Marks the row change that follows as an expansion, so it has to be set before the insert.
  theatre_->isExpandingOrCollapsing = true;
  theatre_->insertInternal(Position{node, Affinity::end}, std::move(records));
}

void UIOutlineViewController::collapse(const UIOutlineNodePtr& node) {
  if (!node || busy() || node->children().empty() || !node->expanded()) return;
  node->setExpanded(false);
  int row = theatre_->indexOfItem(node);
  if (row < 0) return;
  // Counted from the theatre's rows, because the flag cleared above would already give zero.
  auto count = static_cast<int>(collectDidExposeDescendants(*node).size());
  if (count == 0) return;
  theatre_->isExpandingOrCollapsing = true;
  theatre_->deleteRange(row + 1, row + 1 + count);
}

void UIOutlineViewController::toggleExpanded(const UIOutlineNodePtr& node) {
  if (!node || busy() || node->children().empty()) return;
  if (node->expanded() || node->isRoot()) {
    collapse(node);
  } else {
    expand(node);
  }
}

// --- Rename ---

void UIOutlineViewController::startEditing(const UIOutlineNodePtr& node) {
  // An earlier edit is committed first, even if the new request then goes nowhere because of a
  // null node or a drag just carried out.
  if (editingNode_) endEditing();
  if (!node) return;
  auto* theatre = dynamic_cast<folivra::Theatre<UIOutlineNodePtr>*>(theatre_->view());
  if (theatre && theatre->hasPerformedValidDrag()) return;
  editingNode_ = node;
  // willSelect() ends an edit when a different node is selected, so selecting the edited node
  // leaves this one running.
  selectItem(node);
  const std::string& title = node->data().title;
  renameController_ = std::make_shared<ui::TextEditingController>(title);
  // Offsets count UTF-16 units, not bytes: "Café" has five bytes in UTF-8 but is selected from 0
  // to 4.
  renameController_->setSelection({0, static_cast<int>(ui::utf16Length(title))});
  rebuildRows();
}

void UIOutlineViewController::endEditing(bool cancel) {
  if (!cancel && editingNode_ && renameController_) {
    // The text goes to the node selected at this moment, so an edit has to end before the
    // selection moves on.
    if (UIOutlineNodePtr node = selected()) updateLabel(node, renameController_->text());
  }
  // With no editing node, the focus loss that follows when the field disappears is ignored and
  // does not end the edit a second time.
  editingNode_ = nullptr;
  renameController_ = nullptr;
  renameHadFocus_ = false;
  rebuildRows();
}

void UIOutlineViewController::updateLabel(const UIOutlineNodePtr& node, const std::string& text) {
  // An unchanged title leaves no undo step and no report.
  if (text == node->data().title) return;
  std::string previous = node->data().title;
  node->data().title = text;
  // Uses registerUndo(), not pushStep(): a title moves no rows, so undoing it need not wait for
  // the theatre. The step calls this method again, which registers the opposite change.
  registerUndo([this, node, previous] { updateLabel(node, previous); });
  markDirty();
  rebuildRows();
}

void UIOutlineViewController::onRenameFocusChange() {
  if (!editingNode_) return;
  if (renameFocus_.hasFocus()) {
    // A field that has not had the focus yet must not end the edit; losing it counts only after it
    // was gained.
    renameHadFocus_ = true;
  } else if (renameHadFocus_) {
    endEditing();
  }
}

ui::WidgetRef UIOutlineViewController::buildEditor(ui::BuildContext& context) {
  // A row may still be built as the edited one after the text controller has gone.
  if (!renameController_) return ui::SizedBox::shrink();
  // The text and caret take the theme's colour: the field is dark grey in
  // the dark theme.
  const ThemeEx& ex = ThemeEx::of(context);
  // Autofocus gives renameFocus_ the focus once the field is shown, which arms the commit on focus
  // loss in onRenameFocusChange().
  return ui::Center({.child = ui::TextField({
                         .controller = renameController_,
                         .focusNode = &renameFocus_,
                         .style = {.color = ex.textColor, .fontSize = 14},
                         .dense = true,
                         .border = false,
                         .fillColor = ex.fieldColor,
                         .maxLines = 3,
                         .autofocus = true,
                         .textInputAction = ui::TextInputAction::newline,
                         .cursorColor = ex.textColor,
                         .onSubmitted = [this](const std::string&) { endEditing(); },
                     })});
}

// --- Selection and commands ---

void UIOutlineViewController::willSelect(const std::optional<UIOutlineNodePtr>& node, UISelectionChangedCause cause) {
  // Choosing another row commits the rename; clearing the selection does not end it.
  if (node && *node && editingNode_ && *node != editingNode_) endEditing();
  if (!suppressWillSelect_ && onWillSelect) onWillSelect(node.value_or(nullptr), cause);
}

void UIOutlineViewController::onTheatreDidInsert(int, const std::vector<UIOutlineNodePtr>& nodes) {
  // Inserts without a pending new node, such as an undone removal, change neither the selection
  // nor the edit state.
  if (!pendingNewNode_ || nodes.empty()) return;
  // A new node's own row leads the inserted run, ahead of its descendants.
  UIOutlineNodePtr first = nodes.front();
  selectItem(first);
  if (editAfterInsert_) startEditing(first);
  pendingNewNode_ = nullptr;
  editAfterInsert_ = true;
}

bool UIOutlineViewController::handleIntent(const TheatreIntent& intent) {
  // The owner's handler comes first and can take over any command by returning true.
  if (intentHandler_ && intentHandler_(intent)) return true;
  UIOutlineNodePtr selection = selected();
  switch (intent.kind) {
    case TheatreIntentKind::deleteSelection:
      // Counts as handled even without a selection, as do the other editing commands below.
      if (selection) deleteNode(selection);
      return true;
    case TheatreIntentKind::paste: paste(); return true;
    case TheatreIntentKind::copy: copy(); return true;
    case TheatreIntentKind::cut: cut(); return true;
    case TheatreIntentKind::directionalFocus: {
      if (!selection) return false;
      // The expander points at the row's end side when closed, so the arrow
      // towards the end opens a node and the one towards the start closes it.
      const bool rtl = theatre_->textDirection() == ui::TextDirection::rtl;
      const auto towardsEnd = rtl ? ui::TraversalDirection::left : ui::TraversalDirection::right;
      const auto towardsStart = rtl ? ui::TraversalDirection::right : ui::TraversalDirection::left;
      // The arrow is consumed even when the node has nothing to close or open. Directions across
      // the outline's rows fall through to false.
      if (intent.direction == towardsStart) {
        collapse(selection);
        return true;
      }
      if (intent.direction == towardsEnd) {
        expand(selection);
        return true;
      }
      return false;
    }
    case TheatreIntentKind::nextFocus: return true;
    case TheatreIntentKind::activate:
      if (selection) startEditing(selection);
      return true;
    default: return false;
  }
}

// --- Clipboard ---

void UIOutlineViewController::copy() {
  if (UIOutlineNodePtr selection = selected()) {
    // The clipboard shares the node itself, not a clone, so a title changed after copying is what
    // gets pasted. paste() makes the clone.
    clipboard_.setData(std::make_shared<UIClipboardData>(std::nullopt, std::any(selection)));
    copied_ = selection;
  }
}

void UIOutlineViewController::cut() {
  UIOutlineNodePtr selection = selected();
  if (!selection) return;
  // Copying comes first and does not depend on the theatre; if it is busy, deleteNode() returns
  // and the cut amounts to a copy.
  copy();
  deleteNode(selection);
}

void UIOutlineViewController::paste() {
  std::shared_ptr<const UIClipboardData> data = clipboard_.getData();
  if (!data) return;
  if (const auto* node = std::any_cast<UIOutlineNodePtr>(&data->object()); node && *node) {
    // A copy of the item as it is now; the node may have been cut since.
    OutlineItem item = current(*node)->data().clone();
    // The clone is a local variable passed by address, which is enough because createNode() is
    // called before this returns.
    createInternal(std::nullopt, &item, std::nullopt);
  } else if (data->text()) {
    // Plain text becomes the title of a new node, which therefore does not open for renaming.
    createInternal(*data->text(), nullptr, std::nullopt);
  }
}

// --- Dragging ---

std::optional<std::vector<UIOutlineNodePtr>> UIOutlineViewController::getCollapsedDescendants(
    const UIOutlineNodePtr& node) {
  // A busy theatre refuses the drop that asks.
  if (busy() || node->isRoot() || node->expanded() || !node->parent()) return std::nullopt;
  // Opened before the drop is certain, and remembered so that onWillReorderByDragging() can close
  // it again if the drop falls through.
  node->setExpanded(true);
  expandedForDrop_ = node;
  return collectWillExposeDescendants(*node);
}

void UIOutlineViewController::onWillReorderByDragging(const Position& position,
                                                      const std::vector<UIOutlineNodePtr>& nodes) {
  // Emptied on each path, so a later drop cannot close a node opened for this one.
  UIOutlineNodePtr expandedForDrop = std::exchange(expandedForDrop_, nullptr);
  // undoReparent() moves the node in the tree itself, so a reorder reported during an undo or redo
  // must not do it again.
  if (nodes.empty() || busy() || undoManager_.undoing() || undoManager_.redoing()) return;
  // A delete or an undo during the drag may have detached the dragged node
  // (the theatre then has no rows to move, nor shows the target's children)
  // or the target (the theatre finds no place for the rows).
  const UIOutlineNodePtr& target = position.item;
  if (!nodes.front()->parent() || !target || (!target->parent() && !target->isRoot())) {
    if (expandedForDrop) expandedForDrop->setExpanded(false);
    return;
  }
  // Moving the front node is enough: the other dragged rows are its descendants and stay attached
  // to it.
  doReparent(nodes.front(), position);
}

// Describes a node's place by a neighbour, in the form doReparent() accepts: B in A B C is "after
// A", A is "before B", and an only child is "onto its parent". The node must have a parent.
UIOutlineViewController::Position UIOutlineViewController::placeOf(const UIOutlineNode& node) const {
  UIOutlineNode& parent = *node.parent();
  const auto& siblings = parent.children();
  if (siblings.size() == 1) return {parent.shared_from_this(), Affinity::center};
  int index = node.index();
  if (index > 0) return {siblings[index - 1], Affinity::end};
  return {siblings[index + 1], Affinity::start};
}

void UIOutlineViewController::doReparent(const UIOutlineNodePtr& node, const Position& position) {
  // Taken before the move, while the neighbours are still the old ones.
  Position place = placeOf(*node);
  const UIOutlineNodePtr& at = position.item;
  if (position.affinity == Affinity::center) {
    node->reparent(*at, 0);
  } else {
    UIOutlineNode& parent = *at->parent();
    // The index is that before removal, which reparent() corrects: dropping A after C in A B C
    // asks for 3, becomes 2 and gives B C A.
    node->reparent(parent, at->index() + (position.affinity == Affinity::end ? 1 : 0));
  }
  pushStep("Reorder", [this, node, place] { undoReparent(node, place); });
}

// Moves the node's rows to where `place` shows them (or hides or shows
// them, when only one of the two places is visible), then the node.
void UIOutlineViewController::undoReparent(const UIOutlineNodePtr& node, const Position& place) {
  if (!node->parent()) return;
  UIOutlineNode& oldParent = place.affinity == Affinity::center ? *place.item : *place.item->parent();
  // Stays empty when the old place lies under a hidden or collapsed parent, where no row can be
  // shown.
  std::optional<int> targetRow;
  if (oldParent.exposed() && (oldParent.isRoot() || oldParent.expanded())) {
    // The -1 makes "onto the root" come out as row 0 below.
    int row = oldParent.isRoot() ? -1 : theatre_->indexOfItem(oldParent.shared_from_this());
    int sibling = theatre_->indexOfItem(place.item);
    switch (place.affinity) {
      case Affinity::center: targetRow = row + 1; break;
      case Affinity::start: targetRow = sibling; break;
      case Affinity::end:
        // After the sibling's whole shown subtree: a sibling at row 2 with three shown descendants
        // gives row 6.
        targetRow = sibling + 1 + static_cast<int>(collectDidExposeDescendants(*place.item).size());
        break;
    }
  }
  int row = theatre_->indexOfItem(node);
  std::vector<UIOutlineNodePtr> run;
  if (row >= 0) {
    run.push_back(node);
    for (const UIOutlineNodePtr& below : collectDidExposeDescendants(*node)) run.push_back(below);
  }
  if (!run.empty() && targetRow) {
    // A target inside the run means the rows already stand there.
    if (*targetRow < row || *targetRow > row + static_cast<int>(run.size())) {
      theatre_->reorderInternal(*positionAtRow(*targetRow), theatre_->itemsLoaderForData(run));
    }
  } else if (targetRow) {
    // The node has no rows now, so they are made from the expanded flags.
    std::vector<Theatre::ItemPtr> records{theatre_->makeItem(node)};
    for (const UIOutlineNodePtr& below : collectWillExposeDescendants(*node)) {
      records.push_back(theatre_->makeItem(below));
    }
    theatre_->insertInternal(positionAtRow(*targetRow), std::move(records));
  } else if (!run.empty()) {
    theatre_->deleteRange(row, row + static_cast<int>(run.size()));
  }
  // The tree moves after the rows, since the row numbers above are read from the old levels and
  // places. This also pushes the step back, which serves redo.
  doReparent(node, place);
}

double UIOutlineViewController::getItemIndent(const UIOutlineNodePtr& node) const {
  int level = node->level();
  // The extra is added once below level 0, not once per level.
  return level * kIndentPerLevel + (level > 0 ? kChildIndentExtra : 0);
}

// --- Reporting and undo ---

void UIOutlineViewController::markDirty() {
  if (reloading_) return;
  source_->onOutlineViewDirty(root_);
}

void UIOutlineViewController::registerUndo(std::function<void()> step) {
  std::weak_ptr<char> alive = lifetime_;
  undoManager_.push(
      "Update Outline",
      [alive, step = std::move(step)] {
        // The token expires when the controller is destroyed or reloads. The check has to come
        // first, since the step may use a controller or nodes that are gone.
        if (!alive.expired()) step();
        return ui::Future<void>::fromValue();
      },
      lifetime_.get());
}

void UIOutlineViewController::pushStep(std::string label, std::function<void()> step) {
  std::weak_ptr<char> alive = lifetime_;
  undoManager_.push(
      std::move(label),
      [this, alive, step = std::move(step)] {
        if (alive.expired()) return ui::Future<void>::fromValue();
        // Unlike registerUndo(), this hands back a future that completes once the step has really
        // run, which may be after an animation.
        return whenSettled(step);
      },
      lifetime_.get());
}

ui::Future<void> UIOutlineViewController::whenSettled(std::function<void()> step) {
  // When idle the step runs before this returns, so a caller sees its effect at once.
  if (!busy()) {
    step();
    return ui::Future<void>::fromValue();
  }
  SettledStep waiting{std::move(step), {}};
  // Taken before the entry is moved into the queue, as `waiting` is spent afterwards.
  ui::Future<void> future = waiting.done.future();
  settledSteps_.push_back(std::move(waiting));
  return future;
}

void UIOutlineViewController::runSettledSteps() {
  // Checked again after each step, because one may start an animation; the rest then wait for the
  // next onAnimationEnd.
  while (!settledSteps_.empty() && !busy()) {
    // Taken off the queue before it runs, so a step that queues another does not disturb the entry
    // in use. Steps run in the order they arrived.
    SettledStep next = std::move(settledSteps_.front());
    settledSteps_.erase(settledSteps_.begin());
    next.step();
    next.done.complete();
  }
}

// Asks for a frame without changing any row, so that the item builder sees the current titles and
// editing node.
void UIOutlineViewController::rebuildRows() { theatre_->scheduleFrame([] {}); }

// --- UIOutlineView ---

ui::WidgetRef UIOutlineView::build(ui::BuildContext&) const {
  UIOutlineViewController* controller = args.controller;
  // Copied so that the row builder does not depend on this widget object; the controller is
  // captured as a pointer and must outlive the rows.
  ItemBuilder itemBuilder = args.itemBuilder;
  return TheatreWidget<UIOutlineNodePtr>({
      .controller = &controller->theatreController(),
      .itemBuilder =
          [controller, itemBuilder](ui::BuildContext& context, int, const UIOutlineNodePtr& node) {
            // The flag is worked out when a row is built, which is why startEditing() and
            // endEditing() call rebuildRows().
            return itemBuilder(context, node, node == controller->editingNode());
          },
  });
}

}  // namespace folivra
