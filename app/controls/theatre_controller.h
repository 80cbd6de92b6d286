#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/src/undo_manager.h"
#include "controls/theatre_intent.h"
#include "controls/theatre_item.h"
#include "controls/theatre_log.h"
#include "controls/theatre_view.h"
#include "ui/foundation/timer.h"
#include "ui/widgets/focus_manager.h"

namespace folivra {

// The named options of a theatre controller, in alphabetical order so that
// designated initializers read like the call they replace.
template <class X>
struct TheatreOptions {
  bool canRequestFocus = true;
  double childAspectRatio = 1;
  double crossAxisSpacing = 0;
  // The focus scope the theatre uses instead of its own.
  ui::FocusScopeNode* focusNode = nullptr;
  // Tree: the hidden descendants that a drop onto an item exposes.
  std::function<std::optional<std::vector<X>>(const X&)> getCollapsedDescendants = {};
  // Tree: the items dragged along with an item.
  std::function<std::vector<X>(const X&)> getDescendantsForDraggingItem = {};
  // Tree: the horizontal indent of an item's row.
  std::function<double(const X&)> getItemIndent = {};
  // Whether the owner is closing; animations then take no time.
  std::function<bool()> isClosing = {};
  TheatreLayoutType layoutType = TheatreLayoutType::list;
  double mainAxisSpacing = 0;
  double maxCrossAxisExtent = 0;
  std::function<void(int index, const std::vector<X>& items)> onDidInsert = {};
  std::function<void(const TheatrePosition<X>& position, const std::vector<X>& items)> onWillReorderByDragging = {};
  std::function<void(const std::optional<X>& item, UISelectionChangedCause cause)> onWillSelect = {};
  // False keeps no undo entries: a list whose owner holds costly items
  // and offers no undo of its own would otherwise keep every removed one.
  bool recordsUndo = true;
  bool selectWhenDragging = false;
  std::optional<X> selectedItem = {};
  // Tree mode: no undo entries, no queued operations, indented rows.
  bool tree = false;
};

// The model of a theatre: an ordered collection of the owner's data items
// (compared with ==) shown as rows or cells, with one selection, and changed
// by insert, delete, reorder and replace with short animations and undo
// entries. It decides whether a change is animated, recorded, performed at
// once or queued, and calls the owner back; the attached view's stage runs
// the animations and commits each change through doInsert, doDelete and
// doReorder.
//
// At most one animated change runs at a time: while one is pending the
// controller is immutable, public inserts and deletes are queued (flat) or
// dropped (tree), and the internal operations are refused. Refusals are log
// lines; nothing fails to the caller. Loop thread only.
template <class X>
class TheatreController {
 public:
  using Item = TheatreItem<X>;
  using ItemPtr = TheatreItemPtr<X>;
  using Position = TheatrePosition<X>;
  using IntentHandler = std::function<bool(const TheatreIntent&)>;

  struct InsertOptions {
    // Default: right after the selected item, else at the end.
    std::optional<int> index = {};
    // Select the last inserted item once the insert is committed.
    bool select = false;
    bool skipAnimation = false;
  };

  // Without an undo manager the controller keeps its own, which runs no step
  // while the controller is immutable. An owner's undo manager is used with
  // its own rules and must outlive the controller.
  TheatreController(IntentHandler intentHandler, std::vector<X> items, Axis dropAxis, Axis scrollAxis,
                    UndoManager* undoManager = nullptr, TheatreOptions<X> options = {})
      : tree(options.tree),
        recordsUndo(options.recordsUndo),
        layoutType(options.layoutType),
        selectWhenDragging(options.selectWhenDragging),
        canRequestFocus(options.canRequestFocus),
        focusNode(options.focusNode),
        isClosing(std::move(options.isClosing)),
        getDescendantsForDraggingItem(std::move(options.getDescendantsForDraggingItem)),
        getItemIndent(std::move(options.getItemIndent)),
        getCollapsedDescendants(std::move(options.getCollapsedDescendants)),
        onWillReorderByDragging(std::move(options.onWillReorderByDragging)),
        intentHandler(std::move(intentHandler)),
        scrollAxis(scrollAxis),
        dropAxis(dropAxis),
        itemSpacing(options.crossAxisSpacing),
        maxCrossAxisExtent(options.maxCrossAxisExtent),
        childAspectRatio(options.childAspectRatio),
        mainAxisSpacing(options.mainAxisSpacing),
        crossAxisSpacing(options.crossAxisSpacing),
        onWillSelect(std::move(options.onWillSelect)),
        onDidInsert(std::move(options.onDidInsert)) {
    if (undoManager) {
      undoManager_ = undoManager;
    } else {
      ownUndoManager_ = std::make_unique<UndoManager>([this] { return !immutable(); }, [this] { rebuild(); }, [] {});
      undoManager_ = ownUndoManager_.get();
    }
    reload(std::move(items), std::move(options.selectedItem));
  }

  TheatreController(const TheatreController&) = delete;
  TheatreController& operator=(const TheatreController&) = delete;
  virtual ~TheatreController() = default;

  // --- Configuration, fixed at construction ---
  const bool tree;
  const bool recordsUndo;
  const TheatreLayoutType layoutType;
  const bool selectWhenDragging;
  const bool canRequestFocus;
  // Owned by the owner, who keeps it as long as the theatre is shown.
  ui::FocusScopeNode* const focusNode;
  const std::function<bool()> isClosing;
  const std::function<std::vector<X>(const X&)> getDescendantsForDraggingItem;
  const std::function<double(const X&)> getItemIndent;
  const std::function<std::optional<std::vector<X>>(const X&)> getCollapsedDescendants;
  const std::function<void(const Position&, const std::vector<X>&)> onWillReorderByDragging;
  // The owner's handler of keyboard intents; true means handled.
  const IntentHandler intentHandler;
  // Keyboard traversal in a list moves along the scroll axis; dragging
  // reorders along the drop axis.
  const Axis scrollAxis;
  const Axis dropAxis;
  // The gap between neighbouring items, as the drag placeholder sees it.
  const double itemSpacing;
  const double maxCrossAxisExtent;
  const double childAspectRatio;
  const double mainAxisSpacing;
  const double crossAxisSpacing;

  // --- Set by the owner ---
  std::function<void()> onAnimationEnd;
  std::function<void(const std::optional<X>& item, UISelectionChangedCause cause)> onWillSelect;
  std::function<void(const std::optional<X>& item)> onDidSelect;
  std::function<void(int index, const std::vector<X>& items)> onDidInsert;
  std::function<void(const std::vector<X>& items)> onDidDelete;
  std::function<void(const X& oldItem, const X& newItem)> onDidReplace;
  // The fixed main-axis extent of every row of a list, when it has one.
  std::optional<double> itemExtent;

  // --- Set by the outline view ---
  // The next insert or delete shows or hides tree rows: it animates without
  // laying out every row first and tells the owner nothing.
  bool isExpandingOrCollapsing = false;
  // While set, a selection does not take the keyboard focus.
  bool suppressFocusRequest = false;

  // --- State ---
  std::vector<X> items() const {
    std::vector<X> result;
    result.reserve(items_.size());
    for (const ItemPtr& record : items_) result.push_back(record->data());
    return result;
  }
  const std::optional<X>& selectedItem() const { return selectedItem_; }
  bool contains(const X& item) const { return indexOfItem(item) >= 0; }
  int indexOfItem(const X& item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i]->data() == item) return static_cast<int>(i);
    }
    return -1;
  }
  // The number of items once the pending and queued work is done.
  int lengthIncludePending() const {
    auto length = static_cast<int>(items_.size() + insertingItems_.size()) - static_cast<int>(deletingItems_.size());
    for (const PostponedOperation& operation : postponed_) {
      auto count = static_cast<int>(operation.items.size());
      length += operation.isInsert ? count : -count;
    }
    return length;
  }
  bool isAttached() const { return view_ != nullptr; }
  bool isAnimating() const {
    const TheatreStage<X>* stage = view_ ? view_->stage() : nullptr;
    return stage && stage->phase() != StagePhase::none;
  }
  // While immutable no insert, delete or reorder starts.
  bool immutable() const { return isAnimating() || !insertingItems_.empty() || !deletingItems_.empty(); }
  bool closing() const { return isClosing && isClosing(); }
  ui::Duration animationDuration() const {
    return closing() ? ui::Duration::zero() : ui::Duration(kTheatreAnimationDuration);
  }
  bool hasFocus() const { return view_ && view_->hasFocus(); }
  bool dragging() const { return view_ && view_->isDragging(); }
  ui::TextDirection textDirection() const { return view_ ? view_->textDirection() : ui::TextDirection::ltr; }
  UndoManager& undoManager() const { return *undoManager_; }
  bool canUndo() const { return undoManager_->canUndo(); }
  bool canRedo() const { return undoManager_->canRedo(); }
  bool canScroll() const { return canScroll_; }
  // False holds back scrolling rows into view; it turns true again by
  // itself after one animation.
  void setCanScroll(bool value) {
    canScroll_ = value;
    if (!value) canScrollTimer_ = ui::Timer(animationDuration(), [this] { canScroll_ = true; });
  }
  // The window rectangle of a displayed item's row; none when the item is
  // not displayed or its row is not laid out.
  std::optional<ui::Rect> getItemGlobalRect(const X& item) const {
    ItemPtr record = toInternalItemOrNull(item);
    return record ? record->globalRect() : std::nullopt;
  }
  // The records of displayed items in the given order; others are left out.
  std::vector<ItemPtr> itemsLoaderForData(const std::vector<X>& data) const {
    std::vector<ItemPtr> records;
    for (const X& item : data) {
      if (ItemPtr record = toInternalItemOrNull(item)) records.push_back(std::move(record));
    }
    return records;
  }
  // Runs `change` in a rebuild of the attached view; nothing when detached.
  void scheduleFrame(std::function<void()> change) {
    if (view_) view_->scheduleFrame(std::move(change));
  }

  // --- Changes ---
  void insert(std::vector<X> data, InsertOptions options = {}) {
    if (data.empty()) return;
    if (immutable()) {
      pushPostponedOperation({true, std::move(data), options.skipAnimation});
      return;
    }
    auto count = static_cast<int>(items_.size());
    int index = count;
    if (options.index) {
      index = std::clamp(*options.index, 0, count);
    } else if (selectedItem_ && contains(*selectedItem_)) {
      index = indexOfItem(*selectedItem_) + 1;
    }
    if (options.select) itemToSelectAfterInsert_ = data.back();
    std::optional<Position> position;
    if (index == count && count > 0) {
      position = Position{items_.back()->data(), Affinity::end};
    } else if (index < count) {
      position = Position{items_[index]->data(), Affinity::start};
    }
    std::vector<ItemPtr> records;
    for (X& item : data) records.push_back(makeItem(std::move(item)));
    insertInternal(position, std::move(records), options.skipAnimation);
  }

  void deleteItems(const std::vector<X>& data) {
    std::vector<ItemPtr> records = itemsLoaderForData(data);
    if (records.empty()) return;
    if (immutable()) {
      std::vector<X> displayed;
      for (const ItemPtr& record : records) displayed.push_back(record->data());
      pushPostponedOperation({false, std::move(displayed), false});
      return;
    }
    deleteInternal(std::move(records));
  }

  // Puts a new item in an old one's place at once, keeping the selection on
  // it. Allowed while immutable.
  void replace(const X& oldItem, const X& newItem) {
    int index = indexOfItem(oldItem);
    if (index < 0) {
      logTheatreWarning("[theatre] replace: " + describeTheatreData(oldItem) + " is no longer in the list");
      return;
    }
    items_[index] = makeItem(newItem);
    if (selectedItem_ && *selectedItem_ == oldItem) selectItem(newItem);
    if (onDidReplace) onDidReplace(oldItem, newItem);
    rebuild();
  }

  // Shows `data` afresh. The history of the controller's own undo manager
  // goes with the old records; an owner's undo manager keeps its history,
  // since it belongs to more than this list (its stale steps find their
  // records gone and do nothing).
  void reload(std::vector<X> data, std::optional<X> selected = std::nullopt) {
    if (ownUndoManager_) ownUndoManager_->reset();
    items_.clear();
    rebuild();
    for (X& item : data) items_.push_back(makeItem(std::move(item)));
    selectItem(selected);
  }

  void clear() {
    items_.clear();
    rebuild();
  }

  void selectItem(const std::optional<X>& item,
                  UISelectionChangedCause cause = UISelectionChangedCause::programmatically) {
    if (item == selectedItem_) return;
    if (onWillSelect) onWillSelect(item, cause);
    selectedItem_ = item;
    if (onDidSelect) onDidSelect(item);
    if (!view_) return;
    if (item) {
      if (ItemPtr record = toInternalItemOrNull(*item)) view_->scrollTo(record);
    }
    if (!suppressFocusRequest) requestFocus();
    rebuild();
  }
  void selectItemByUser(const std::optional<X>& item) { selectItem(item, UISelectionChangedCause::user); }

  // --- For the view, the stages, dragging and the outline view ---

  // Called by the view when it takes this controller, and when it is
  // disposed. Detaching stops the queue and commits, without animation, a
  // change that still waited for the view's layout.
  void attach(TheatreView<X>& view) { view_ = &view; }
  void detach(TheatreView<X>& view) {
    if (view_ != &view) return;
    view_ = nullptr;
    stopPostponedOperations();
    for (const auto& waiting : std::exchange(waitingForLayout_, {})) {
      if (auto commit = std::exchange(*waiting, nullptr)) commit();
    }
  }
  TheatreView<X>* view() const { return view_; }
  // Expires when the controller is destroyed: a view that an owner gives a
  // new controller may outlive the old one.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }
  TheatreStage<X>* stage() const { return view_ ? view_->stage() : nullptr; }
  // The displayed records in display order.
  const std::vector<ItemPtr>& records() const { return items_; }
  int indexOfRecord(const Item& record) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].get() == &record) return static_cast<int>(i);
    }
    return -1;
  }
  ItemPtr toInternalItemOrNull(const X& item) const {
    int index = indexOfItem(item);
    return index >= 0 ? items_[index] : nullptr;
  }
  ItemPtr positionToInternalItem(const Position& position) const { return toInternalItemOrNull(position.item); }
  // The index a position stands for; -1 when its item is not displayed.
  int positionToIndex(const Position& position) const {
    int index = indexOfItem(position.item);
    if (index < 0) return -1;
    return position.affinity == Affinity::start ? index : index + 1;
  }
  // A new record of a data item, for rows the stage adds.
  ItemPtr makeItem(X data) { return std::make_shared<Item>(*this, std::move(data)); }
  void requestFocus() {
    if (view_) view_->requestFocus();
  }

  // One record animates and leaves an "Insert" entry; several, or a skipped
  // animation, are committed at once without one.
  void insertInternal(const std::optional<Position>& position, std::vector<ItemPtr> records,
                      bool skipAnimation = false) {
    if (immutable()) {
      logTheatreWarning("Ignore INSERT during immutable!");
      return;
    }
    if (records.empty()) return;
    if (records.size() >= 2 || skipAnimation) {
      doInsert(position, std::move(records));
      handleAnimationEnd();
      // No stage runs to redraw the rows.
      rebuild();
      return;
    }
    ItemPtr record = records.front();
    insertingItems_.push_back(record->data());
    if (!tree) pushUndo("Insert", [this, record] { deleteInternal({record}); });
    animate(!isExpandingOrCollapsing, [position, records](TheatreStage<X>& stage) { stage.insert(position, records); },
            [this, position, records] { doInsert(position, records); });
  }

  void doInsert(const std::optional<Position>& position, std::vector<ItemPtr> records) {
    insertingItems_.clear();
    auto count = static_cast<int>(items_.size());
    int index = position ? positionToIndex(*position) : 0;
    // The place's item left the list meanwhile: the records still join it.
    if (index < 0 || index > count) index = count;
    items_.insert(items_.begin() + index, records.begin(), records.end());
    if (isExpandingOrCollapsing) return;
    if (onDidInsert) onDidInsert(index, dataOf(records));
    if (auto toSelect = std::exchange(itemToSelectAfterInsert_, std::nullopt)) selectItem(toSelect);
  }

  // One record animates and leaves a "Remove" entry; several are removed at
  // once without one. Records no longer displayed are left out.
  void deleteInternal(std::vector<ItemPtr> records) {
    if (immutable()) {
      logTheatreWarning("Ignore DELETE during immutable!");
      return;
    }
    std::erase_if(records, [](const ItemPtr& record) { return record->index() < 0; });
    if (records.empty()) return;
    for (const ItemPtr& record : records) deletingItems_.push_back(record->data());
    if (records.size() >= 2) {
      doDelete(std::move(records));
      handleAnimationEnd();
      rebuild();
      return;
    }
    ItemPtr record = records.front();
    int index = record->index();
    std::optional<Position> undoPosition;
    if (index > 0) undoPosition = Position{items_[index - 1]->data(), Affinity::end};
    if (!tree) pushUndo("Remove", [this, undoPosition, record] { insertInternal(undoPosition, {record}); });
    animate(!isExpandingOrCollapsing, [records](TheatreStage<X>& stage) { stage.remove(records); },
            [this, records] { doDelete(records); });
  }

  // The selection is cleared when its item goes; it never moves to a
  // neighbour by itself.
  void doDelete(const std::vector<ItemPtr>& records) {
    deletingItems_.clear();
    bool selectedGoes = std::ranges::any_of(
        records, [this](const ItemPtr& record) { return selectedItem_ && record->data() == *selectedItem_; });
    if (selectedGoes) selectItem(std::nullopt);
    std::erase_if(items_, [&](const ItemPtr& record) { return std::ranges::find(records, record) != records.end(); });
    if (isExpandingOrCollapsing) return;
    if (onDidDelete) onDidDelete(dataOf(records));
  }

  // Deletes the displayed records from `start` up to `end` (excluded). A
  // range cannot wait in the queue, since indexes shift meanwhile.
  void deleteRange(int start, int end) {
    auto count = static_cast<int>(items_.size());
    start = std::clamp(start, 0, count);
    end = std::clamp(end, start, count);
    if (start == end) return;
    if (immutable()) {
      logTheatreError("Ignore DELETE during immutable state [" + std::to_string(start) + ", " + std::to_string(end) +
               ")!\nBecause can't postpone DELETE operation with indexes, which would be changed after animation "
               "gets done!");
      return;
    }
    deleteInternal(std::vector<ItemPtr>(items_.begin() + start, items_.begin() + end));
  }

  // Moves a block of records to `position`, with `appendItems` shown right
  // after it; leaves a "Reorder" entry unless in a tree. False when refused
  // (immutable, or none of the records displayed): a drop then has no
  // animation to wait for.
  bool reorderInternal(const Position& position, std::vector<ItemPtr> records,
                       std::optional<std::vector<X>> appendItems = std::nullopt) {
    if (immutable()) {
      logTheatreWarning("Ignore REORDER during immutable!");
      return false;
    }
    std::erase_if(records, [](const ItemPtr& record) { return record->index() < 0; });
    if (records.empty()) return false;
    if (!tree) {
      if (std::optional<Position> undoPosition = reorderUndoPosition(records)) {
        pushUndo("Reorder", [this, undoPosition = *undoPosition, records] { reorderInternal(undoPosition, records); });
      }
    }
    animate(
        true,
        [position, records, appendItems](TheatreStage<X>& stage) { stage.reorder(position, records, appendItems); },
        [this, position, records, appendItems] {
          std::vector<ItemPtr> appended;
          if (appendItems) {
            for (const X& item : *appendItems) appended.push_back(makeItem(item));
          }
          doReorder(position, records, appended);
        });
    return true;
  }

  void doReorder(const Position& position, const std::vector<ItemPtr>& records,
                 const std::vector<ItemPtr>& appendRecords) {
    ItemPtr target = positionToInternalItem(position);
    if (!target || std::ranges::find(records, target) != records.end()) return;
    std::vector<ItemPtr> moved;
    for (const ItemPtr& record : records) {
      if (record->index() >= 0) moved.push_back(record);
    }
    std::erase_if(items_, [&](const ItemPtr& record) { return std::ranges::find(moved, record) != moved.end(); });
    int index = positionToIndex(position);
    items_.insert(items_.begin() + index, moved.begin(), moved.end());
    auto after = items_.begin() + index + static_cast<std::ptrdiff_t>(moved.size());
    items_.insert(after, appendRecords.begin(), appendRecords.end());
  }

  // Called by the stage when its animation has ended.
  void handleAnimationEnd() {
    isExpandingOrCollapsing = false;
    if (onAnimationEnd) onAnimationEnd();
  }

 private:
  struct PostponedOperation {
    bool isInsert;
    std::vector<X> items;
    bool skipAnimation;
  };

  static std::vector<X> dataOf(const std::vector<ItemPtr>& records) {
    std::vector<X> data;
    data.reserve(records.size());
    for (const ItemPtr& record : records) data.push_back(record->data());
    return data;
  }

  void rebuild() {
    if (view_) view_->scheduleFrame([] {});
  }

  // The step outlives the controller in an owner's undo manager; it then
  // does nothing.
  void pushUndo(std::string label, std::function<void()> inverse) {
    if (!recordsUndo) return;
    std::weak_ptr<char> alive = lifetime_;
    undoManager_->push(std::move(label), [alive, inverse = std::move(inverse)] {
      if (!alive.expired()) inverse();
      return ui::Future<void>::fromValue();
    });
  }

  // Hands a change to the stage, after the view has laid out every row when
  // `layoutFirst`. Without a view or stage the change is committed at once.
  void animate(bool layoutFirst, std::function<void(TheatreStage<X>&)> onStage, std::function<void()> commit) {
    auto waiting = std::make_shared<std::function<void()>>([this, commit = std::move(commit)] {
      commit();
      handleAnimationEnd();
    });
    waitingForLayout_.push_back(waiting);
    auto start = [this, alive = std::weak_ptr<char>(lifetime_), waiting, onStage = std::move(onStage)] {
      // Gone, or committed when the view went away.
      if (alive.expired() || !*waiting) return;
      std::erase(waitingForLayout_, waiting);
      auto commitNow = std::exchange(*waiting, nullptr);
      TheatreStage<X>* theStage = stage();
      if (theStage && theStage->phase() == StagePhase::none) {
        onStage(*theStage);
        return;
      }
      // Another change took the stage while these rows were laid out (a
      // reorder is not immutable until its animation starts, and an owner's
      // callback may change the list inside a commit). The stage would drop
      // it and leave the controller immutable for good: commit it plainly.
      if (theStage) logTheatreWarning("Commit without animation: the stage is animating");
      commitNow();
    };
    if (view_ && layoutFirst) {
      view_->forceToLayoutAllItems(std::move(start));
    } else {
      start();
    }
  }

  // Where undoing a move puts the block back: after the item before it, or
  // before the first item after it when it led the list.
  std::optional<Position> reorderUndoPosition(const std::vector<ItemPtr>& records) const {
    int index = records.front()->index();
    if (index > 0) return Position{items_[index - 1]->data(), Affinity::end};
    for (std::size_t i = 1; i < items_.size(); ++i) {
      if (std::ranges::find(records, items_[i]) == records.end()) return Position{items_[i]->data(), Affinity::start};
    }
    return std::nullopt;
  }

  void pushPostponedOperation(PostponedOperation operation) {
    if (tree) {
      logTheatreWarning("Can't postpone operation for (tree: true)!");
      return;
    }
    if (!operation.isInsert) {
      for (const X& item : operation.items) {
        if (std::ranges::find(deletingItems_, item) != deletingItems_.end()) {
          logTheatreWarning("[DELETE] " + describeTheatreData(item) + " is being deleted! skip");
          return;
        }
        for (const PostponedOperation& queued : postponed_) {
          if (!queued.isInsert && std::ranges::find(queued.items, item) != queued.items.end()) {
            logTheatreWarning("[DELETE] " + describeTheatreData(item) + " is already postponed list! skip");
            return;
          }
        }
      }
    }
    postponed_.push_back(std::move(operation));
    if (!postponedTimer_.isActive()) {
      postponedTimer_ = ui::Timer::periodic(kPostponedOperationPeriod, [this] { onPostponedOperationTimer(); });
    }
  }

  // One queued operation a tick, once the running animation is over.
  void onPostponedOperationTimer() {
    if (!view_) {
      stopPostponedOperations();
      return;
    }
    if (postponed_.empty()) {
      postponedTimer_.cancel();
      return;
    }
    if (immutable()) return;
    PostponedOperation operation = std::move(postponed_.front());
    postponed_.pop_front();
    if (operation.isInsert) {
      insert(std::move(operation.items), {.select = true, .skipAnimation = operation.skipAnimation});
    } else {
      deleteItems(operation.items);
    }
  }

  void stopPostponedOperations() {
    postponedTimer_.cancel();
    postponed_.clear();
  }

  static constexpr std::chrono::milliseconds kPostponedOperationPeriod{100};

  UndoManager* undoManager_ = nullptr;
  std::unique_ptr<UndoManager> ownUndoManager_;
  TheatreView<X>* view_ = nullptr;
  std::vector<ItemPtr> items_;
  std::vector<X> insertingItems_;
  std::vector<X> deletingItems_;
  std::deque<PostponedOperation> postponed_;
  ui::Timer postponedTimer_;
  ui::Timer canScrollTimer_;
  std::optional<X> selectedItem_;
  std::optional<X> itemToSelectAfterInsert_;
  bool canScroll_ = true;
  // Changes handed on for the view's layout, not yet given to the stage;
  // each is its commit without animation.
  std::vector<std::shared_ptr<std::function<void()>>> waitingForLayout_;
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace folivra
