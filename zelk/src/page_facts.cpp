#include "page_facts.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>

#include "mupdf_context.h"
#include "page_links.h"
#include "page_loading.h"
#include "pdf_file.h"
#include "widget_visibility.h"

namespace zelk {
namespace {

constexpr size_t kMaxWidgets = 2048;

// Hit quads asked of MuPDF at first; the buffer doubles while a page fills
// it, up to the most any real page could need.
constexpr int kFirstHitQuads = 256;
constexpr int kMaxHitQuads = 1 << 22;
// Characters whose room a search keeps for the next page, on each thread
// that searches, for the thread's life: as many as a dense page holds.
constexpr size_t kKeptCharacters = size_t{1} << 13;
// Rounding room, in points, when telling a hit's characters by its quads.
constexpr double kHitSlack = 0.01;

fz_point fz(Point p) { return fz_make_point(static_cast<float>(p.x), static_cast<float>(p.y)); }
Point point(fz_point p) { return {p.x, p.y}; }

bool inside(const Rect& r, Point p) { return p.x >= r.x && p.x <= r.right() && p.y >= r.y && p.y <= r.bottom(); }

// Selections take a character whose half the point lies before (or after):
// a point on its outer edge takes all of it.
Point leadingEdge(const fz_quad& q) { return {(q.ul.x + q.ll.x) / 2, (q.ul.y + q.ll.y + q.ur.y + q.lr.y) / 4}; }
Point trailingEdge(const fz_quad& q) { return {(q.ur.x + q.lr.x) / 2, (q.ul.y + q.ll.y + q.ur.y + q.lr.y) / 4}; }

int mupdfUnit(SelectUnit unit) {
  switch (unit) {
    case SelectUnit::words: return FZ_SELECT_WORDS;
    case SelectUnit::lines: return FZ_SELECT_LINES;
    case SelectUnit::characters: break;
  }
  return FZ_SELECT_CHARS;
}

// How far a text glyph reaches above and below its baseline, in ems:
// accented capitals a little past one em, descenders about a third of one.
// Math and symbol fonts declare far more, the reach of their tallest glyph
// (an arrow of one claims almost an em below the baseline, a big operator
// three), and MuPDF gives every glyph of a font that height.
constexpr float kMostAscent = 1.2f;
constexpr float kMostDescent = 0.5f;

// MuPDF gives a point to the first line, in reading order, whose box holds
// it, and a line's box holds every glyph's declared height: one math
// symbol's box reached down over the next line's text, and a press, a
// drag or a find hit there selected the line above. Line and block boxes
// are made again with no glyph reaching further than a text glyph does;
// the glyphs' own boxes, which highlights show, stay as they are.
void fitLineBoxes(fz_context* ctx, fz_stext_page* page) {
  for (fz_stext_block* block = page->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    bool blockFitted = false;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      // Vertical writing measures its glyphs across: nothing to cap.
      if (line->wmode != 0) continue;
      bool fitted = false;
      fz_rect box = fz_empty_rect;
      for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        fz_quad q = ch->quad;
        // The quad's sides run from the glyph's origin by the declared
        // ascent and descent: each is shortened to the most, wherever the
        // text's matrix turns it.
        auto shorten = [&](fz_point& corner, fz_point& across, float declared, float most) {
          if (!(declared > most)) return;
          const float keep = most / declared;
          const fz_point cut{(corner.x - ch->origin.x) * (1 - keep), (corner.y - ch->origin.y) * (1 - keep)};
          corner = {corner.x - cut.x, corner.y - cut.y};
          across = {across.x - cut.x, across.y - cut.y};
          fitted = true;
        };
        if (ch->font) {
          shorten(q.ul, q.ur, fz_font_ascender(ctx, ch->font), kMostAscent);
          shorten(q.ll, q.lr, -fz_font_descender(ctx, ch->font), kMostDescent);
        }
        box = fz_union_rect(box, fz_rect_from_quad(q));
      }
      if (!fitted) continue;
      line->bbox = box;
      blockFitted = true;
    }
    if (!blockFitted) continue;
    fz_rect box = fz_empty_rect;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      box = fz_union_rect(box, line->bbox);
    }
    block->bbox = box;
  }
}

// The usual number of quads of a selection on the page: one per line.
int lineCount(const fz_stext_page* page) {
  int lines = 0;
  for (const fz_stext_block* block = page->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) ++lines;
  }
  return lines;
}

// Line breaks and other control characters read as blanks; a code point
// outside Unicode as the replacement character.
char32_t readable(int c) {
  if (c < 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0xfffd;
  if (c < 0x20 || c == 0x2028 || c == 0x2029) return ' ';
  return static_cast<char32_t>(c);
}

std::u32string utf32(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    int rune = 0;
    const int length = fz_chartorune(&rune, text.c_str() + i);
    out += readable(rune);
    i += static_cast<size_t>(std::max(length, 1));
  }
  return out;
}

}  // namespace

struct PageFacts::Text {
  fz_stext_page* page = nullptr;
  int lines = 0;
  ~Text() { fz_drop_stext_page(threadContext(), page); }
};

PageFacts::~PageFacts() = default;

std::shared_ptr<PageFacts> PageFacts::read(PdfFile& file, int index, Reading reading) {
  fz_context* ctx = threadContext();
  if (!ctx) return nullptr;
  // Made before MuPDF's error handling starts: a C++ exception must not
  // cross it.
  std::shared_ptr<PageFacts> facts(new PageFacts);
  facts->text_ = std::make_unique<Text>();
  std::vector<PageWidget> widgets;
  // Room for every widget a real form page has; pushing within it never
  // allocates under MuPDF's error handling.
  if (reading == Reading::all) widgets.reserve(kMaxWidgets);
  pdf_page* page = nullptr;
  fz_device* device = nullptr;
  fz_rect bounds{};
  fz_var(page);
  fz_var(device);
  bool ok = true;
  fz_try(ctx) {
    page = loadPage(ctx, file.document(), index);
    bounds = pdf_bound_page(ctx, page);
    facts->text_->page = fz_new_stext_page(ctx, bounds);
    // Text wholly off the page is not shown, so it is neither hit nor selected.
    fz_stext_options options{};
    options.flags = FZ_STEXT_MEDIABOX_CLIP;
    device = fz_new_stext_device(ctx, facts->text_->page, &options);
    // The page's own text: form fields and annotations are not selected.
    fz_run_page_contents(ctx, &page->super, device, fz_identity, nullptr);
    fz_close_device(ctx, device);
    fitLineBoxes(ctx, facts->text_->page);
    for (pdf_annot* widget = reading == Reading::all ? pdf_first_widget(ctx, page) : nullptr;
         widget && widgets.size() < widgets.capacity(); widget = pdf_next_widget(ctx, widget)) {
      if (!isWidgetShown(ctx, widget)) continue;
      const fz_rect area = pdf_bound_widget(ctx, widget);
      widgets.push_back({{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0}, pdf_widget_type(ctx, widget)});
    }
  }
  fz_always(ctx) { fz_drop_device(ctx, device); }
  fz_catch(ctx) { ok = false; }
  if (ok) {
    facts->bounds_ = {bounds.x0, bounds.y0, bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
    if (reading == Reading::all) facts->links_ = readPageLinks(ctx, file.document(), page);
    widgets.shrink_to_fit();
    facts->widgets_ = std::move(widgets);
    facts->text_->lines = lineCount(facts->text_->page);
    facts->bytes_ = sizeof(PageFacts) + fz_pool_size(ctx, facts->text_->page->pool) +
                    facts->links_.size() * sizeof(PageLink) + facts->widgets_.size() * sizeof(PageWidget);
    for (const PageLink& link : facts->links_) facts->bytes_ += link.target.uri.size();
  }
  if (page) fz_drop_page(ctx, &page->super);
  return ok ? facts : nullptr;
}

bool PageFacts::textAt(Point p) const {
  for (const fz_stext_block* block = text_->page->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT || !fz_is_point_inside_rect(fz(p), block->bbox)) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      if (fz_is_point_inside_rect(fz(p), line->bbox)) return true;
    }
  }
  return false;
}

std::optional<Point> PageFacts::characterEdgeBeside(Point p) const {
  // Only the blocks whose lines reach across the point's height count: a
  // point above or below every block is on empty paper, however near. Of
  // those lines the nearest across first, then along: beside a line means
  // that line, whatever lies nearer above or below it.
  const fz_stext_line* nearest = nullptr;
  double bestAcross = INFINITY, bestAlong = INFINITY;
  for (const fz_stext_block* block = text_->page->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT || p.y < block->bbox.y0 || p.y > block->bbox.y1) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      if (!line->first_char) continue;
      const fz_rect& box = line->bbox;
      const double across = std::max({box.y0 - p.y, 0.0, p.y - box.y1});
      const double along = std::max({box.x0 - p.x, 0.0, p.x - box.x1});
      if (across < bestAcross || (across == bestAcross && along < bestAlong)) {
        nearest = line;
        bestAcross = across;
        bestAlong = along;
      }
    }
  }
  if (!nearest) return std::nullopt;
  const fz_stext_char* closest = nullptr;
  double bestDistance = INFINITY;
  for (const fz_stext_char* ch = nearest->first_char; ch; ch = ch->next) {
    const fz_rect box = fz_rect_from_quad(ch->quad);
    const double distance = std::abs((box.x0 + box.x1) / 2 - p.x);
    if (distance < bestDistance) {
      closest = ch;
      bestDistance = distance;
    }
  }
  const fz_rect box = fz_rect_from_quad(closest->quad);
  // Just inside the character, on the side the point lies: the selection
  // takes the character's edge on that side.
  const double inset = std::min(0.01, (box.x1 - box.x0) / 4.0);
  const double x = p.x < (box.x0 + box.x1) / 2 ? box.x0 + inset : box.x1 - inset;
  return Point{x, (box.y0 + box.y1) / 2};
}

int PageFacts::linkAt(Point p) const {
  // The topmost (last drawn) link wins where links overlap.
  for (size_t i = links_.size(); i-- > 0;) {
    if (inside(links_[i].area, p)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<int> PageFacts::widgetAt(Point p) const {
  for (size_t i = widgets_.size(); i-- > 0;) {
    if (inside(widgets_[i].area, p)) return widgets_[i].type;
  }
  return std::nullopt;
}

std::pair<Point, Point> PageFacts::snap(Point a, Point b, SelectUnit unit) const {
  fz_point fa = fz(a), fb = fz(b);
  fz_context* ctx = threadContext();
  fz_try(ctx) { fz_snap_selection(ctx, text_->page, &fa, &fb, mupdfUnit(unit)); }
  fz_catch(ctx) { return {a, b}; }
  return {point(fa), point(fb)};
}

std::vector<Rect> PageFacts::highlight(Point a, Point b) const {
  // Usually one quad per line; a line whose characters change size or leave
  // gaps has more. Each quad starts at a character, so growing the room
  // until MuPDF leaves some unused ends within the page's character count.
  std::vector<fz_quad> quads(static_cast<size_t>(text_->lines) + 1);
  int count = 0;
  fz_context* ctx = threadContext();
  for (;;) {
    fz_try(ctx) {
      count = fz_highlight_selection(ctx, text_->page, fz(a), fz(b), quads.data(), static_cast<int>(quads.size()));
    }
    fz_catch(ctx) { count = 0; }
    if (static_cast<size_t>(count) < quads.size()) break;
    quads.resize(quads.size() * 2);
  }
  std::vector<Rect> rects;
  rects.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const fz_rect r = fz_rect_from_quad(quads[i]);
    rects.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
  }
  return rects;
}

std::string PageFacts::copy(Point a, Point b) const {
  fz_context* ctx = threadContext();
  char* text = nullptr;
  fz_try(ctx) { text = fz_copy_selection(ctx, text_->page, fz(a), fz(b), 0); }
  fz_catch(ctx) { text = nullptr; }
  if (!text) return {};
  // Freed even when the copy below runs out of memory.
  std::unique_ptr<char, void (*)(char*)> owned(text, [](char* t) { fz_free(threadContext(), t); });
  return std::string(text);
}

PageCharacters PageFacts::characters(std::vector<PageCharacters::Character> characters) const {
  // Counted first: one block of the right size, not a series of copies.
  size_t count = 0;
  for (const fz_stext_block* block = text_->page->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) ++count;
      ++count;
    }
  }
  characters.clear();
  characters.reserve(count);
  for (const fz_stext_block* block = text_->page->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        const fz_rect r = fz_rect_from_quad(ch->quad);
        characters.push_back({readable(ch->c), false, {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}});
      }
      characters.push_back({' ', true, {}});
    }
  }
  return PageCharacters(std::move(characters));
}

std::vector<TextHit> PageFacts::find(const std::string& needle, size_t contextLength) const {
  std::vector<TextHit> hits;
  if (needle.empty()) return hits;
  fz_context* ctx = threadContext();
  // A search asks page after page on one thread: the room is kept for the
  // next page, unless a page with very many hits grew it.
  thread_local std::vector<fz_quad> quads;
  thread_local std::vector<int> marks;
  // The same for the characters quoted around the hits: a fresh block for
  // every page made the heap fault its pages in again and again.
  thread_local std::vector<PageCharacters::Character> characterRoom;
  struct Shrink {
    ~Shrink() {
      if (characterRoom.capacity() > kKeptCharacters) characterRoom = {};
      if (quads.size() <= static_cast<size_t>(kFirstHitQuads)) return;
      quads = std::vector<fz_quad>(static_cast<size_t>(kFirstHitQuads));
      marks = std::vector<int>(static_cast<size_t>(kFirstHitQuads));
    }
  } shrink;
  int count = 0;
  for (int room = kFirstHitQuads;; room *= 2) {
    if (quads.size() < static_cast<size_t>(room)) {
      quads.resize(static_cast<size_t>(room));
      marks.resize(static_cast<size_t>(room));
    }
    bool ok = true;
    fz_try(ctx) { count = fz_search_stext_page(ctx, text_->page, needle.c_str(), marks.data(), quads.data(), room); }
    fz_catch(ctx) { ok = false; }
    if (!ok) return hits;
    if (count < room || room >= kMaxHitQuads) break;
  }
  if (count == 0) return hits;
  PageCharacters text = characters(std::move(characterRoom));
  struct GiveBack {
    PageCharacters& text;
    ~GiveBack() { characterRoom = std::move(text).release(); }
  } giveBack{text};
  // The characters of each hit, found by the same matching over the same
  // text; only when that disagrees with MuPDF are they told by the quads.
  const auto spans = text.matches(utf32(needle));
  size_t next = 0;  // hits come in reading order: each starts after the last
  for (int i = 0; i < count;) {
    // A hit's quads: its first is marked, the lines it goes on to are not.
    int end = i + 1;
    while (end < count && !marks[static_cast<size_t>(end)]) ++end;
    TextHit hit;
    for (int q = i; q < end; ++q) {
      const fz_rect r = fz_rect_from_quad(quads[static_cast<size_t>(q)]);
      hit.areas.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
    }
    hit.from = leadingEdge(quads[static_cast<size_t>(i)]);
    hit.to = trailingEdge(quads[static_cast<size_t>(end - 1)]);
    // A character of the hit lies wholly in one of its quads, which MuPDF
    // made of the hit's characters; a larger glyph that overlaps (a big
    // operator, a drop capital) does not.
    auto covered = [&](const Rect& box) {
      for (const Rect& area : hit.areas) {
        if (box.x >= area.x - kHitSlack && box.y >= area.y - kHitSlack && box.right() <= area.right() + kHitSlack &&
            box.bottom() <= area.bottom() + kHitSlack) {
          return true;
        }
      }
      return false;
    };
    const size_t index = hits.size();
    const auto span = spans.size() == static_cast<size_t>(std::count(marks.begin(), marks.begin() + count, 1))
                          ? std::optional(spans[index])
                          : text.span(covered, next);
    if (span) {
      hit.snippet = text.snippet(span->first, span->second, contextLength);
      next = span->second + 1;
    }
    hits.push_back(std::move(hit));
    i = end;
  }
  return hits;
}

std::optional<Point> PageFacts::textStart() const {
  for (const fz_stext_block* block = text_->page->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      if (line->first_char) return leadingEdge(line->first_char->quad);
    }
  }
  return std::nullopt;
}

std::optional<Point> PageFacts::textEnd() const {
  for (const fz_stext_block* block = text_->page->last_block; block; block = block->prev) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.last_line; line; line = line->prev) {
      if (line->last_char) return trailingEdge(line->last_char->quad);
    }
  }
  return std::nullopt;
}

Point PageFacts::toPageSpace(Point p) const {
  return {(p.x - bounds_.x) * kUnitsPerPoint + kInsetLeft, (p.y - bounds_.y) * kUnitsPerPoint + kInsetTop};
}

Point PageFacts::fromPageSpace(Point p) const {
  return {(p.x - kInsetLeft) / kUnitsPerPoint + bounds_.x, (p.y - kInsetTop) / kUnitsPerPoint + bounds_.y};
}

Rect PageFacts::toPageSpace(const Rect& r) const {
  const Point corner = toPageSpace(Point{r.x, r.y});
  return {corner.x, corner.y, r.width * kUnitsPerPoint, r.height * kUnitsPerPoint};
}

std::shared_ptr<const PageFacts> PageFactsCache::get(PdfFile& file, int index) {
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if (it->first == index) {
      recent_.splice(recent_.begin(), recent_, it);
      return recent_.front().second;
    }
  }
  std::shared_ptr<const PageFacts> facts = PageFacts::read(file, index);
  if (!facts) return nullptr;
  recent_.emplace_front(index, facts);
  bytes_ += facts->bytes();
  // The newest page always stays, even when it alone passes the budget.
  while (bytes_ > budget_ && recent_.size() > 1) {
    bytes_ -= recent_.back().second->bytes();
    recent_.pop_back();
  }
  return facts;
}

std::shared_ptr<const PageFacts> PageFactsCache::kept(int index) const {
  for (const auto& [keptIndex, facts] : recent_) {
    if (keptIndex == index) return facts;
  }
  return nullptr;
}

void PageFactsCache::drop(int index) {
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if (it->first == index) {
      bytes_ -= it->second->bytes();
      recent_.erase(it);
      return;
    }
  }
}

void PageFactsCache::clear() {
  recent_.clear();
  bytes_ = 0;
}

}  // namespace zelk
