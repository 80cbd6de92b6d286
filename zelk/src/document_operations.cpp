// Document operations of a document connection: save, password, document
// information, pages with annotations and page reorganisation.

#include <algorithm>
#include <vector>

#include "content_model.h"
#include "document_connection.h"
#include "document_info.h"
#include "document_writer.h"
#include "engine.h"
#include "outline.h"
#include "page_reorganizer.h"
#include "render_loop.h"
#include "widget_appearances.h"

namespace zelk {
namespace {

// MuPDF keeps a password in a buffer of 128 bytes with its terminator.
constexpr size_t kMaxPasswordBytes = 127;

// A path is written to as given, never trimmed: a name may end in a blank,
// and the file without it is another one, which must not be replaced
// unasked. Only a blank one names no file.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// A page arrangement as "/Document.ReorganizePages" and
// "/Document.ExtractPages" give it, checked, with its other files open.
struct CheckedArrangement {
  std::vector<PagePlan> plan;
  std::vector<std::shared_ptr<PdfFile>> others;
  int code = 0;  // a failure code when the request is refused
  std::string error;
};

CheckedArrangement checkedArrangement(const Json& body, int ownPages) {
  CheckedArrangement result;
  auto refuse = [&](int code, std::string error) {
    result.code = code;
    result.error = std::move(error);
    return std::move(result);
  };
  const auto uris = body.find("uris");
  const Json noUris = Json::array();
  const Json& files = uris == body.end() ? noUris : *uris;
  if (!files.is_array()) return refuse(kMalformed, "\"uris\" must be a list");
  std::string error;
  auto plan = parsePagePlan(body.value("entries", Json()), files.size(), error);
  if (!plan) return refuse(kMalformed, error);
  // Every other file must open before anything changes.
  std::vector<int> otherPages;
  for (const Json& uri : files) {
    const auto url = uri.is_object() ? textField(uri, "url") : std::nullopt;
    if (!url) return refuse(kMalformed, "each of \"uris\" needs a \"url\"");
    OpenError openError;
    auto other = openWithPassword(pathFromUrl(*url), textField(uri, "password").value_or(""), openError);
    if (!other) return refuse(static_cast<int>(openError.code), openError.text);
    int pages;
    {
      auto lock = other->lock();
      pages = std::max(other->pageCount(), 0);
    }
    result.others.push_back(std::move(other));
    otherPages.push_back(pages);
  }
  if (!checkPagePlan(*plan, ownPages, otherPages, error)) return refuse(kMalformed, error);
  result.plan = std::move(*plan);
  return result;
}

}  // namespace

void DocumentConnection::save(const Message& message) {
  const std::string url = textField(message.body, "url").value_or("");
  const std::string target = isBlank(url) ? url_ : url;
  if (target.empty()) return fail(message, kUnreadable, "the document has no file to save to");
  if (!commitPendingEdits()) return fail(message, kFailed, "an edited text block cannot be written into its page");

  WriteRequest request;
  request.target = pathFromUrl(target);
  const bool moved = url_.empty() || pathFromUrl(url_) != request.target;
  request.newPassword = newPassword_;
  request.password = password_;
  request.modDate = saveDate(Engine::instance().testing());
  request.readFromWritten = moved;
  request.ownFile = !moved;
  WriteOutcome outcome;
  {
    auto lock = file_->lock();
    // Appended to, the bytes the document was opened from would keep the
    // text, pictures and annotations the user took out for anyone to read.
    request.fullRewrite = rewritten_ || content_->removesContent() || !deletedAnnotations_.empty();
    outcome = writeDocument(*file_, request);
  }
  if (!outcome.ok()) return fail(message, outcome.code, outcome.error);
  if (!outcome.incremental) rewritten_ = true;
  dirtyBeforePasswordChange_.reset();

  const bool newPassword = newPassword_ && *newPassword_ != password_;
  if (newPassword_) passwordApplied_ = true;
  if (moved || newPassword) {
    url_ = target;
    if (newPassword_) password_ = *newPassword_;
    emit(event("/Document.OnURIChanged", {{"url", url_}, {"password", password_}}));
  }
  setDirty(false);
  reply(message);
}

bool DocumentConnection::commitPendingEdits() {
  // Edited text blocks not yet in their pages' content go in first: a
  // written file must not silently lack them.
  if (!writePendingParagraphs()) return false;
  for (const auto& step : commitSteps_) step();
  if (forms_) forms_->commitFocused();
  return true;
}

bool DocumentConnection::writePendingParagraphs() {
  // The pages written here are drawn again from their new content: the view
  // showed their blocks laid out afresh, which need not match what is written.
  std::vector<int> rewritten;
  bool written = true;
  {
    auto lock = file_->lock();
    // Through the page map: one pass over the page tree, where looking each
    // page up from the tree's root takes quadratic time on a large flat one.
    // Writing a page's content leaves the tree as it is.
    file_->holdPageMap();
    for (int i = 0; written && i < static_cast<int>(pageIds_.size()); ++i) {
      if (!hasUnwrittenParagraphs(i)) continue;
      written = writeParagraphs(i);
      if (written) rewritten.push_back(i);
    }
    file_->releasePageMap();
  }
  for (const int page : rewritten) invalidatePage(page);
  return written;
}

void DocumentConnection::setPassword(const Message& message) {
  const auto password = textField(message.body, "password");
  if (!password) return fail(message, kMalformed, "\"password\" must be a text");
  if (password->size() > kMaxPasswordBytes) return fail(message, kMalformed, "the password is too long");
  const bool givenBack = *password == password_;
  if (givenBack && !passwordApplied_) {
    newPassword_.reset();
  } else {
    newPassword_ = *password;
  }
  // A change given back leaves the document as changed as it was before.
  if (givenBack && dirtyBeforePasswordChange_) {
    const bool dirtyBefore = *dirtyBeforePasswordChange_;
    dirtyBeforePasswordChange_.reset();
    if (!dirtyBefore) setDirty(false);
    return reply(message);
  }
  // The file's own password set again is recorded too: given back after a
  // save that did not happen, it leaves an unchanged document unchanged.
  if (!dirtyBeforePasswordChange_) dirtyBeforePasswordChange_ = dirty_;
  readPrivately();
  // Also when already dirty: the application saves only after it heard so.
  dirty_ = true;
  emit(event("/Document.OnDirtyChanged", {{"dirty", true}}));
  reply(message);
}

void DocumentConnection::getMetaEntries(const Message& message) {
  const auto keys = message.body.find("keys");
  if (keys == message.body.end() || !keys->is_array()) return fail(message, kMalformed, "\"keys\" must be a list");
  std::vector<std::string> names;
  for (const Json& key : *keys) {
    if (!key.is_string()) return fail(message, kMalformed, "\"keys\" must list texts");
    names.push_back(key.get<std::string>());
  }
  Json entries;
  {
    auto lock = file_->lock();
    entries = readInfoEntries(*file_, names);
  }
  reply(message, {{"entries", std::move(entries)}});
}

void DocumentConnection::setMetaEntries(const Message& message) {
  const auto entries = message.body.find("entries");
  if (entries == message.body.end() || !entries->is_object()) {
    return fail(message, kMalformed, "\"entries\" must be an object");
  }
  std::vector<std::pair<std::string, std::string>> changes;
  for (const auto& [key, value] : entries->items()) {
    if (!isEditableInfoKey(key)) return fail(message, kMalformed, "\"" + key + "\" cannot be set");
    if (!value.is_string()) return fail(message, kMalformed, "\"" + key + "\" must be a text");
    changes.emplace_back(key, value.get<std::string>());
  }
  bool changed;
  {
    auto lock = file_->lock();
    changed = writeInfoEntries(*file_, changes);
  }
  if (changed) setDirty(true);
  reply(message);
}

void DocumentConnection::pagesWithAnnotationsRequest(const Message& message) {
  std::vector<int> pages;
  {
    auto lock = file_->lock();
    pages = pagesWithAnnotations(*file_);
  }
  reply(message, {{"pages", pages}});
}

void DocumentConnection::reorganizePages(const Message& message) {
  CheckedArrangement arrangement = checkedArrangement(message.body, static_cast<int>(pageIds_.size()));
  if (arrangement.code != 0) return fail(message, arrangement.code, arrangement.error);
  const std::vector<PagePlan>& plan = arrangement.plan;

  std::optional<std::vector<int>> keptFrom;
  {
    auto lock = file_->lock();
    std::vector<PdfFile::Lock> otherLocks;
    for (auto& other : arrangement.others) otherLocks.push_back(other->lock());
    std::vector<int> copied;
    keptFrom = zelk::reorganizePages(*file_, plan, arrangement.others, copied);
    contentPagesCopied(copied);
    // Fields of other files come with the appearances their files have,
    // which may leave the values for readers to draw: drawn as the
    // document's own were when it loaded.
    std::vector<int> pagesOfOtherFiles;
    for (size_t i = 0; keptFrom && i < plan.size(); ++i) {
      if (plan[i].source == PagePlan::Source::other) pagesOfOtherFiles.push_back(static_cast<int>(i));
    }
    buildWidgetAppearancesOfPages(threadContext(), file_->document(), pagesOfOtherFiles);
  }
  if (!keptFrom) return fail(message, kFailed, "the pages could not be rearranged");
  // The bytes the document was opened from hold the removed pages: a save
  // that appended to them would keep what the user removed.
  std::vector<bool> kept(pageIds_.size(), false);
  for (const PagePlan& page : plan) {
    if (page.source == PagePlan::Source::own) kept[page.index] = true;
  }
  if (std::find(kept.begin(), kept.end(), false) != kept.end()) rewritten_ = true;
  // A page whose rotation changed is new to the application: its loaded
  // elements and thumbnail show the old orientation.
  for (size_t i = 0; i < plan.size(); ++i) {
    if (plan[i].quarterTurns != 0) (*keptFrom)[i] = -1;
  }
  pagesReplaced(*keptFrom);
  setDirty(true);
  sendDimensions();
  reply(message);
}

// Writes the arrangement's pages, taken from the document as it is now
// (edits not yet saved included), into a file of their own; the document
// itself does not change. The copy keeps the pages' annotations and form
// fields, and drops the outline, which describes the whole document. With
// a "newPassword", the file is protected with it as a save would be.
void DocumentConnection::extractPages(const Message& message) {
  const auto output = textField(message.body, "output");
  if (!output || isBlank(*output)) return fail(message, kMalformed, "\"output\" must name a file");
  const auto newPassword = textField(message.body, "newPassword");
  CheckedArrangement arrangement = checkedArrangement(message.body, static_cast<int>(pageIds_.size()));
  if (arrangement.code != 0) return fail(message, arrangement.code, arrangement.error);
  if (!commitPendingEdits()) return fail(message, kFailed, "an edited text block cannot be written into its page");
  std::string error;
  std::shared_ptr<PdfFile> copy;
  {
    auto lock = file_->lock();
    copy = copyInMemory(*file_, password_, error);
  }
  if (!copy) return fail(message, kFailed, error);
  WriteOutcome outcome;
  {
    auto lock = copy->lock();
    std::vector<PdfFile::Lock> otherLocks;
    for (auto& other : arrangement.others) otherLocks.push_back(other->lock());
    std::string outlineError;
    std::vector<int> copied;  // the copy has no content models to tell
    if (!zelk::reorganizePages(*copy, arrangement.plan, arrangement.others, copied) ||
        !writeOutline(*copy, LoadedOutline{}, Json::array(), outlineError)) {
      return fail(message, kFailed, "the pages could not be copied");
    }
    WriteRequest request;
    request.target = pathFromUrl(*output);
    request.fullRewrite = true;
    // With the password given, else unprotected: the copy still has the
    // document's own encryption.
    request.newPassword = newPassword.value_or("");
    request.modDate = saveDate(Engine::instance().testing());
    outcome = writeDocument(*copy, request);
  }
  if (!outcome.ok()) return fail(message, outcome.code, outcome.error);
  reply(message);
}

void DocumentConnection::pagesReplaced(const std::vector<int>& keptFrom) {
  const std::vector<int64_t> oldIds = pageIds_;
  std::vector<int64_t> newIds(keptFrom.size(), 0);
  papers_.clear();
  {
    auto lock = file_->lock();
    file_->holdPageMap();
    for (size_t i = 0; i < keptFrom.size(); ++i) {
      const auto points = file_->paperPoints(static_cast<int>(i)).value_or(Size{612, 792});
      papers_.push_back({points.width * kUnitsPerPoint, points.height * kUnitsPerPoint});
    }
    file_->releasePageMap();
  }
  for (size_t i = 0; i < keptFrom.size(); ++i) {
    const int from = keptFrom[i];
    newIds[i] = from >= 0 && static_cast<size_t>(from) < oldIds.size() ? oldIds[from] : nextPageId_++;
  }
  std::vector<int> objectIndexOfOld(oldIds.size(), -1);
  for (size_t i = 0; i < keptFrom.size(); ++i) {
    if (keptFrom[i] >= 0) objectIndexOfOld[keptFrom[i]] = static_cast<int>(i);
  }
  {
    // Other connections see the new ids and the elements' new pages together.
    std::lock_guard lock(identityMutex_);
    pageIds_ = std::move(newIds);
    // The elements of a page go where its object went; a rotated page keeps
    // its object (and so its elements) under a new id.
    elements_.movePages(objectIndexOfOld);
  }
  // Find hits follow their pages; those of removed pages go.
  std::vector<FindHit> hits;
  for (FindHit& hit : find_.hits) {
    if (hit.pageIndex < 0 || static_cast<size_t>(hit.pageIndex) >= objectIndexOfOld.size()) continue;
    const int to = objectIndexOfOld[hit.pageIndex];
    if (to < 0) continue;
    hit.pageIndex = to;
    hits.push_back(std::move(hit));
  }
  if (hits.size() != find_.hits.size()) find_.selected.reset();
  find_.hits = std::move(hits);
  selection_ = TextSelection();
  selecting_ = false;
  pressedLink_.reset();
  pageFacts_.clear();
  {
    std::lock_guard lock(renderMutex_);
    if (renderLoop_) {
      for (int64_t id : pageIds_) renderLoop_->invalidatePage(id);
    }
  }
  relayOut();
  if (forms_) forms_->pagesChanged(static_cast<int>(pageIds_.size()));
  render();
}

}  // namespace zelk
