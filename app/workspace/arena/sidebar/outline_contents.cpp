/*
 * Shows the document's outline as an editable tree whose selection follows the view. initState()
 * starts the load, and the first notice that finds the outline loaded builds the controller; until
 * then build() gives an empty box. Scrolling leads from the viewport's position through index_, a
 * list of items sorted by height in the document, to a selection, while a user's selection leads
 * the other way, to the viewport. Edits end in onDataChanged(), which remakes the index and the
 * widgets. Coroutines hold a weak reference to lifetime_ and stop once dispose() has reset it.
 */
#include "workspace/arena/sidebar/outline_contents.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "base/src/ui_clipboard.h"
#include "controls/buttons.h"
#include "controls/container_views/theatre_slot.h"
#include "controls/fast_double_tap_detector.h"
#include "l10n/app_localizations.h"
#include "native_menu_data.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/outline.h"
#include "pdf/src/page.h"
#include "pdf/src/text_selection_details.h"
#include "pdf/src/viewport.h"
#include "theme.h"
#include "trace/tracer.h"
#include "ui/animation/curves.h"
#include "ui/foundation/event_loop.h"
#include "ui/material/card.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/text.h"
#include "window.h"
#include "workspace/arena/page_locator.h"

namespace folivra {

namespace {

constexpr double kExpandBoxSize = 28;
constexpr double kTitleSize = 14;
constexpr double kToolbarIconSize = 16;

// The three actions of an item's context menu. They are this page's own:
// the menu binds each to its action for the one node it opened on.
using OutlineRenameIntent = NamedIntent<"OutlineRenameIntent">;
using OutlineChangeDestinationIntent = NamedIntent<"OutlineChangeDestinationIntent">;
using OutlineDeleteIntent = NamedIntent<"OutlineDeleteIntent">;

// Cuts spaces, tabs and line ends from both ends; text made of nothing else gives an empty string.
// For two spaces, "Intro" and a space, first is 2 and last is 6, so five characters are kept from
// index 2.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Walks the tree parent first, the given node included, and adds one entry per node. An item with
// no destination, or with a page outside the document, keeps the entry's default position. The
// entries point at the nodes' own data, so the index must be remade when the tree changes.
void collect(const UIOutlineNode& node, const Document& document, std::vector<OutlineIndexedEntry>& out) {
  OutlineIndexedEntry entry{&node.data(), {}};
  const std::optional<Destination>& destination = node.data().destination;
  const Document::PageList& pages = document.pages();
  if (destination && destination->page >= 0 && static_cast<std::size_t>(destination->page) < pages.size()) {
    // Offsets in a destination are relative to their page. They are turned into document
    // coordinates so that items on different pages can be compared by height.
    entry.position =
        PDFViewport::pageToDocument(destination->offset, *pages[static_cast<std::size_t>(destination->page)]);
  }
  out.push_back(entry);
  for (const UIOutlineNodePtr& child : node.children()) collect(*child, document, out);
}

}  // namespace

std::string OutlineIndexedEntry::toString() const {
  std::ostringstream text;
  text << "Offset(" << position.dx << ", " << position.dy << "), " << (item ? item->toString() : "null");
  return text.str();
}

// The order is by vertical position alone, ascending, which properItemForPositionY() relies on to
// stop early. Horizontal position plays no part.
std::vector<OutlineIndexedEntry> indexOutline(const UIOutlineNode& root, const Document& document) {
  std::vector<OutlineIndexedEntry> index;
  collect(root, document, index);
  // Stable, so that items at one place keep the tree's order.
  std::stable_sort(index.begin(), index.end(),
                   [](const OutlineIndexedEntry& a, const OutlineIndexedEntry& b) { return a.position.dy < b.position.dy; });
  return index;
}

// Finds the last entry at or above y. With entries at 0, 120, 120 and 400, a y of 120 or 399 gives
// the second one at 120, the later of the two in tree order. A y above the first entry, or an
// empty index, gives null.
const OutlineItem* properItemForPositionY(const std::vector<OutlineIndexedEntry>& index, double y) {
  const OutlineItem* found = nullptr;
  for (const OutlineIndexedEntry& entry : index) {
    if (entry.position.dy > y) break;
    found = entry.item;
  }
  return found;
}

// The document's outline as the tree's source, which also tells the page
// after every report of the tree: each edit, drag, undo and redo.
class OutlineContentsState::Source : public OutlineViewSource {
 public:
  Source(std::unique_ptr<OutlineViewSource> inner, std::function<void()> onEdited)
      : inner_(std::move(inner)), onEdited_(std::move(onEdited)) {}
  const OutlineItem& root() const override { return inner_->root(); }
  OutlineItem createNode(const OutlineViewNode* parent, std::optional<std::string> title, const OutlineItem* source,
                         std::optional<Destination> destination) override {
    return inner_->createNode(parent, std::move(title), source, std::move(destination));
  }
  void onOutlineViewDirty(std::shared_ptr<const OutlineViewNode> root) override {
    // The wrapped source takes the report first, so the page's callback runs after it has dealt
    // with the edit.
    inner_->onOutlineViewDirty(std::move(root));
    onEdited_();
  }
  std::vector<std::int64_t> pageIds() const override { return inner_->pageIds(); }
  void followPages(OutlineItem& item, const std::vector<std::int64_t>& before) const override {
    inner_->followPages(item, before);
  }

 private:
  std::unique_ptr<OutlineViewSource> inner_;
  std::function<void()> onEdited_;
};

OutlineContentsState::OutlineContentsState() = default;
OutlineContentsState::~OutlineContentsState() = default;

// Without an outline manager nothing is set up and the page stays an empty box. The direct call at
// the end serves an outline that was loaded already, whose notice may have gone out before the
// listener was added; if it is still loading, the call returns early.
void OutlineContentsState::initState() {
  SidebarState::initState();
  OutlineManager* manager = editor().outlineManager();
  if (!manager) return;
  ui::unawaited(manager->ensureLoaded(), "OutlineContents.load");
  managerListener_ = manager->addListener([this] { onOutlineManagerUpdated(); });
  onOutlineManagerUpdated();
}

void OutlineContentsState::dispose() {
  if (OutlineManager* manager = editor().outlineManager()) manager->removeListener(managerListener_);
  // The listener exists only if init() ran, so it is held as an optional and taken out as it is
  // removed.
  if (auto listener = std::exchange(addListener_, std::nullopt)) sidebar().addOutlineNotifier().removeListener(*listener);
  if (follower_) follower_->dispose();
  menuTimer_.cancel();
  renameTimer_.cancel();
  titleRenameTimer_.cancel();
  // The timers are cancelled above, but a coroutine or a posted task can't be called back. They
  // find their weak reference expired and end without touching the state.
  lifetime_.reset();
  SidebarState::dispose();
}

// The first notice with a loaded outline goes to init(). Later ones matter when the revision
// differs from the one the tree was built from; a notice with the same revision changes nothing
// here.
void OutlineContentsState::onOutlineManagerUpdated() {
  OutlineManager* manager = editor().outlineManager();
  if (!manager || !manager->isLoaded()) return;
  if (!initialized_) {
    init();
  } else if (controller_ && manager->revision() != builtRevision_) {
    // The outline was read again after the pages changed: the items go to
    // their pages' new places.
    builtRevision_ = manager->revision();
    // The revision is recorded before the reload starts, so a further notice of the same revision
    // does not start a second one while this one waits.
    ui::unawaited(reloadTree(), "OutlineContents.reload");
  }
}

ui::Future<void> OutlineContentsState::reloadTree() {
  std::weak_ptr<int> alive = lifetime_;
  co_await controller_->reloadFromSource();
  // Both the state and its controller are checked again, since the page may have been disposed
  // during the wait. The index is then remade before a selection is looked up in it.
  if (alive.expired() || !controller_) co_return;
  onDataChanged();
  selectProperItemReflectViewportPosition();
}

// Runs once, as initialized_ is set at the start and onOutlineManagerUpdated() tests it. The order
// matters: the controller comes before the index that is read from its tree, and the index before
// the first selection that is looked up in it.
void OutlineContentsState::init() {
  initialized_ = true;
  builtRevision_ = editor().outlineManager()->revision();
  std::weak_ptr<int> alive = lifetime_;
  auto source = std::make_unique<Source>(outlineViewSourceOf(*editor().outlineManager()), [this, alive] {
    // controller_ is still null while the controller is being constructed with this source, so a
    // report made that early is dropped.
    if (alive.expired() || !controller_) return;
    onDataChanged();
  });
  controller_ = std::make_unique<UIOutlineViewController>(
      std::move(source), &focusNode(),
      [this](const TheatreIntent& intent) { return handleIntentFromCollectionView(intent); },
      workspace().undoManager(), UIClipboard::application());
  controller_->onWillSelect = [this](const UIOutlineNodePtr& node, UISelectionChangedCause cause) {
    onWillSelect(node, cause);
  };
  rebuild();
  // With no viewport there is no follower, and follower_ stays null; its users test for that.
  if (PDFViewport* viewport = workspace().viewport()) {
    // Held back while the page does not show; its own moves are skipped.
    follower_ = std::make_unique<PDFViewportPositionListener>(
        *viewport, "Outlines", [this] { return active() && sidebar().visible(); },
        [this] { selectProperItemReflectViewportPosition(); }, PDFViewportPositionListenType::position);
  }
  indexItems();
  selectProperItemReflectViewportPosition();
  addListener_ = sidebar().addOutlineNotifier().addListener([this] { onAddOutlineItemWithCurrentSelection(); });
}

// The entries hold plain pointers into the tree and are sorted by destination. Call this after a
// change to either, before the next lookup by position. Without a controller the index is emptied.
void OutlineContentsState::indexItems() {
  index_ = controller_ ? indexOutline(*controller_->root(), editor().document()) : std::vector<OutlineIndexedEntry>{};
}

// Selects the item that covers a height in the document. When no entry lies at or above y, or the
// controller can't find the item, the selection stays as it was.
void OutlineContentsState::selectProperItemForPositionY(double y) {
  if (!controller_) return;
  const OutlineItem* item = properItemForPositionY(index_, y);
  if (!item) return;
  UIOutlineNodePtr node = controller_->find(*item);
  if (!node) return;
  // A node inside a collapsed item stands for its nearest shown ancestor.
  while (!node->isRoot() && !node->exposed() && node->parent()) node = node->parent()->shared_from_this();
  // The walk up can end on a node without a parent that is still not shown. Then there is no row
  // to select.
  if (!node->exposed()) return;
  // The root is in the index as well but stands for no item, so landing on it clears the
  // selection. Both branches use selectNoCallback() rather than selectItem(), because this
  // selection follows the view and is not a choice made by the user.
  if (node->isRoot()) {
    controller_->selectNoCallback(nullptr);
  } else {
    controller_->selectNoCallback(node);
  }
  rebuild();
}

void OutlineContentsState::selectProperItemReflectViewportPosition() {
  if (PDFViewport* viewport = workspace().viewport()) selectProperItemForPositionY(viewport->documentPosition().dy);
}

// Timers, coroutines and listeners come through here, and they can do so when the state is not
// mounted; setState() is skipped then.
void OutlineContentsState::rebuild() {
  if (mounted()) setState();
}

ui::WidgetRef OutlineContentsState::build(ui::BuildContext& context) {
  if (!initialized_) {
    // The placeholder already carries the page's focus node, so the page can take the focus while
    // the outline loads.
    return ui::FocusScope({
        .node = &focusNode(),
        .autofocus = true,
        .debugLabel = focusNode().debugLabel(),
        .child = ui::SizedBox::expand(),
    });
  }
  // The scrolling done while the page was hidden, taken once.
  if (follower_) follower_->applyPendingChanges();
  UIOutlineViewController* controller = controller_.get();
  ui::Widgets area{UIOutlineView({
      .key = ui::ValueKey("OutlineView"),
      .controller = controller,
      .itemBuilder = [this](ui::BuildContext& rowContext, const UIOutlineNodePtr& node, bool isEditing) {
        return buildItem(rowContext, node, isEditing);
      },
  })};
  // Order in the stack is order of painting: the guide goes over the tree, and the menu frame over
  // both. Both ignore the pointer, so the tree below still gets the clicks.
  if (controller->isEmpty()) area.push_back(ui::Positioned::fill(buildEmptyView(context)));
  area.push_back(ui::Positioned::fill(overlay(context)));
  return ui::Column({
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children =
          {
              ui::Expanded({.child = ui::Stack({.key = treeAreaKey_, .fit = ui::StackFit::expand, .children = std::move(area)})}),
              ui::Divider({.height = 1, .thickness = 0.5, .indent = 16, .endIndent = 16}),
              buildToolbar(context),
          },
  });
}

// Builds one row with separate handlers for the expander, the title and the row around them. The
// expander toggles the item, the title can also start a rename or a double click, and the row
// selects, or opens the menu on a secondary tap.
ui::WidgetRef OutlineContentsState::buildItem(ui::BuildContext& context, const UIOutlineNodePtr& node,
                                              bool isEditing) {
  const ui::ThemeData& theme = ui::Theme::of(context);
  const bool isSelected = controller_->selected() == node;
  // A leaf gets an empty box of the expander's size, so that titles on one level line up whether
  // or not they have children.
  ui::WidgetRef expandBox = ui::SizedBox({.width = kExpandBoxSize, .height = kExpandBoxSize});
  if (!node->children().empty()) {
    expandBox = ui::GestureDetector({
        .key = ui::ValueKey("OutlineExpand/" + node->data().title),
        .onTap = [this, node] { controller_->toggleExpanded(node); },
        .behavior = ui::HitTestBehavior::opaque,
        .child = ui::SizedBox({
            .width = kExpandBoxSize,
            .height = kExpandBoxSize,
            .child = ui::Center({.child = SVGIcon({
                                     .name = node->expanded() ? "arrow-down-1" : "arrow-right-1",
                                     .selected = isSelected,
                                     .selectedColor = ui::Colors::white,
                                     .size = 12,
                                     .matchTextDirection = true,
                                 })}),
        }),
    });
  }
  const ui::Color titleColor = isSelected ? ui::Colors::white : ThemeEx::of(context).textColor;
  // The title starts beside its expander, so that the indent shows the nesting in either reading direction.
  const ui::Alignment titleAlignment = ui::Directionality::of(context) == ui::TextDirection::rtl
                                           ? ui::Alignment::centerRight()
                                           : ui::Alignment::centerLeft();
  // While the node is being edited, the controller's editor takes the title's place and neither
  // handler is there. Otherwise the listener reports the raw release with its time to
  // onTitleReleased(), and the detector reports the finished tap to onSelectNodeByUser().
  ui::WidgetRef title =
      isEditing ? controller_->buildEditor(context)
                : ui::WidgetRef(ui::Listener({
                      .onPointerUp = [this, node](const ui::PointerEvent& event) {
                        onTitleReleased(node, event.timeStamp);
                      },
                      .child = ui::GestureDetector({
                          .key = ui::ValueKey("OutlineTitle/" + node->data().title),
                          .onTap = [this, node] { onSelectNodeByUser(node); },
                          .behavior = ui::HitTestBehavior::opaque,
                          .child = ui::Align({
                              .alignment = titleAlignment,
                              .child = ui::Text(node->data().title,
                                                {.style = {.color = titleColor, .fontSize = kTitleSize},
                                                 .softWrap = false,
                                                 .overflow = ui::TextOverflow::ellipsis,
                                                 .maxLines = 1}),
                          }),
                      }),
                  }));
  std::optional<ui::Color> fill;
  // An unselected row has no fill. A selected one takes the active colour while the tree has the
  // focus and a constant one when it does not.
  if (isSelected) fill = controller_->hasFocus() ? theme.toggleableActiveColor() : kInactiveSelection;
  // The indent is the node's level times kIndentPerLevel, with a level below zero counted as zero,
  // so the width can't go negative.
  return ui::GestureDetector({
      .key = ui::ValueKey("OutlineRow/" + node->data().title),
      .onTap = [this, node] { controller_->selectItem(node, UISelectionChangedCause::user); },
      .onSecondaryTapDown = [this, node](const ui::TapDownDetails& details) {
        onSecondaryTap(node, details.globalPosition);
      },
      .behavior = ui::HitTestBehavior::opaque,
      .child = ui::Container({
          .color = fill,
          .height = OutlineContents::kRowHeight,
          .child = ui::Row({.children = {
                                ui::AnimatedContainer({
                                    .width = std::max(node->level(), 0) * OutlineContents::kIndentPerLevel,
                                    .duration = OutlineContents::kIndentTime,
                                    .curve = ui::Curves::easeInOut,
                                }),
                                expandBox,
                                ui::Expanded({.child = title}),
                            }}),
      }),
  });
}

void OutlineContentsState::onSecondaryTap(const UIOutlineNodePtr& node, ui::Offset globalPosition) {
  // The target is set and the page rebuilt before the timer starts, so the frame around the row
  // can be drawn ahead of the menu.
  menuTarget_ = node;
  rebuild();
  menuTimer_ = ui::Timer(OutlineContents::kMenuDelay, [this, node, globalPosition] {
    if (mounted()) ui::unawaited(showContextMenu(globalPosition, node), "OutlineContents.menu");
  });
}

// Draws the frame around the row whose menu is open. With no target, or when the row or the tree
// area has no rectangle, it gives an empty box instead.
ui::WidgetRef OutlineContentsState::overlay(ui::BuildContext& context) {
  if (!menuTarget_ || !controller_) return ui::IgnorePointer({.child = ui::SizedBox::shrink()});
  std::optional<ui::Rect> row = controller_->getNodeGlobalRect(menuTarget_);
  std::optional<ui::Rect> area = treeAreaKey_.rect();
  if (!row || !area) return ui::IgnorePointer({.child = ui::SizedBox::shrink()});
  const bool isSelected = controller_->selected() == menuTarget_;
  const ui::Color color = isSelected ? ui::Colors::white : ui::Theme::of(context).toggleableActiveColor();
  // Both rectangles are global, so the area's origin is taken off to place the frame within the
  // stack. A row at left 100, top 240, 200 wide and 30 high, in an area at 100, 200, gives a frame
  // at 8, 42, 184 wide and 26 high. The sizes stop at zero for a very small row.
  return ui::IgnorePointer({.child = ui::Stack({.children = {ui::Positioned({
                                                   .left = row->left - area->left + 8,
                                                   .top = row->top - area->top + 2,
                                                   .width = std::max(row->width() - 16, 0.0),
                                                   .height = std::max(row->height() - 4, 0.0),
                                                   .child = ui::Container({
                                                       .key = ui::ValueKey("OutlineMenuFrame"),
                                                       .decoration = ui::BoxDecoration{
                                                           .border = ui::Border::all({.color = color, .width = 2}),
                                                           .borderRadius = ui::BorderRadius::circular(4)},
                                                   }),
                                               })}})});
}

// A click on the selected title renames it once no second click has made
// it a double click, which opens or closes the item instead.
void OutlineContentsState::onSelectNodeByUser(const UIOutlineNodePtr& node) {
  // This tap belongs to the release that has just completed a double click, and
  // onDoubleClickTitle() has already dealt with it.
  if (doubleClicked_ == node) return;
  if (controller_->selected() == node && !controller_->editingNode()) {
    titleRenameTimer_ = ui::Timer(FastDoubleTapDetector::kLimit, [this, node] {
      // The selection may have moved, or another edit begun, while the timer ran, so the
      // conditions are tested again before the rename starts.
      if (mounted() && controller_ && controller_->selected() == node && !controller_->editingNode()) edit(node);
    });
    return;
  }
  controller_->selectItem(node, UISelectionChangedCause::user);
}

// The rows are built anew as the selection changes, so the releases that
// make a double click are told apart here rather than in the row.
void OutlineContentsState::onTitleReleased(const UIOutlineNodePtr& node, ui::Duration at) {
  // The two releases must be on the same node and less than kLimit apart. A release that comes too
  // late, or on another title, becomes the first of a new pair.
  const bool second = lastTitleRelease_ && lastTitleRelease_->first == node &&
                      at - lastTitleRelease_->second < FastDoubleTapDetector::kLimit;
  if (!second) {
    lastTitleRelease_ = {node, at};
    return;
  }
  // Forgetting the pair keeps a third quick click from making a second double click with the one
  // before it: of three quick releases, the first two toggle the item and the third starts afresh.
  lastTitleRelease_.reset();
  onDoubleClickTitle(node);
}

// A double click on a title opens or closes the item; its first click
// already went there. Neither click renames: the rename the first one
// would start on a selected item is called off. The release that ends
// the double click arrives here before its tap does.
void OutlineContentsState::onDoubleClickTitle(const UIOutlineNodePtr& node) {
  if (!controller_) return;
  titleRenameTimer_.cancel();
  doubleClicked_ = node;
  std::weak_ptr<int> alive = lifetime_;
  // The mark is needed just for the tap that follows this release. It is cleared from the event
  // loop, because a mark left standing would make onSelectNodeByUser() ignore later clicks on this
  // title.
  ui::EventLoop::current().post([this, alive] {
    if (!alive.expired()) doubleClicked_ = nullptr;
  });
  controller_->toggleExpanded(node);
  rebuild();
}

// A selection made by the user moves the view to the item's destination. Other causes return at
// once, so a selection that follows the view does not move the view in turn.
void OutlineContentsState::onWillSelect(const UIOutlineNodePtr& node, UISelectionChangedCause cause) {
  if (cause != UISelectionChangedCause::user) return;
  if (node) {
    const std::optional<Destination>& destination = node->data().destination;
    // Only a move that happens is skipped: a mark left for an item without
    // a place would swallow the user's next scroll instead.
    if (destination && destination->page >= 0 &&
        destination->page < static_cast<int>(editor().document().pages().size()) && follower_) {
      // Must come before the move, so that the follower passes over it and does not select again
      // from the new position. In a document of 10 pages a destination on page index 9 sets the
      // mark; index 10 does not.
      follower_->skipNext();
    }
    workspace().goToDestination(destination);
  }
  rebuild();
}

// Dismiss and next focus both hand the keyboard back to the editor, and the rebuild lets the
// selected row change to its unfocused colour. False tells the caller that the intent was not
// handled here.
bool OutlineContentsState::handleIntentFromCollectionView(const TheatreIntent& intent) {
  if (intent.kind == TheatreIntentKind::dismiss || intent.kind == TheatreIntentKind::nextFocus) {
    editor().requestFocus();
    rebuild();
    return true;
  }
  return false;
}

// The node is taken by value, since the coroutine goes on after the caller's reference may have
// ended. It waits for the menu, then takes the frame off the row.
ui::Future<void> OutlineContentsState::showContextMenu(ui::Offset globalPosition, UIOutlineNodePtr node) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  std::weak_ptr<int> alive = lifetime_;
  if (window && mounted()) {
    const AppLocalizations& texts = AppLocalizations::of(context());
    auto menu = std::make_shared<NativeMenuData>(
        "", std::vector<NativeMenuItemData>{
                {.label = std::string(texts.rename()), .intent = std::make_shared<OutlineRenameIntent>()},
                {.label = std::string(texts.changeDestination()),
                 .intent = std::make_shared<OutlineChangeDestinationIntent>()},
                NativeMenuItemData::separator,
                {.label = std::string(texts.remove()), .intent = std::make_shared<OutlineDeleteIntent>()},
            });
    // Wraps a menu action so that it does nothing once the page is gone. The weak reference is
    // tested first, because mounted() and controller_ are themselves read through this.
    auto guarded = [this, alive](std::function<void()> action) {
      return [this, alive, action = std::move(action)](const IntentPtr&) {
        if (!alive.expired() && mounted() && controller_) action();
      };
    };
    // The actions are keyed by the type names of the intents in the menu items above. An item
    // added there needs its entry here too.
    IntentActions actions;
    actions.emplace(OutlineRenameIntent().typeName(), guarded([this, node] { edit(node); }));
    actions.emplace(OutlineChangeDestinationIntent().typeName(), guarded([this, node] {
                      ui::unawaited(chooseDestination(node), "OutlineContents.destination");
                    }));
    actions.emplace(OutlineDeleteIntent().typeName(), guarded([this, node] { deleteItem(node); }));
    co_await window->popupNativeMenu(nullptr, globalPosition, std::move(menu), std::move(actions));
  }
  // Without a window or a mounted state the menu is skipped, but the frame set by onSecondaryTap()
  // is still removed here.
  if (alive.expired()) co_return;
  menuTarget_ = nullptr;
  rebuild();
}

ui::Future<void> OutlineContentsState::chooseDestination(UIOutlineNodePtr node) {
  if (!mounted() || !node) co_return;
  std::weak_ptr<int> alive = lifetime_;
  // The locator holds the editor through the tab that owns it.
  std::shared_ptr<Editor> shared(sharedWorkspace(), &editor());
  std::optional<Destination> picked = co_await showPageLocatorDialog(context(), shared, node->data().destination);
  // No pick leaves the item's destination as it was.
  if (alive.expired() || !picked) co_return;
  node->data().destination = *picked;
  // The index is sorted by destination, so it is remade as soon as the place has changed;
  // otherwise scrolling would go on selecting this item at its old height.
  onDataChanged();
  node->markDirty();
}

ui::WidgetRef OutlineContentsState::buildToolbar(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const bool hasSelection = controller_ && controller_->selected() != nullptr;
  // An empty action makes a disabled button: the icon is drawn as such and onPressed stays empty.
  // The test is made before the action is moved into the wrapper, which records the press and then
  // runs it.
  auto button = [](std::string icon, std::string_view tooltip, std::string tracer, std::function<void()> action) {
    const bool enabled = static_cast<bool>(action);
    std::function<void()> pressed;
    if (enabled) {
      pressed = [tracer, action = std::move(action)] {
        TRACE_BUTTON(tracer);
        action();
      };
    }
    // Braced initialisers are evaluated in order, so the key copies tracer before debugLabel moves
    // it away. Keep the key ahead of it.
    return MyIconButton({
        .key = ui::ValueKey(tracer),
        .icon = SVGIcon({.name = std::move(icon), .enabled = enabled, .size = kToolbarIconSize}),
        .onPressed = std::move(pressed),
        .tooltip = std::string(tooltip),
        .debugLabel = std::move(tracer),
    });
  };
  // Turns a member function into a toolbar action, or into an empty one when nothing is selected.
  // The node is looked up at the press and not at the build, so the action goes to the item
  // selected at that moment.
  auto onSelected = [this, hasSelection](void (OutlineContentsState::*action)(const UIOutlineNodePtr&)) {
    std::function<void()> run;
    if (hasSelection) {
      run = [this, action] {
        if (UIOutlineNodePtr node = controller_->selected()) (this->*action)(node);
      };
    }
    return run;
  };
  std::function<void()> add;
  if (initialized_) add = [this] { create(std::nullopt, std::nullopt); };
  std::function<void()> changeDestination;
  // Written out instead of using onSelected(), since chooseDestination() returns a future and
  // takes its node by value, and so does not match that signature.
  if (hasSelection) {
    changeDestination = [this] {
      if (UIOutlineNodePtr node = controller_->selected()) {
        ui::unawaited(chooseDestination(node), "OutlineContents.destination");
      }
    };
  }
  return ui::Padding({
      .padding = ui::EdgeInsets::all(6),
      .child = ui::Row({
          .mainAxisAlignment = ui::MainAxisAlignment::center,
          .children =
              {
                  button("add", texts.add(), "Outline.Add", std::move(add)),
                  button("bin-1", texts.remove(), "Outline.Delete", onSelected(&OutlineContentsState::deleteItem)),
                  button("pencil-write-3", texts.rename(), "Outline.Rename", onSelected(&OutlineContentsState::edit)),
                  button("cursor-target-1", texts.changeDestination(), "Outline.ChangeDestination",
                         std::move(changeDestination)),
              },
      }),
  });
}

// A missing title is passed on as missing, as the Add button does, and is not the same as an empty
// one. A title that is given is trimmed, so a selection of nothing but spaces arrives as an empty
// string.
void OutlineContentsState::create(std::optional<std::string> title, std::optional<Destination> destination) {
  if (!controller_) return;
  if (title) title = trimmed(*title);
  controller_->create(std::move(title), std::move(destination));
  onDataChanged();
}

void OutlineContentsState::deleteItem(const UIOutlineNodePtr& node) {
  if (!controller_) return;
  // The index is remade right after the deletion, so that a lookup by position works from the tree
  // as it now stands.
  controller_->deleteNode(node);
  onDataChanged();
}

void OutlineContentsState::edit(const UIOutlineNodePtr& node) {
  if (controller_) controller_->startEditing(node);
}

// The index comes before the rebuild, because build() may apply scrolling held back by the
// follower, and that looks items up in the index.
void OutlineContentsState::onDataChanged() {
  indexItems();
  rebuild();
}

void OutlineContentsState::onAddOutlineItemWithCurrentSelection() {
  // Brings the selection to the item at the view's position first; the addition itself is left to
  // a later turn of the event loop.
  selectProperItemReflectViewportPosition();
  std::weak_ptr<int> alive = lifetime_;
  ui::EventLoop::current().post([this, alive] {
    if (!alive.expired()) ui::unawaited(addItemFromSelection(), "OutlineContents.addFromSelection");
  });
}

// Makes an outline item from the selected text: its text becomes the title and its top left corner
// the destination. Then the new item goes into rename.
ui::Future<void> OutlineContentsState::addItemFromSelection() {
  std::weak_ptr<int> alive = lifetime_;
  TextSelectionDetails details = co_await editor().currentTextSelectionDetails();
  if (alive.expired() || !controller_) co_return;
  const int page = details.firstPage();
  const Document::PageList& pages = editor().document().pages();
  // Checked after the wait against the document's present page list. A first page outside it, such
  // as a negative one, adds nothing.
  if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) co_return;
  const ui::Offset corner = details.enclosedRect().topLeft();
  // create() is given no parent, so the selection is first moved to the item that covers the
  // corner. The lookup needs document coordinates, while the destination below keeps the corner
  // relative to its page, the form that collect() converts.
  selectProperItemForPositionY(PDFViewport::pageToDocument(corner, *pages[static_cast<std::size_t>(page)]).dy);
  create(details.text, Destination{page, corner, 1.0, true});
  renameSelectedLater();
}

void OutlineContentsState::renameSelectedLater() {
  // While the controller is busy the callback sets the same timer again, so the rename is tried at
  // intervals of kRenameDelay until the controller is free. It gives up when the state is no
  // longer mounted or nothing is selected.
  renameTimer_ = ui::Timer(OutlineContents::kRenameDelay, [this] {
    if (!mounted() || !controller_) return;
    // Until the new row is in place the selection is still the item before
    // it, which must not go into rename.
    if (controller_->busy()) {
      renameSelectedLater();
      return;
    }
    if (UIOutlineNodePtr node = controller_->selected()) edit(node);
  });
}

ui::WidgetRef OutlineContentsState::buildEmptyViewRow(const std::string& number, std::string_view text,
                                                      const ui::TextStyle& style) {
  // The number has a column of fixed width, so the texts of the three steps start at the same edge
  // and a second line stays clear of the number.
  return ui::Padding({
      .padding = ui::EdgeInsets::symmetric(0, 4),
      .child = ui::Row({
          .crossAxisAlignment = ui::CrossAxisAlignment::start,
          .children = {ui::SizedBox({.width = 22, .child = ui::Text(number, {.style = style})}),
                       ui::Expanded({.child = ui::Text(std::string(text), {.style = style,
                                                                           .overflow = ui::TextOverflow::ellipsis,
                                                                           .maxLines = 2})})},
      }),
  });
}

ui::WidgetRef OutlineContentsState::buildEmptyView(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const ui::ThemeData& theme = ui::Theme::of(context);
  // The guide's box has the sidebar's own colour, light in the light theme:
  // its lines take the theme's text colour to be readable on it.
  const ui::Color ink = ThemeEx::of(context).textColor;
  const ui::TextStyle style{.color = ink, .fontSize = 15, .fontWeight = ui::FontWeight::w300};
  ui::WidgetRef guide = ui::Container({
      .key = ui::ValueKey("OutlineEmptyView"),
      .padding = ui::EdgeInsets::all(12),
      .decoration = ui::BoxDecoration{.color = theme.primaryColorDark, .borderRadius = ui::BorderRadius::circular(8)},
      .margin = ui::EdgeInsets::symmetric(16, 0),
      .child = ui::Column({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children =
              {
                  ui::Text(std::string(texts.outlineGuildToCreateOutlineItem()),
                           {.style = style, .overflow = ui::TextOverflow::ellipsis, .maxLines = 2}),
                  ui::Divider({.height = 12, .thickness = 0.5, .color = ink.withOpacity(0.3)}),
                  buildEmptyViewRow("1.", texts.outlineGuildSelectTextOnPage(), style),
                  buildEmptyViewRow("2.", texts.outlineGuildRightClickOnIt(), style),
                  buildEmptyViewRow("3.", texts.outlineGuildSelectAddOutlineItem(), style),
              },
      }),
  });
  // The guide covers the whole tree area, and ignoring the pointer keeps it from taking clicks
  // meant for what is below. The picture in the corner is turned by pi / 12, which is 15 degrees.
  return ui::IgnorePointer({
      .child = ui::Stack({
          .fit = ui::StackFit::expand,
          .children =
              {
                  ui::Positioned({.top = 16,
                                  .right = 16,
                                  .child = ui::Transform::rotate(std::numbers::pi / 12,
                                                                 SVGIcon({.name = "diagram-increase", .size = 58, .dimmed = true}))}),
                  ui::Column({
                      .mainAxisAlignment = ui::MainAxisAlignment::end,
                      .crossAxisAlignment = ui::CrossAxisAlignment::center,
                      .children =
                          {
                              guide,
                              ui::SizedBox({.height = 16}),
                              ui::Text(upperCase(texts.or_(), texts.localeName()), {.style = {.color = ThemeEx::of(context).textColor, .fontSize = 24}}),
                              SVGIcon({.name = "keyboard-arrow-down", .size = 48, .dimmed = true}),
                          },
                  }),
              },
      }),
  });
}

OutlineContents::OutlineContents(std::shared_ptr<EditorWorkspace> workspace, ui::Key key)
    : SidebarBoundWidget(std::move(key), std::move(workspace), SidebarTabs::outline) {}

std::unique_ptr<ui::StateBase> OutlineContents::createState() const {
  return std::make_unique<OutlineContentsState>();
}

}  // namespace folivra
