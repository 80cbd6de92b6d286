#include "workspace/organizer/page_organizer.h"

#include <algorithm>
#include <filesystem>
#include <numbers>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "base/src/background_worker.h"
#include "base/src/file_util.h"
#include "base/src/logger.h"
#include "base/src/path_util.h"
#include "controls/container_views/collection_view.h"
#include "controls/dialog.h"
#include "controls/file_in_use_alert.h"
#include "controls/pdf_choose_dialog.h"
#include "l10n/app_localizations.h"
#include "native_menu_data.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/locked_page_copy.h"
#include "pdf/src/page.h"
#include "pdf/src/processor.h"
#include "pdf/src/processor_passwords.h"
#include "pdf/src/thumb.h"
#include "pdf/src/viewport.h"
#include "theme.h"
#include "ui/foundation/timer.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/state_coroutine.h"
#include "window.h"
#include "workspace/organizer/organizer_cell.h"
#include "workspace/organizer/organizer_intents.h"
#include "workspace/organizer/organizer_toolbar.h"
#include "workspace/workspace.h"

namespace folivra {

namespace {

using nlohmann::json;

constexpr std::string_view kTag = "PageOrganizer";
// Page indexes above this cannot be sent to the engine; a file that claims
// more pages gives no more items than could ever be submitted.
constexpr std::int64_t kMaxPagesPerFile = 65535;

// The engine takes "\n" line breaks only.
std::string withNewlineBreaks(std::string text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      result += text[i];
    } else {
      result += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return result;
}

}  // namespace

std::unique_ptr<ui::StateBase> PageOrganizer::createState() const { return std::make_unique<PageOrganizerState>(); }

PageOrganizerState::PageOrganizerState() = default;
PageOrganizerState::~PageOrganizerState() = default;

void PageOrganizerState::initState() {
  WorkspaceBoundState<PageOrganizer>::initState();
  doInit();
  workspace().setUnappliedPageChanges(EditorWorkspace::UnappliedPageChanges{
      .pending = [this] { return hasUnappliedChanges(); }, .apply = [this] { return applyBeforeClose(); }});
}

void PageOrganizerState::dispose() {
  document().savesVersion().removeListener(savesListener_);
  workspace().setUnappliedPageChanges(std::nullopt);
  if (collection_) {
    collection_->onDidSelect = nullptr;
    collection_->onDidInsert = nullptr;
  }
  WorkspaceBoundState<PageOrganizer>::dispose();
}

// Everything up to the clipboard question happens before the first frame,
// so the grid shows the document's pages at once.
void PageOrganizerState::doInit() {
  const Document::PageList& pages = document().pages();
  std::vector<PageItemPtr> items;
  items.reserve(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    items.push_back(std::make_shared<TransientPageItem>(
        TransientPageItem{.thumb = pages[i]->thumb(), .pageIndex = static_cast<int>(i)}));
  }
  documentPageCount_ = pages.size();
  documentPageOrder_ = document().pageOrderVersion().value();
  collection_ = std::make_unique<UICollectionViewController<PageItemPtr>>(
      [this](const TheatreIntent& intent) { return handleIntentFromCollectionView(intent); }, std::move(items));
  collection_->onDidSelect = [this](const std::optional<PageItemPtr>& item) { hasSelection_.setValue(item.has_value()); };
  collection_->onDidInsert = [this](int, const std::vector<PageItemPtr>& inserted) {
    if (std::ranges::find(inserted, pageComingBack_) != inserted.end()) pageComingBack_ = nullptr;
  };
  actions_ = {
      ui::onIntent<PEAddPageIntent>([this](const PEAddPageIntent&) { addBlankPage(); }),
      ui::onIntent<PEAppendFileIntent>([this](const PEAppendFileIntent&) { ui::unawaited(appendFile(), "append file"); }),
      ui::onIntent<PERotateIntent>([this](const PERotateIntent&) { rotate(); }),
      ui::onIntent<PEExtractIntent>([this](const PEExtractIntent&) { ui::unawaited(extract(), "extract"); }),
      ui::onIntent<ui::DismissIntent>([this](const ui::DismissIntent&) { cancel(); }),
      ui::onIntent<PEDoneIntent>([this](const PEDoneIntent&) { ui::unawaited(done(), "done"); }),
      ui::onIntent<DeleteIntent>([this](const DeleteIntent&) { deletePage(); }),
      ui::onIntent<CutIntent>([this](const CutIntent&) { ui::unawaited(cut(), "cut"); }),
      ui::onIntent<CopyIntent>([this](const CopyIntent&) { ui::unawaited(copy(), "copy"); }),
      ui::onIntent<PasteIntent>([this](const PasteIntent&) { ui::unawaited(paste(), "paste"); }),
  };
  savesListener_ = document().savesVersion().addListener([this] { showSavedThumbs(); });
  ui::unawaited(updateCanPaste(), "clipboard state");
}

void PageOrganizerState::showSavedThumbs() {
  // The items' indexes name the pages read at the start only while the
  // document's pages are still those, in that order.
  if (document().pageOrderVersion().value() != documentPageOrder_) return;
  const Document::PageList& pages = document().pages();
  for (const PageItemPtr& item : collection_->items()) {
    if (item->isOfThisDocument()) item->thumb = pages[static_cast<std::size_t>(item->pageIndex)]->thumb();
  }
  if (mounted()) setState();
  didFinishLayout(laidOutFirst_, laidOutLast_);
}

ui::Future<void> PageOrganizerState::updateCanPaste() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window) co_return;
  bool empty = co_await window->isClipboardEmpty();
  if (!mounted()) co_return;
  canPaste_.setValue(!empty);
  setState([] {});
}

ui::WidgetRef PageOrganizerState::build(ui::BuildContext& context) {
  ui::WidgetRef grid = UICollectionView<PageItemPtr>({
      .controller = collection_.get(),
      .itemBuilder = [this](ui::BuildContext& cell, int position,
                            const PageItemPtr& item) { return buildItem(cell, position, item); },
      .didFinishLayout = [this](int first, int last) { didFinishLayout(first, last); },
  });
  const bool dark = ui::Theme::of(context).brightness == ui::Brightness::dark;
  ui::WidgetRef pages = ui::Container({
      .padding = ui::EdgeInsets::symmetric(0, 8),
      .color = MyThemeManager::editorBackgroundColor(dark ? Brightness::dark : Brightness::light),
      // A click between the pages clears the selection.
      .child = ui::GestureDetector({
          .onTap = [this] { setSelected(std::nullopt); },
          .behavior = ui::HitTestBehavior::opaque,
          .child = std::move(grid),
      }),
  });
  ui::WidgetRef toolbar = OrganizerToolbar({.hasSelection = &hasSelection_, .canPaste = &canPaste_, .busy = &busy_});
  // The actions sit above the focus scope, so that the application's
  // editing shortcuts raised at the focused organizer reach them.
  return ui::Actions({
      .actions = actions_,
      .child = ui::FocusScope({
          .node = &focusScope_,
          .autofocus = true,
          .child = ui::Column({.children = {std::move(toolbar), ui::Expanded({.child = std::move(pages)})}}),
      }),
  });
}

ui::WidgetRef PageOrganizerState::buildItem(ui::BuildContext&, int position, const PageItemPtr& item) {
  const std::optional<PageItemPtr>& current = collection_->selectedItem();
  return OrganizerCell({
      .item = item,
      .position = position,
      .selected = current && *current == item,
      .onTap = [this, item] { collection_->selectItemByUser(item); },
      .onSecondaryTapUp =
          [this, item, position](ui::Offset at) { ui::unawaited(showContextMenu(item, position, at), "page menu"); },
      .onDoubleTap = [this, item] { ui::unawaited(navigateTo(item), "double click"); },
  });
}

BackgroundWorker& PageOrganizerState::diskWorker() {
  if (!diskWorker_) diskWorker_ = std::make_unique<BackgroundWorker>();
  return *diskWorker_;
}

bool PageOrganizerState::isShown() const { return mounted() && workspace().isEditingPages().value(); }

Document& PageOrganizerState::document() const { return editor().document(); }

bool PageOrganizerState::isDark() const {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window && window->brightness() == Brightness::dark;
}

void PageOrganizerState::didFinishLayout(int first, int last) {
  laidOutFirst_ = first;
  laidOutLast_ = last;
  const std::vector<PageItemPtr> items = collection_->items();
  const int count = static_cast<int>(items.size());
  first = std::clamp(first, 0, count);
  last = std::clamp(last, -1, count - 1);
  std::vector<std::shared_ptr<ThumbData>> thumbs;
  for (int i = first; i <= last; ++i) thumbs.push_back(items[i]->thumb);
  if (!thumbs.empty()) thumbService().request(thumbs);
}

bool PageOrganizerState::handleIntentFromCollectionView(const TheatreIntent& intent) {
  switch (intent.kind) {
    case TheatreIntentKind::deleteSelection: deletePage(); return true;
    case TheatreIntentKind::paste: ui::unawaited(paste(), "paste"); return true;
    case TheatreIntentKind::copy: ui::unawaited(copy(), "copy"); return true;
    case TheatreIntentKind::cut: ui::unawaited(cut(), "cut"); return true;
    case TheatreIntentKind::dismiss: cancel(); return true;
    // Tab leaves the grid for the toolbar above it, its first button that
    // can be pressed; Tab from the last button comes back to the pages.
    case TheatreIntentKind::nextFocus:
      focusScope_.nextFocus();
      return true;
    default: return false;
  }
}

// --- Commands ---

void PageOrganizerState::addBlankPage() {
  auto item = std::make_shared<TransientPageItem>(TransientPageItem{.thumb = ThumbData::blank(isDark()), .pageIndex = -1});
  collection_->insert({item}, {.select = true});
}

ui::Future<void> PageOrganizerState::appendFile() {
  SharedProcessorPasswords passwords;
  std::vector<URI> chosen = co_await showPDFChooseDialog(true, passwords);
  if (!chosen.empty()) co_await doInsertFiles(std::move(chosen));
}

ui::Future<void> PageOrganizerState::doInsertFiles(std::vector<URI> uris) {
  std::vector<PageItemPtr> items;
  for (const URI& uri : uris) {
    std::int64_t count = co_await Processor::instance().getPages(uri);
    if (count > kMaxPagesPerFile) {
      Logger::warn("a file gives " + std::to_string(count) + " pages; only the first " +
                       std::to_string(kMaxPagesPerFile) + " can be arranged",
                   kTag);
      count = kMaxPagesPerFile;
    }
    const bool dark = isDark();
    for (int i = 0; i < count; ++i) {
      items.push_back(std::make_shared<TransientPageItem>(
          TransientPageItem{.thumb = thumbService().get(dark, uri, i), .pageIndex = i, .uri = uri}));
    }
  }
  if (items.empty() || !isShown()) co_return;
  collection_->insert(std::move(items), {.select = true, .skipAnimation = true});
}

ui::Future<void> PageOrganizerState::paste() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window) co_return;
  std::vector<json> read = co_await window->readClipboard(false);
  // A page of this document taken out and pasted back is the same page
  // moved, as by a drag: links, outline entries and destinations to it
  // follow it. A copy read back from the clipboard's file would be a new
  // page that none of them names.
  if (read.size() == 1 && read[0].value("format", "") == "pdf" && read[0]["url"].is_string()) {
    std::optional<PageItemPtr> page = co_await pageTakenOut(read[0]["url"].get<std::string>());
    if (page && isShown()) {
      pageComingBack_ = *page;
      collection_->insert({*page}, {.select = true, .skipAnimation = true});
      co_return;
    }
  }
  std::vector<json> items = co_await withLockedCopyPassword(std::move(read));
  // The pages of a locked copy are taken from the locked file itself, never
  // written out again in the clear.
  for (const json& item : items) {
    const auto password = item.find("password");
    if (password == item.end() || !password->is_string()) continue;
    std::vector<URI> files = {URI{item["url"].get<std::string>(), password->get<std::string>()}};
    co_await doInsertFiles(std::move(files));
    co_return;
  }
  for (json& item : items) {
    if (item.value("format", "") == "text" && item["data"].is_string())
      item["data"] = withNewlineBreaks(item["data"].get<std::string>());
  }
  std::optional<std::string> path = co_await Processor::instance().newDocumentFromClipboard(std::move(items));
  if (!path) co_return;
  std::vector<URI> made = {URI{*path, ""}};
  co_await doInsertFiles(std::move(made));
}

// The pages of a protected file are written locked, under a password of
// their own that only this run holds: they lie neither on disk nor on the
// clipboard in the clear.
ui::Future<bool> PageOrganizerState::copy() {
  std::optional<PageItemPtr> page = selected();
  if (!page) co_return false;
  // As the clipboard will hold it, whatever happens to the item meanwhile.
  const TransientPageItem copied = **page;
  const URI& source = (*page)->uri ? *(*page)->uri : document().uri();
  std::string password = source.password.empty() ? std::string() : newLockedCopyPassword();
  // Named first: a lambda made inside the awaited call would be destroyed twice.
  std::function<std::string()> reserve = [] { return generateUniqueTemporaryPath(".pdf"); };
  std::string path = co_await diskWorker().run(std::move(reserve));
  const bool extracted = co_await extractPage(*page, path, password);
  if (!extracted) Logger::warn("the page could not be copied", kTag);
  ApplicationWindow* window = extracted ? ApplicationWindow::instanceOrNull() : nullptr;
  if (window) {
    window->clearClipboard();
    json clipboardItems = json::array({{{"format", "pdf"}, {"url", path}}});
    co_await window->writeClipboardAndWait(std::move(clipboardItems));
    setLockedCopyPassword(std::move(password));
  }
  // The clipboard holds the page's bytes now; a copy that failed leaves
  // neither its reservation nor a part of a page behind.
  std::function<std::optional<FileFingerprint>()> readAndRemove = [path] {
    std::optional<FileFingerprint> written = fingerprintOfFile(path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return written;
  };
  std::optional<FileFingerprint> written = co_await diskWorker().run(std::move(readAndRemove));
  if (!window) co_return false;
  if (!mounted()) co_return true;
  canPaste_.setValue(true);
  if (written) clipboardPage_ = ClipboardPage{.page = copied, .bytes = *written};
  co_return true;
}

ui::Future<std::optional<PageItemPtr>> PageOrganizerState::pageTakenOut(std::string clipboardFile) {
  if (!clipboardPage_ || !clipboardPage_->page.isOfThisDocument()) co_return std::nullopt;
  const ClipboardPage held = *clipboardPage_;
  std::function<std::optional<FileFingerprint>()> read = [clipboardFile] {
    return fingerprintOfFile(clipboardFile);
  };
  const std::optional<FileFingerprint> onClipboard = co_await diskWorker().run(std::move(read));
  if (onClipboard != held.bytes || !mounted() || pageComingBack_) co_return std::nullopt;
  // Still in the arrangement (a copy, or a cut undone): the paste is a
  // second page, made from the clipboard's file.
  for (const PageItemPtr& item : collection_->items()) {
    if (item->isOfThisDocument() && item->pageIndex == held.page.pageIndex) co_return std::nullopt;
  }
  co_return std::make_shared<TransientPageItem>(held.page);
}

// The page leaves the arrangement only once the clipboard holds it.
ui::Future<void> PageOrganizerState::cut() {
  std::optional<PageItemPtr> page = selected();
  if (!page) co_return;
  if (!co_await copy() || !isShown()) co_return;
  collection_->deleteItems({*page});
}

void PageOrganizerState::deletePage() {
  if (std::optional<PageItemPtr> page = selected()) collection_->deleteItems({*page});
}

void PageOrganizerState::rotate() {
  std::optional<PageItemPtr> page = selected();
  if (!page) return;
  setState([&] { (*page)->rotation = ((*page)->rotation + 90) % 360; });
}

ui::Future<void> PageOrganizerState::extract() {
  std::optional<PageItemPtr> page = selected();
  if (!page) co_return;
  if ((*page)->isBlank()) {
    Logger::warn("Can not extract a blank page!", kTag);
    co_return;
  }
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window) co_return;
  std::string folder = std::filesystem::path(document().uri().url).parent_path().string();
  std::vector<std::string> types = {"pdf"};
  std::optional<std::string> path = co_await window->showSavePanel(std::move(types), folder);
  // Not over this document's own file either: the tab goes on showing it.
  if (!path || !co_await mayReplaceFile(*path) || !mounted()) co_return;
  if (!co_await extractPage(*page, *path)) {
    Logger::warn("the page could not be extracted", kTag);
    // The user chose a place and waits for the file there: the failure is
    // told, not only logged.
    if (isShown()) {
      ui::unawaited(showAlertDialog<int>(context(), "organizer_extract_failed", kExtractFailedTitle,
                                         kExtractFailedMessage, {}),
                    "extract failure alert");
    }
    co_return;
  }
  window->showFileViewer(*path);
}

void PageOrganizerState::cancel() { workspace().activeArena(); }

ui::Future<void> PageOrganizerState::done() {
  SubmitResult result = co_await submit();
  if (result == SubmitResult::ok && mounted()) {
    workspace().activeArena();
  } else if (result == SubmitResult::failed) {
    reportSubmitFailure();
  }
}

// --- Steps ---

ui::Future<bool> PageOrganizerState::doExtract(std::string output) {
  std::optional<PageItemPtr> page = selected();
  if (!page) co_return false;
  co_return co_await extractPage(*page, std::move(output));
}

// The page as the grid shows it (turned as arranged), taken from the open
// document as it is now, with its unsaved changes; a page of another file
// from that file; a blank page made blank by the engine.
ui::Future<bool> PageOrganizerState::extractPage(PageItemPtr page, std::string output,
                                                 std::string newPassword) {
  ReorganizePayload payload;
  try {
    payload = encodeReorganize(reorganizePagesOf({page}));
  } catch (const ReorganizeTooComplex& error) {
    Logger::warn(std::string("the page cannot be named to the engine: ") + error.what(), kTag);
    co_return false;
  }
  if (!co_await document().extractPages(std::move(payload), output, std::move(newPassword))) co_return false;
  std::function<bool()> check = [output] { return holdsWrittenFile(output); };
  co_return co_await diskWorker().run(std::move(check));
}

// The engine sends the new page list before it answers, so the document's
// pages are already in the new order when the navigation runs.
ui::Future<void> PageOrganizerState::navigateTo(PageItemPtr item) {
  const int position = collection_->indexOfItem(item);
  std::weak_ptr<EditorWorkspace> tab = sharedWorkspace();
  SubmitResult result = co_await submit();
  if (result == SubmitResult::failed) {
    reportSubmitFailure();
    co_return;
  }
  if (result != SubmitResult::ok || !mounted()) co_return;
  workspace().activeArena();
  co_await ui::delay(kNavigationDelay);
  std::shared_ptr<EditorWorkspace> shown = tab.lock();
  if (shown && shown->viewport() && position >= 0) shown->viewport()->goToPage(position);
}

ui::Future<SubmitResult> PageOrganizerState::submit() {
  if (busy_.value() || !isShown()) co_return SubmitResult::aborted;
  const std::vector<PageItemPtr> items = collection_->items();
  ReorganizePayload payload;
  try {
    payload = encodeReorganize(reorganizePagesOf(items));
  } catch (const ReorganizeTooComplex& error) {
    Logger::warn(std::string("the arrangement cannot be encoded; nothing is sent: ") + error.what(), kTag);
    co_return SubmitResult::failed;
  }
  // Rotated pages of this document are drawn from the open document from
  // now on, whatever the answer.
  Document& target = document();
  const Document::PageList& pages = target.pages();
  const std::size_t known = std::min(documentPageCount_, pages.size());
  for (const PageItemPtr& item : items) {
    if (item->rotation != 0 && item->isOfThisDocument() && static_cast<std::size_t>(item->pageIndex) < known)
      pages[item->pageIndex]->markThumbStale();
  }
  busy_.setValue(true);
  bool applied = false;
  try {
    applied = co_await target.reorganizePages(std::move(payload));
  } catch (...) {
    busy_.setValue(false);
    throw;
  }
  busy_.setValue(false);
  if (!applied) {
    Logger::warn("the engine did not reorganize the pages; the document is unchanged", kTag);
    co_return SubmitResult::failed;
  }
  co_return SubmitResult::ok;
}

bool PageOrganizerState::hasUnappliedChanges() const {
  const std::vector<PageItemPtr>& items = collection_->items();
  if (items.size() != documentPageCount_) return true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TransientPageItem& item = *items[i];
    if (!item.isOfThisDocument() || item.pageIndex != static_cast<int>(i) || item.rotation != 0) return true;
  }
  return false;
}

ui::Future<bool> PageOrganizerState::applyBeforeClose() {
  const SubmitResult result = co_await submit();
  if (result == SubmitResult::failed) reportSubmitFailure();
  // The document holds the arrangement now. Leave the organizer as Done
  // does, so that a save which then fails or is called off does not leave
  // the arrangement on offer to be applied a second time.
  if (result == SubmitResult::ok && mounted()) workspace().activeArena();
  co_return result == SubmitResult::ok;
}

void PageOrganizerState::reportSubmitFailure() {
  if (!isShown()) return;
  ui::unawaited(showAlertDialog<int>(context(), "organizer_submit_failed", kSubmitFailedTitle, kSubmitFailedMessage, {}),
                "submit failure alert");
}

// A right-click on a page that is not selected selects it first, so that
// the menu's commands act on the page its delete entry names.
ui::Future<void> PageOrganizerState::showContextMenu(PageItemPtr item, int position, ui::Offset globalPosition) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window || !isShown()) co_return;
  if (selected() != item) collection_->selectItemByUser(item);
  const AppLocalizations& texts = AppLocalizations::of(context());
  auto entry = [](std::string_view label, IntentPtr intent) {
    return NativeMenuItemData{.label = std::string(label), .intent = std::move(intent)};
  };
  std::string deleteLabel =
      std::string(texts.delete_()) + " ( " + std::string(texts.page()) + "#" + std::to_string(position + 1) + " )";
  auto menu = std::make_shared<NativeMenuData>(
      "", std::vector<NativeMenuItemData>{
              entry(texts.cut(), std::make_shared<CutIntent>()),
              entry(texts.copy(), std::make_shared<CopyIntent>()),
              entry(texts.paste(), std::make_shared<PasteIntent>()),
              NativeMenuItemData::separator,
              entry(deleteLabel, std::make_shared<DeleteIntent>()),
              NativeMenuItemData::separator,
              entry(texts.rotate(), std::make_shared<PERotateIntent>()),
              entry(texts.extract(), std::make_shared<PEExtractIntent>()),
          });
  // The chosen command runs through the organizer's own action table, and
  // not at all once the organizer has gone.
  IntentActions actions;
  for (const NativeMenuItemData& menuItem : menu->items()) {
    if (!menuItem.intent) continue;
    actions.emplace(menuItem.intent->typeName(), [this](const IntentPtr& chosen) {
      if (!isShown()) return;
      auto action = actions_.find(std::type_index(typeid(*chosen)));
      if (action != actions_.end()) action->second->invoke(*chosen, nullptr);
    });
  }
  co_await window->popupNativeMenu(nullptr, globalPosition, std::move(menu), std::move(actions));
}

}  // namespace folivra
