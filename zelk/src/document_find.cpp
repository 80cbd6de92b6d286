// Find: a search of the whole document in steps of one page, run on the
// message thread between the other messages and the renders, so that it
// sees the document as edited and never holds the document for long.

#include <algorithm>

#include "document_connection.h"
#include "engine.h"
#include "search_copy.h"

namespace zelk {
namespace {

constexpr size_t kDefaultContextLength = 48;
// More context than any panel shows; keeps a malformed request small.
constexpr size_t kMaxContextLength = 1000;
// A selected hit brought into view lands with its top this far down.
constexpr double kHitViewShare = 1.0 / 3.0;
// A search copy reads the whole page tree as it opens, and a close waits
// for that: a longer document is searched through the document itself.
constexpr size_t kMaxCopiedPages = 10000;

}  // namespace

void DocumentConnection::findStart(const Message& message) {
  findStop();
  const std::string text = textField(message.body, "text").value_or("");
  size_t contextLength = kDefaultContextLength;
  if (auto length = numberField(message.body, "contextLength"); length && *length >= 0) {
    contextLength = static_cast<size_t>(std::min(*length, static_cast<double>(kMaxContextLength)));
  }
  // Blanks only would match every blank run: nothing worth finding. The
  // search still ends as every search does, so nobody waits for it.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    const int pageCount = static_cast<int>(pageIds_.size());
    emit(event("/Find.Progress", {{"finded", pageCount}, {"total", pageCount}}));
    return;
  }
  // A page's text is read from its content stream, which lacks the edits
  // of text blocks until they are written: without them the search would
  // find text the page no longer shows and miss what it shows instead.
  if (file_ && content_) writePendingParagraphs();
  settleSearchCopy();
  if (!searchCopy_ && !searchCopyOpening_ && !searchCopyFailed_ && !changedSinceOpen_ && file_ &&
      pageIds_.size() <= kMaxCopiedPages) {
    searchCopyOpening_ = std::make_unique<SearchCopyOpening>(file_, password_, Engine::instance().testing());
  }
  const uint64_t generation = find_.generation;
  worker().post([this, generation, text, contextLength] { findStep(generation, text, contextLength, 0); });
}

void DocumentConnection::findStop() {
  // Every step of the running search sees a generation that is no longer
  // its own and ends without a word.
  ++find_.generation;
  find_.hits.clear();
  if (find_.selected) {
    find_.selected.reset();
    render();
  }
}

void DocumentConnection::findStep(uint64_t generation, const std::string& text, size_t contextLength, int pageIndex) {
  if (generation != find_.generation || closing() || state_ != LoadState::loaded) return;
  const int pageCount = static_cast<int>(pageIds_.size());
  withSearchedPage(pageIndex, [&](const PageFacts& facts) {
    for (TextHit& hit : facts.find(text, contextLength)) {
      FindHit found{pageIndex, {}, hit.from, hit.to};
      for (const Rect& area : hit.areas) found.areas.push_back(facts.toPageSpace(area));
      emit(event("/Find.Result", {{"index", find_.hits.size()},
                                  {"pageIndex", pageIndex},
                                  {"pre", std::move(hit.snippet.pre)},
                                  {"text", std::move(hit.snippet.text)},
                                  {"post", std::move(hit.snippet.post)}}));
      find_.hits.push_back(std::move(found));
    }
  });
  emit(event("/Find.Progress", {{"finded", pageIndex + 1}, {"total", pageCount}}));
  if (pageIndex + 1 >= pageCount) {
    if (searchCopy_) searchCopy_->releaseStore();
    return;
  }
  // The next page queues behind the messages that came meanwhile.
  worker().post([this, generation, text, contextLength, pageIndex] {
    findStep(generation, text, contextLength, pageIndex + 1);
  });
}

void DocumentConnection::settleSearchCopy() {
  // Saved as another file, the document reads that one; the file left
  // behind is no longer its own, and the next search opens the new one.
  if (searchCopy_ && file_ && !searchCopy_->readsTheFileOf(*file_)) searchCopy_.reset();
  if (!searchCopyOpening_ || !searchCopyOpening_->finished()) return;
  if (!changedSinceOpen_) {
    searchCopy_ = searchCopyOpening_->take();
    if (searchCopy_ && file_ && !searchCopy_->readsTheFileOf(*file_)) {
      searchCopy_.reset();
      searchCopyOpening_.reset();
      return;
    }
    // A copy that cannot be opened, or whose pages are not the document's
    // (its page tree read differently), is not tried again.
    if (searchCopy_ && searchCopy_->pageCount() != static_cast<int>(pageIds_.size())) searchCopy_.reset();
    searchCopyFailed_ = !searchCopy_;
  }
  searchCopyOpening_.reset();
}

void DocumentConnection::withSearchedPage(int pageIndex, const std::function<void(const PageFacts&)>& use) {
  settleSearchCopy();
  if (searchCopy_ && searchCopy_->withPageText(pageIndex, use)) return;
  if (!file_) return;
  std::shared_ptr<const PageFacts> facts;
  {
    auto lock = file_->lock();
    facts = pageFacts_.kept(pageIndex);
    // Only the text, and not kept: a search needs no links or fields, and
    // would push the pages that input uses out of the cache.
    if (!facts) facts = PageFacts::read(*file_, pageIndex, PageFacts::Reading::textOnly);
  }
  if (facts) use(*facts);
}

void DocumentConnection::findSelect(const Message& message) {
  const auto index = numberField(message.body, "index");
  if (!index || *index < 0 || *index >= static_cast<double>(find_.hits.size()) || *index != static_cast<int64_t>(*index)) {
    return;
  }
  const size_t selected = static_cast<size_t>(*index);
  const FindHit& hit = find_.hits[selected];
  if (hit.areas.empty()) return;
  if (auto facts = pageFacts(hit.pageIndex)) {
    selection_.begin(*facts, {hit.pageIndex, hit.from}, SelectUnit::characters);
    selection_.extendTo(*facts, {hit.pageIndex, hit.to});
  }
  find_.selected = selected;
  bringIntoView(hit);
  emit(event("/Find.SelectionChanged", {{"index", selected}}));
  render();
}

void DocumentConnection::bringIntoView(const FindHit& hit) {
  if (!view_.sizeKnown || static_cast<size_t>(hit.pageIndex) >= layout_.slots.size()) return;
  const Rect& slot = layout_.slots[static_cast<size_t>(hit.pageIndex)];
  double left = hit.areas.front().x, top = hit.areas.front().y;
  double right = hit.areas.front().right(), bottom = hit.areas.front().bottom();
  for (const Rect& area : hit.areas) {
    left = std::min(left, area.x);
    top = std::min(top, area.y);
    right = std::max(right, area.right());
    bottom = std::max(bottom, area.bottom());
  }
  // Zoomed px of the view, as the frame places it.
  const FrameGeometry shown = frameGeometry(view_, layout_.width);
  const double zoom = view_.zoom;
  const double hitLeft = (slot.x + left) * zoom, hitRight = (slot.x + right) * zoom;
  const double hitTop = (slot.y + top) * zoom, hitBottom = (slot.y + bottom) * zoom;
  const bool acrossInside = hitLeft >= shown.x && hitRight <= shown.x + view_.width;
  const bool downInside = hitTop >= shown.y && hitBottom <= shown.y + view_.height;
  if (acrossInside && downInside) return;
  const double x = acrossInside ? view_.xOffset : hitLeft - view_.width * kHitViewShare;
  const double y = downInside ? view_.yOffset : hitTop - view_.height * kHitViewShare;
  emit(event("setScrollPosition", {{"x", x}, {"y", y}}));
}

std::vector<Rect> DocumentConnection::findHighlight() const {
  std::vector<Rect> rects;
  if (!find_.selected) return rects;
  const FindHit& hit = find_.hits[*find_.selected];
  if (static_cast<size_t>(hit.pageIndex) >= layout_.slots.size()) return rects;
  const Rect& slot = layout_.slots[static_cast<size_t>(hit.pageIndex)];
  for (const Rect& area : hit.areas) rects.push_back({slot.x + area.x, slot.y + area.y, area.width, area.height});
  return rects;
}

}  // namespace zelk
