#include "pdf/src/outline.h"

#include <map>

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "pdf/src/channel.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr const char* kOutlineTag = "OutlineManager";

PostOptions outlineHandler() { return PostOptions{.handler = "OUTLINE"}; }
json loadRequest() { return json{{"_name", "/Load"}}; }
json setRequest(json data) { return json{{"_name", "/Set"}, {"data", std::move(data)}}; }

// The tree the user sees is the truth after an edit, not the items'
// own children.
OutlineItem outlineTreeOfView(const OutlineViewNode& node) {
  OutlineItem item = node.item().clone();
  for (std::size_t i = 0; i < node.childCount(); ++i) item.children.push_back(outlineTreeOfView(node.childAt(i)));
  return item;
}

json encodeOutlineItem(const OutlineItem& item) {
  json entry = {{"title", item.title}};
  if (item.engineKey) entry["_key"] = *item.engineKey;
  if (item.destination) {
    entry["page"] = item.destination->page;
    entry["x"] = item.destination->offset.dx;
    entry["y"] = item.destination->offset.dy;
  }
  json children = json::array();
  for (const OutlineItem& child : item.children) children.push_back(encodeOutlineItem(child));
  entry["children"] = std::move(children);
  return entry;
}

std::size_t countEntries(const std::vector<OutlineItem>& items) {
  std::size_t count = items.size();
  for (const OutlineItem& item : items) count += countEntries(item.children);
  return count;
}

std::vector<std::int64_t> pageIdsOf(const Document& document) {
  std::vector<std::int64_t> ids;
  for (const auto& page : document.pages()) ids.push_back(page->pageId());
  return ids;
}

// Each destination to the page it named before; none when that page went.
void followOutlinePages(std::vector<OutlineItem>& items, const std::vector<std::int64_t>& before,
                        const std::map<std::int64_t, int>& indexNow) {
  for (OutlineItem& item : items) {
    if (item.destination) {
      const int page = item.destination->page;
      auto found = page >= 0 && static_cast<std::size_t>(page) < before.size()
                       ? indexNow.find(before[static_cast<std::size_t>(page)])
                       : indexNow.end();
      if (found == indexNow.end()) {
        item.destination.reset();
      } else {
        item.destination->page = found->second;
      }
    }
    followOutlinePages(item.children, before, indexNow);
  }
}

// The same, from the pages' order `before` to their order `now`.
void followOutlinePages(std::vector<OutlineItem>& items, const std::vector<std::int64_t>& before,
                        const std::vector<std::int64_t>& now) {
  std::map<std::int64_t, int> indexNow;
  for (std::size_t i = 0; i < now.size(); ++i) indexNow.emplace(now[i], static_cast<int>(i));
  followOutlinePages(items, before, indexNow);
}

}  // namespace

std::string OutlineItem::toString() const {
  return "\"" + title + "\" (" + (destination ? destination->toString() : "null") + ") [" +
         std::to_string(children.size()) + "]";
}

OutlineManager::OutlineManager(Editor& editor) : EditorPart(editor) {
  phaseListener_ = editor.loadPhase().addListener([this] { onLoadPhaseChanged(); });
  pagesListener_ = editor.document().pageOrderVersion().addListener([this] { onPagesChanged(); });
}

OutlineManager::~OutlineManager() {
  editor().loadPhase().removeListener(phaseListener_);
  editor().document().pageOrderVersion().removeListener(pagesListener_);
}

void OutlineManager::onLoadPhaseChanged() {
  if (!loadRequested_ || !editor().loaded()) return;
  loadRequested_ = false;
  ui::unawaited(ensureLoaded(), "outline load");
}

ui::Future<void> OutlineManager::ensureLoaded() {
  if (loaded_) return ui::Future<void>::fromValue();
  if (!editor().loaded()) {
    loadRequested_ = true;
    return ui::Future<void>::fromValue();
  }
  // Callers that come while the outline loads wait for that same load.
  if (!loading_) loadFuture_ = load();
  return loadFuture_;
}

// The engine's outline follows its pages; only the page indexes here are
// old. Edits are written before the app reorganises the pages, so
// normally the outline is read again; edits still unwritten follow their
// pages here.
void OutlineManager::onPagesChanged() {
  if (loading_) {
    reloadWanted_ = true;
  } else if (dirty_) {
    followPagesWithEdits();
  } else if (loaded_) {
    loadFuture_ = load();
  }
}

void OutlineManager::followPagesWithEdits() {
  std::vector<std::int64_t> now = pageIdsOf(editor().document());
  if (viewRoot_) root_.children = outlineTreeOfView(*viewRoot_).children;
  followOutlinePages(root_.children, pageIds_, now);
  // The view builds its tree from `root` again and reports only new edits.
  viewRoot_.reset();
  ++edits_;
  pageIds_ = std::move(now);
  ++revision_;
  notifyListeners();
}

ui::Future<void> OutlineManager::load() {
  loading_ = true;
  std::weak_ptr<int> alive = lifetime_;
  if (!hookAdded_) {
    hookAdded_ = true;
    editor().document().addSaveHook([this, alive]() -> ui::Future<bool> {
      if (alive.expired()) return ui::Future<bool>::fromValue(true);
      return willSave();
    });
  }
  NativeMessagePtr reply = NativeMessage::empty();
  do {
    reloadWanted_ = false;
    if (PDFChannel* channel = editor().channel()) {
      ui::Future<NativeMessagePtr> posted = channel->post(loadRequest(), outlineHandler());
      reply = co_await posted;
      if (alive.expired()) co_return;
    }
  } while (reloadWanted_);
  // A failed or dropped load gives an empty outline, which counts as loaded.
  unpack((*reply)["data"]);
  loading_ = false;
}

void OutlineManager::unpack(const json& data) {
  if (loaded_) ++revision_;
  loaded_ = true;
  pageIds_ = pageIdsOf(editor().document());
  root_.children.clear();
  if (data.is_array()) {
    for (const json& entry : data)
      if (entry.is_object()) root_.children.push_back(decodeItem(entry));
  }
  notifyListeners();
}

OutlineItem OutlineManager::decodeItem(const json& entry) const {
  OutlineItem item;
  const json& page = entry.contains("page") ? entry["page"] : json();
  if (page.is_number_integer() && holdsPage(page.get<std::int64_t>())) {
    auto coordinate = [&](const char* key) { return entry.contains(key) ? jsonDouble(entry[key]).value_or(0) : 0.0; };
    item.destination = Destination{static_cast<int>(page.get<std::int64_t>()),
                                   ui::Offset(coordinate("x"), coordinate("y")), 1.0, true};
  }
  // An entry without a text title still keeps its place and its children.
  item.title = jsonGet<std::string>(entry, "title", "");
  if (entry.contains("_key") && entry["_key"].is_number_unsigned())
    item.engineKey = entry["_key"].get<std::uint64_t>();
  if (entry.contains("children") && entry["children"].is_array()) {
    for (const json& child : entry["children"])
      if (child.is_object()) item.children.push_back(decodeItem(child));
  }
  return item;
}

void OutlineManager::followPages(OutlineItem& item, const std::vector<std::int64_t>& before) const {
  std::vector<OutlineItem> items{std::move(item)};
  followOutlinePages(items, before, pageIds_);
  item = std::move(items.front());
}

bool OutlineManager::holdsPage(std::int64_t page) const {
  return page >= 0 && page < static_cast<std::int64_t>(editor().document().pages().size());
}

OutlineItem OutlineManager::createNode(const OutlineViewNode*, std::optional<std::string> title,
                                       const OutlineItem* source, std::optional<Destination> destination) {
  if (!source) return OutlineItem{title.value_or(kUntitled), destination, {}};
  OutlineItem item = source->clone();
  // An entry copied from a longer document may lead past this one's end,
  // which the engine would refuse the whole outline for: like an entry
  // read with such a page, it keeps its title only.
  if (item.destination && !holdsPage(item.destination->page)) item.destination.reset();
  return item;
}

void OutlineManager::onOutlineViewDirty(std::shared_ptr<const OutlineViewNode> viewRoot) {
  viewRoot_ = std::move(viewRoot);
  ++edits_;
  // The view reports the tree it builds from the loading outline; that is
  // no edit of the user's.
  if (loading_) return;
  dirty_ = true;
  editor().document().onOutlineDirty();
}

ui::Future<bool> OutlineManager::willSave() {
  std::weak_ptr<int> alive = lifetime_;
  // An edit made while the engine took the tree is written before the file is.
  while (dirty_) {
    PDFChannel* channel = editor().channel();
    if (!channel) co_return false;
    int edits = edits_;
    std::optional<json> data = encodeViewTree();
    if (!data) co_return false;
    ui::Future<NativeMessagePtr> posted = channel->post(setRequest(std::move(*data)), outlineHandler());
    NativeMessagePtr reply = co_await posted;
    if (alive.expired()) co_return false;
    if (!reply->success()) {
      Logger::warn("[outline] /Set failed: " + reply->toString(), kOutlineTag);
      co_return false;
    }
    if (edits == edits_) dirty_ = false;
  }
  co_return true;
}

std::optional<json> OutlineManager::encodeViewTree() const {
  json data = json::array();
  // Without a view tree (the pages changed since the last edit) the edits are in `root`.
  const std::vector<OutlineItem> items = viewRoot_ ? outlineTreeOfView(*viewRoot_).children : root_.children;
  for (const OutlineItem& item : items) data.push_back(encodeOutlineItem(item));
  try {
    // Encoded only to learn whether it can be: the titles are the user's
    // and stay out of the log.
    jsonEncode(data);
    if (Logger::isEnabled(LogLevel::debug))
      Logger::debug("[outline] writing " + std::to_string(countEntries(items)) + " entries", kOutlineTag);
  } catch (const std::exception& error) {
    // Nor could the engine read it: the save fails and the edits stay.
    Logger::warn(std::string("[outline] the outline cannot be written: ") + error.what(), kOutlineTag);
    return std::nullopt;
  }
  return data;
}

}  // namespace folivra
