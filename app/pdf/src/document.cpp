#include "pdf/src/document.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/text_util.h"
#include "base/src/undo_manager.h"
#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"
#include "pdf/src/channel.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "pdf/src/outline.h"
#include "review_prompt.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr const char* kDocumentTag = "Document";

// The page count in the coarse bands that trace event names carry.
std::string countBand(std::size_t n) {
  static constexpr std::size_t kBands[] = {1000, 500, 400, 300, 200, 100, 50, 40, 30, 20, 10};
  for (std::size_t band : kBands)
    if (n >= band) return std::to_string(band) + "+";
  return std::to_string(n);
}

// Requests are built outside the coroutines that send them.
json saveRequest(const std::string& url) { return json{{"_name", "/Document.Save"}, {"url", url}}; }
json setPasswordRequest(const std::string& password) {
  return json{{"_name", "/Document.SetPassword"}, {"password", password}};
}
json shallowSaveRequest(std::int64_t pageId) { return json{{"_name", "/ShallowSave"}, {"pageId", pageId}}; }
json namedRequest(const char* name) { return json{{"_name", name}}; }
json reorganizeRequest(const std::vector<std::uint32_t>& entries, const std::vector<URI>& uris,
                       const char* name = "/Document.ReorganizePages") {
  json list = json::array();
  for (const URI& uri : uris) list.push_back(json{{"url", uri.url}, {"password", uri.password}});
  return json{{"_name", name}, {"entries", entries}, {"uris", std::move(list)}};
}
json metaEntriesRequest() { return json{{"_name", "/Document.GetMetaEntries"}, {"keys", Document::metaKeys()}}; }

PostOptions handledBy(const char* handler) { return PostOptions{.handler = handler}; }

AlertRequest lockedAlert(const std::string& url) {
  std::unique_ptr<AppLocalizations> texts = currentAppLocalizations();
  return AlertRequest{"save_locked_prompt", texts->theFileIsLocked(url), std::string(texts->theFileIsLockedDesc()),
                      {AlertButton{"save_locked_prompt_cancel", upperCase(texts->cancel(), texts->localeName()), false, false},
                       AlertButton{"save_locked_prompt_save_as", upperCase(texts->saveAs(), texts->localeName()), true, true}}};
}

// The engine's failure code for a file another program wrote into or
// replaced since it was opened: the file is left as that program wrote it.
// A document changed before that is still written elsewhere (Save As); one
// whose file was written into before its first change is written nowhere,
// so the alert does not offer that way out.
constexpr std::int64_t kFileRewrittenErrorCode = 10;

AlertRequest saveFailedAlert(const std::string& url, bool fileRewritten) {
  std::unique_ptr<AppLocalizations> texts = currentAppLocalizations();
  std::size_t slash = url.find_last_of('/');
  std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  std::string_view description = fileRewritten ? texts->saveFailedFileChangedDesc() : texts->saveFailedDesc();
  return AlertRequest{"save_failed_prompt", texts->saveFailedTitle(name), std::string(description),
                      {AlertButton{"save_failed_prompt_ok", upperCase(texts->ok(), texts->localeName()), true, true}}};
}

AlertRequest fileChangedAlert(const std::string& name) {
  std::unique_ptr<AppLocalizations> texts = currentAppLocalizations();
  return AlertRequest{
      "file_changed_prompt",
      texts->fileChangedTitle(name),
      std::string(texts->saveFailedFileChangedDesc()),
      {AlertButton{"file_changed_prompt_ok", upperCase(texts->ok(), texts->localeName()), true, true}}};
}

}  // namespace

DocumentDimensions DocumentDimensions::decode(const NativeMessage& message) {
  DocumentDimensions dimensions;
  dimensions.width = jsonDouble(message["width"]).value_or(0);
  dimensions.height = jsonDouble(message["height"]).value_or(0);
  const json& pages = message["pageDimensions"];
  if (!pages.is_array()) return dimensions;
  for (const json& item : pages) {
    if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer()) continue;
    auto number = [&](const char* key) { return item.contains(key) ? jsonDouble(item[key]).value_or(0) : 0.0; };
    dimensions.pageDimensions.push_back(
        {item["id"].get<std::int64_t>(), ui::Rect::fromLTWH(number("x"), number("y"), number("width"), number("height"))});
  }
  return dimensions;
}

Document::Document(DocumentInitialParams initialParams, Editor& editor, std::function<void()> onLoaded)
    : editor_(editor),
      initialParams_(std::move(initialParams)),
      onLoaded_(std::move(onLoaded)),
      uri_(initialParams_.uri().value_or(URI::empty())) {}

Document::~Document() = default;

const std::vector<std::string>& Document::metaKeys() {
  static const std::vector<std::string> keys = {"Title",   "Author",   "Creator",      "Producer",
                                                "Subject", "Keywords", "CreationDate", "ModDate"};
  return keys;
}

std::string Document::fileName() const { return std::filesystem::path(uri().url).filename().string(); }

std::string Document::fileNameWithoutExtentsion() const { return std::filesystem::path(uri().url).stem().string(); }

void Document::updateInitialURI(const URI& uri) {
  initialParams_ = DocumentInitialParams::fromURI(uri);
  uri_.setValue(uri);
}

bool Document::holdsUnwrittenEdits() const {
  const OutlineManager* outline = editor_.outlineManager();
  return outline && outline->dirty();
}

void Document::handleMessage(const NativeMessagePtr& message) {
  const std::string& name = message->name();
  const NativeMessage& m = *message;
  if (name == "documentDimensions") {
    const json& id = m["documentId"];
    if (!id.is_number_integer() || id.get<std::int64_t>() <= 0) {
      Logger::warn("[document] documentDimensions 里的 documentId 不对: " + m.toString(), kDocumentTag);
      return;
    }
    documentId_ = id.get<std::int64_t>();
    setDirty(m["documentDirty"] == true || holdsUnwrittenEdits());
    onDimensionsChanged(DocumentDimensions::decode(m));
  } else if (name == "/Document.OnURIChanged") {
    if (!m["url"].is_string()) {
      Logger::warn("[document] /Document.OnURIChanged 没有 url: " + m.toString(), kDocumentTag);
      return;
    }
    uri_.setValue(URI{m["url"].get<std::string>(), jsonGet<std::string>(m.map(), "password", "")});
  } else if (name == "/Document.OnDirtyChanged") {
    setDirty(m["dirty"] == true || holdsUnwrittenEdits());
  } else if (name == "/Document.OnFileChanged") {
    fileChanged_.setValue(true);
  } else if (name == "/Document.OnPageContentShallowDirty") {
    const json& index = m["pageIndex"];
    if (!index.is_number_integer()) return;
    std::int64_t i = index.get<std::int64_t>();
    if (i < 0 || i >= static_cast<std::int64_t>(pages_.size())) return;
    const std::shared_ptr<PDFPage>& page = pages_[static_cast<std::size_t>(i)];
    if (std::find(shallowDirtyPages_.begin(), shallowDirtyPages_.end(), page) == shallowDirtyPages_.end())
      shallowDirtyPages_.push_back(page);
    // Outside the content mode the pages hold their text as written. An undo
    // or redo there makes a text block unwritten again, and the engine draws
    // such a block laid out afresh from its model, with line breaks of its
    // own, until it is written: it goes into the page now, as leaving the
    // mode would have put it. Also when the page was listed already: a block
    // still being edited when the mode was left ends its editing after the
    // pass that leaving runs, and nothing else would write it.
    const UndoManager& undo = editor_.undoManager();
    if ((undo.undoing() || undo.redoing()) && !editor_.mode().isContent())
      ui::unawaited(saveShallowDirtyPages(), "Document.saveShallowDirtyPages after undo");
  }
}

void Document::onDimensionsChanged(const DocumentDimensions& dimensions) {
  width_ = dimensions.width;
  height_ = dimensions.height;
  bool first = pagesVersion_.value() == 0;
  bool sameOrder = pages_.size() == dimensions.pageDimensions.size();
  for (std::size_t i = 0; sameOrder && i < pages_.size(); ++i)
    sameOrder = pages_[i]->pageId() == dimensions.pageDimensions[i].id;
  std::map<std::int64_t, std::pair<std::shared_ptr<PDFPage>, std::size_t>> previous;
  for (std::size_t i = 0; i < pages_.size(); ++i) previous[pages_[i]->pageId()] = {pages_[i], i};
  pages_.clear();
  for (const PageDimensions& slot : dimensions.pageDimensions) {
    auto found = previous.find(slot.id);
    if (found != previous.end() && found->second.first) {
      std::shared_ptr<PDFPage> page = std::move(found->second.first);
      page->setRect(slot.rect);
      if (found->second.second != pages_.size()) page->markThumbStale();
      pages_.push_back(std::move(page));
    } else {
      // A repeated id gets a page of its own rather than sharing one.
      auto page = std::make_shared<PDFPage>(*this, slot);
      if (!first) page->markThumbStale();
      pages_.push_back(std::move(page));
    }
  }
  // Dropped pages leave the shallow-save list with the page list.
  std::erase_if(shallowDirtyPages_, [&](const std::shared_ptr<PDFPage>& page) {
    return std::find(pages_.begin(), pages_.end(), page) == pages_.end();
  });
  pagesVersion_.setValue(pagesVersion_.value() + 1);
  if (!sameOrder) pageOrderVersion_.setValue(pageOrderVersion_.value() + 1);
  if (first) {
    ui::unawaited(updateLockedStatus(), "document locked status");
    if (onLoaded_) onLoaded_();
  }
}

ui::Future<void> Document::updateLockedStatus() {
  std::string url = uri().url;
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (url.empty() || !window) co_return;
  std::weak_ptr<int> alive = lifetime_;
  std::optional<bool> writable = co_await window->isWritableFile(url);
  // A host that cannot tell leaves the file writable: saving then shows
  // whether it is.
  if (alive.expired() || !writable) co_return;
  locked_.setValue(!*writable);
}

ui::Future<bool> Document::save(std::optional<std::string> url) {
  std::weak_ptr<int> alive = lifetime_;
  co_await editor_.commitFocusedFormField();
  if (alive.expired()) co_return false;
  if (!dirty() && !url) co_return false;
  // The path as chosen, never trimmed: a name may end in a blank, and the
  // file without it is another one, which must not be replaced unasked.
  std::string target = url.value_or(uri().url);
  // Without a writable place the save is a Save As: the caller learns
  // whether that wrote the document, since a written copy is a saved one.
  if (trim(target).empty()) co_return co_await editor_.services().workspace->saveAs(editor_);
  std::error_code ignored;
  if (!url && std::filesystem::exists(target, ignored)) {
    // Another program may have made the file read-only since it was opened
    // or last saved: written in place, it would be replaced all the same. A
    // file moved or deleted meanwhile replaces nothing: the save writes it
    // anew where it was.
    co_await updateLockedStatus();
    if (alive.expired()) co_return false;
  }
  if (locked() && !url) {
    std::optional<bool> answer = co_await editor_.services().alerts->show(lockedAlert(uri().url));
    if (alive.expired() || answer != true) co_return false;
    co_return co_await editor_.services().workspace->saveAs(editor_);
  }
  bool ready = co_await runSaveHooks();
  if (alive.expired()) co_return false;
  if (!ready) {
    // What a hook had to write first is not in the engine: writing the
    // file now would lose it behind a reported success.
    co_await failSave();
    co_return false;
  }
  PDFChannel* channel = editor_.channel();
  if (!channel) co_return false;
  NativeMessagePtr reply = co_await channel->post(saveRequest(target));
  if (alive.expired()) co_return false;
  // A dropped request is the empty message, which never reads as success.
  if (reply->success()) {
    editor_.services().tracer->event("/saved_" + countBand(pages_.size()));
    ui::unawaited(updateLockedStatus(), "document locked status");
    // An outline edit made after its hook handed the outline over is not in
    // the file just written.
    setDirty(holdsUnwrittenEdits());
    savesVersion_.setValue(savesVersion_.value() + 1);
    co_return true;
  }
  co_await failSave(jsonGet<std::int64_t>(reply->map(), "_errorCode", 0) == kFileRewrittenErrorCode);
  co_return false;
}

ui::Future<bool> Document::runSaveHooks() {
  std::weak_ptr<int> alive = lifetime_;
  // Hooks may add hooks; each added one runs too.
  for (std::size_t i = 0; i < saveHooks_.size(); ++i) {
    SaveHook hook = saveHooks_[i];
    bool ready = co_await hook();
    if (alive.expired() || !ready) co_return false;
  }
  co_return true;
}

ui::Future<void> Document::failSave(bool fileRewritten) {
  editor_.services().tracer->event("/failed_saved_" + countBand(pages_.size()));
  ReviewPrompter::instance().sessionFailed("save");
  co_await reportSaveFailure(fileRewritten);
}

ui::Future<void> Document::reportSaveFailure(bool fileRewritten) {
  DocumentAlerts& alerts = *editor_.services().alerts;
  if (!alerts.canShow()) co_return;
  co_await alerts.show(saveFailedAlert(uri().url, fileRewritten));
}

ui::Future<void> Document::reportFileChanged() {
  DocumentAlerts& alerts = *editor_.services().alerts;
  if (!alerts.canShow()) co_return;
  co_await alerts.show(fileChangedAlert(fileName()));
}

ui::Future<SetPasswordResult> Document::setPassword(std::string password) {
  PDFChannel* channel = editor_.channel();
  if (!channel) co_return SetPasswordResult{false, "The document is not open"};
  NativeMessagePtr reply = co_await channel->post(setPasswordRequest(password));
  if (readsAsSuccess(*reply)) co_return SetPasswordResult{true, ""};
  Logger::error("[document] /Document.SetPassword 失败: " + reply->toString());
  std::string error = jsonGet<std::string>(reply->map(), "_error", "");
  if (error.empty()) error = reply->isEmpty() ? "No answer from the PDF engine" : "The PDF engine refused the password";
  co_return SetPasswordResult{false, std::move(error)};
}

ui::Future<void> Document::saveShallowDirtyPages() {
  PDFChannel* channel = editor_.channel();
  if (!channel || shallowDirtyPages_.empty()) co_return;
  std::weak_ptr<int> alive = lifetime_;
  PageList pass = shallowDirtyPages_;
  PageList failed;
  for (auto it = pass.rbegin(); it != pass.rend(); ++it) {
    std::shared_ptr<PDFPage> page = *it;
    NativeMessagePtr reply = co_await channel->post(shallowSaveRequest(page->pageId()), handledBy("CONTENT"));
    if (alive.expired()) co_return;
    if (shallowDirtyPages_ != pass) {
      // The engine listed more pages meanwhile: every page stays for the next pass.
      throw std::runtime_error("[document] the pages to shallow-save changed during a pass");
    }
    if (!reply->success()) {
      Logger::captureErrorMessage("[document] /ShallowSave 失败(第 " + std::to_string(page->index()) +
                                  " 页): " + reply->toString());
      failed.insert(failed.begin(), page);
    }
  }
  shallowDirtyPages_ = std::move(failed);
}

ui::Future<std::vector<std::shared_ptr<PDFPage>>> Document::getPagesWithAnnotations() {
  std::vector<std::shared_ptr<PDFPage>> result;
  PDFChannel* channel = editor_.channel();
  if (annotationPagesQueried_ || !channel) {
    for (const auto& page : pages_)
      if (page->hasAnnotations()) result.push_back(page);
    co_return result;
  }
  annotationPagesQueried_ = true;
  std::weak_ptr<int> alive = lifetime_;
  NativeMessagePtr reply = co_await channel->post(namedRequest("/GetPagesWithAnnotations"), handledBy("ANNOTATION"));
  if (alive.expired()) co_return result;
  const json& indexes = (*reply)["pages"];
  if (!indexes.is_array()) co_return result;
  for (const json& index : indexes) {
    if (!index.is_number_integer()) continue;
    std::int64_t i = index.get<std::int64_t>();
    if (i < 0 || i >= static_cast<std::int64_t>(pages_.size())) continue;
    const auto& page = pages_[static_cast<std::size_t>(i)];
    page->markHasAnnotations();
    result.push_back(page);
  }
  co_return result;
}

ui::Future<bool> Document::reorganizePages(ReorganizePayload payload) {
  std::weak_ptr<int> alive = lifetime_;
  if (!co_await runSaveHooks()) {
    Logger::warn("[document] the pages are not reorganised: a save hook failed", kDocumentTag);
    co_return false;
  }
  if (alive.expired()) co_return false;
  PDFChannel* channel = editor_.channel();
  if (!channel) co_return false;
  NativeMessagePtr reply = co_await channel->post(reorganizeRequest(payload.entries, payload.uris));
  co_return reply->success();
}

ui::Future<bool> Document::extractPages(ReorganizePayload payload, std::string output,
                                        std::string newPassword) {
  PDFChannel* channel = editor_.channel();
  if (!channel) co_return false;
  json request = reorganizeRequest(payload.entries, payload.uris, "/Document.ExtractPages");
  request["output"] = std::move(output);
  if (!newPassword.empty()) request["newPassword"] = std::move(newPassword);
  NativeMessagePtr reply = co_await channel->post(std::move(request));
  co_return reply->success();
}

ui::Future<std::map<std::string, std::string>> Document::getMetaEntries() {
  std::map<std::string, std::string> entries;
  for (const std::string& key : metaKeys()) entries[key] = "";
  PDFChannel* channel = editor_.channel();
  if (!channel) co_return entries;
  NativeMessagePtr reply = co_await channel->post(metaEntriesRequest());
  const json& received = (*reply)["entries"];
  if (!received.is_object()) co_return entries;
  for (auto& [key, value] : entries) value = jsonGet<std::string>(received, key, "");
  co_return entries;
}

ui::Future<void> Document::setMetaEntries(const std::map<std::string, std::string>& entries) {
  PDFChannel* channel = editor_.channel();
  if (!channel || entries.empty()) co_return;
  json request = {{"_name", "/Document.SetMetaEntries"}, {"entries", entries}};
  co_await channel->post(std::move(request));
}

void Document::onAnnotationsChanged(PDFPage& page) {
  page.markHasAnnotations();
  annotationsVersion_.setValue(annotationsVersion_.value() + 1);
}

}  // namespace folivra
