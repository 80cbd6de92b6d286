#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/container_views/outline_view.h"
#include "pdf/src/viewport_position_listener.h"
#include "ui/foundation/timer.h"
#include "workspace/arena/sidebar/sidebar_page.h"

namespace folivra {

class Document;

// One outline item and where its destination lies in document space.
struct OutlineIndexedEntry {
  const OutlineItem* item = nullptr;
  // (0, 0) when the item has no destination or its page is not in the
  // document.
  ui::Offset position;

  // "Offset(0, 120), \"Intro\" (P1/(0,0)) [0]".
  std::string toString() const;
};

// The entries of the tree under `root` (the root first, then depth-first,
// parent before children), sorted by their vertical coordinate.
std::vector<OutlineIndexedEntry> indexOutline(const UIOutlineNode& root, const Document& document);
// The item of the last entry at or above `y`; none above the first one.
const OutlineItem* properItemForPositionY(const std::vector<OutlineIndexedEntry>& index, double y);

// The sidebar's outline page: the document's outline as an editable tree
// that follows the document's position, with a toolbar and a context menu
// to add, remove, rename and re-aim items, and items added from the text
// selection.
class OutlineContents : public SidebarBoundWidget {
 public:
  explicit OutlineContents(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {});
  std::unique_ptr<ui::StateBase> createState() const override;

  static constexpr double kRowHeight = 28;
  static constexpr double kIndentPerLevel = 20;
  static constexpr auto kIndentTime = std::chrono::milliseconds(200);
  // A right click frames the row at once and opens the menu this much later.
  static constexpr auto kMenuDelay = std::chrono::milliseconds(200);
  // An item added from the selection goes into rename this much later.
  static constexpr auto kRenameDelay = std::chrono::milliseconds(150);
};

class OutlineContentsState : public SidebarState<OutlineContents> {
 public:
  OutlineContentsState();
  ~OutlineContentsState() override;

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

  // None until the outline has loaded.
  UIOutlineViewController* controller() const { return controller_.get(); }
  const std::vector<OutlineIndexedEntry>& positionIndex() const { return index_; }
  const UIOutlineNodePtr& contextMenuTarget() const { return menuTarget_; }

 protected:
  void showDocumentPosition() override { selectProperItemReflectViewportPosition(); }

 private:
  class Source;

  void onOutlineManagerUpdated();
  void init();
  ui::Future<void> reloadTree();
  void indexItems();
  void selectProperItemForPositionY(double y);
  void selectProperItemReflectViewportPosition();
  void rebuild();

  ui::WidgetRef buildItem(ui::BuildContext& context, const UIOutlineNodePtr& node, bool isEditing);
  ui::WidgetRef buildToolbar(ui::BuildContext& context);
  ui::WidgetRef buildEmptyView(ui::BuildContext& context);
  ui::WidgetRef buildEmptyViewRow(const std::string& number, std::string_view text,
                                  const ui::TextStyle& style);
  ui::WidgetRef overlay(ui::BuildContext& context);

  void onSelectNodeByUser(const UIOutlineNodePtr& node);
  void onTitleReleased(const UIOutlineNodePtr& node, ui::Duration at);
  void onDoubleClickTitle(const UIOutlineNodePtr& node);
  void onWillSelect(const UIOutlineNodePtr& node, UISelectionChangedCause cause);
  bool handleIntentFromCollectionView(const TheatreIntent& intent);
  void onSecondaryTap(const UIOutlineNodePtr& node, ui::Offset globalPosition);
  ui::Future<void> showContextMenu(ui::Offset globalPosition, UIOutlineNodePtr node);
  ui::Future<void> chooseDestination(UIOutlineNodePtr node);
  void create(std::optional<std::string> title, std::optional<Destination> destination);
  void deleteItem(const UIOutlineNodePtr& node);
  void edit(const UIOutlineNodePtr& node);
  void onDataChanged();
  void onAddOutlineItemWithCurrentSelection();
  ui::Future<void> addItemFromSelection();
  void renameSelectedLater();

  bool initialized_ = false;
  // The outline manager's tree the controller was built from.
  int builtRevision_ = 0;
  std::unique_ptr<UIOutlineViewController> controller_;
  std::vector<OutlineIndexedEntry> index_;
  UIOutlineNodePtr menuTarget_;
  // The title just double-clicked: the tap that ends the double click
  // must not start its rename. Cleared once that click has been handled.
  UIOutlineNodePtr doubleClicked_;
  // The title released last, and when.
  std::optional<std::pair<UIOutlineNodePtr, ui::Duration>> lastTitleRelease_;
  std::unique_ptr<PDFViewportPositionListener> follower_;
  ui::GlobalKey treeAreaKey_;
  ui::Timer menuTimer_;
  ui::Timer renameTimer_;
  // The rename a click on the selected title starts unless a second click
  // follows.
  ui::Timer titleRenameTimer_;
  ui::ListenerId managerListener_{};
  std::optional<ui::ListenerId> addListener_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
