#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pdf/src/document_managers.h"
#include "pdf/src/uri.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

namespace folivra {

// One entry of a document's outline.
struct OutlineItem {
  std::string title;
  std::optional<Destination> destination;
  std::vector<OutlineItem> children;
  // The engine's key of the entry this item was read as, written back with
  // it so that the engine keeps what the item holds beyond title and
  // destination (a web link, colour, style, the destination's zoom). None
  // for an item the user made.
  std::optional<std::uint64_t> engineKey = std::nullopt;

  // The same title, destination and key, without children.
  OutlineItem clone() const { return OutlineItem{title, destination, {}, engineKey}; }
  // "\"Intro\" (P0/(0,0)) [2]"; "null" for no destination.
  std::string toString() const;
};

// One node of the outline view's tree, as the outline manager reads it back
// when it writes the user's edits: the item it shows and its child nodes in
// display order. The outline view implements it.
class OutlineViewNode {
 public:
  virtual ~OutlineViewNode() = default;
  virtual const OutlineItem& item() const = 0;
  virtual std::size_t childCount() const = 0;
  virtual const OutlineViewNode& childAt(std::size_t index) const = 0;
};

// The outline of one open document: read from the engine once asked for
// (and the document loaded), kept as a tree under `root`, and written back
// before each save and each reorganising of the pages when the user edited
// it in the outline view. Destinations name pages by index, so when the
// pages change the outline is read again; edits not written by then follow
// their pages. Listeners hear each time `root` is replaced. Owned by the
// editor. Loop thread only.
class OutlineManager : public EditorPart, public ui::ChangeNotifier {
 public:
  explicit OutlineManager(Editor& editor);
  ~OutlineManager() override;

  // "<ROOT>": the loaded entries are its children.
  const OutlineItem& root() const { return root_; }
  bool isLoaded() const { return loaded_; }
  // Raised each time `root` is replaced after the first load: a view built
  // from an older tree builds again.
  int revision() const { return revision_; }
  bool isLoading() const { return loading_; }
  bool dirty() const { return dirty_; }
  // The page ids in the order that `root`'s page indexes refer to.
  const std::vector<std::int64_t>& pageIds() const { return pageIds_; }
  // Moves the destinations of `item` and its children, which name pages
  // in the order `before`, to those pages in `root`'s order; one whose
  // page went is dropped.
  void followPages(OutlineItem& item, const std::vector<std::int64_t>& before) const;

  // Loads the outline once. Before the document has loaded it only asks
  // for the load, which starts when loading ends, and completes at once.
  ui::Future<void> ensureLoaded();

  // The item of a new node of the outline view: a copy of `source`
  // without children (and without a destination this document has no page
  // for), else a new entry ("Untitled" without a title).
  OutlineItem createNode(const OutlineViewNode* parent, std::optional<std::string> title, const OutlineItem* source,
                         std::optional<Destination> destination);
  // The outline view's tree after an edit; it is what a save writes.
  void onOutlineViewDirty(std::shared_ptr<const OutlineViewNode> viewRoot);

  static constexpr const char* kUntitled = "Untitled";

 private:
  void onLoadPhaseChanged();
  void onPagesChanged();
  // The edits not yet written, their destinations moved with their pages.
  void followPagesWithEdits();
  ui::Future<void> load();
  void unpack(const nlohmann::json& data);
  OutlineItem decodeItem(const nlohmann::json& entry) const;
  // Whether the document has a page of index `page`.
  bool holdsPage(std::int64_t page) const;
  // The save hook: false when the engine refused the outline.
  ui::Future<bool> willSave();
  // The entries of the view's tree; none when they cannot be written.
  std::optional<nlohmann::json> encodeViewTree() const;

  OutlineItem root_{"<ROOT>", std::nullopt, {}};
  std::shared_ptr<const OutlineViewNode> viewRoot_;
  bool loaded_ = false;
  bool loading_ = false;
  bool loadRequested_ = false;
  // The pages changed while a load was under way: its answer may be old.
  bool reloadWanted_ = false;
  bool dirty_ = false;
  int revision_ = 0;
  // The page ids in the order that the tree's page indexes refer to.
  std::vector<std::int64_t> pageIds_;
  // Counts the view's reports, so that a write clears only what it wrote.
  int edits_ = 0;
  bool hookAdded_ = false;
  // The load under way, which every caller of ensureLoaded shares.
  ui::Future<void> loadFuture_;
  ui::ListenerId phaseListener_{};
  ui::ListenerId pagesListener_{};
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
