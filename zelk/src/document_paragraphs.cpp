// Paragraph editing of the page's own text blocks ("CONTENT", "Text"):
// loading a block's characters, edits, moves, resizes and restyles with
// their per-block undo, the frames that show the edited blocks, and
// writing them into the page's content stream. Frames draw an edited block
// from the model until it is written (at a shallow save or a save).

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

#include <unicode/uchar.h>

#include "block_room.h"
#include "content_model.h"
#include "document_connection.h"
#include "line_glyphs.h"
#include "mupdf_context.h"
#include "page_overlay.h"
#include "paragraph_fonts.h"

namespace zelk {
namespace {

// The page's glyphs may reach a little past the box their lines make up.
constexpr double kWidthSlack = 0.5;

bool isAlignment(const std::string& a) { return a == "left" || a == "center" || a == "right"; }

// A block's "rect": finite, with a width, its corners within reach of the
// page; none otherwise.
std::optional<Rect> blockRectField(const Json& props) {
  const auto rect = rectFromJson(props["rect"]);
  if (!rect || rect->width <= 0 || !withinPageReach(*rect)) return std::nullopt;
  return rect;
}

void appendUtf16(std::vector<char16_t>& out, uint32_t cp) {
  if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) cp = 0xfffd;
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
  }
}

// The code units of "codes": integers within [0, 65535]; none otherwise.
std::optional<std::vector<char16_t>> codesField(const Json& command) {
  const auto it = command.find("codes");
  if (it == command.end() || !it->is_array()) return std::nullopt;
  std::vector<char16_t> codes;
  for (const Json& code : *it) {
    if (!code.is_number_integer()) return std::nullopt;
    if (code.is_number_unsigned() ? code.get<uint64_t>() > 0xffff : (code.get<int64_t>() < 0 || code.get<int64_t>() > 0xffff)) {
      return std::nullopt;
    }
    codes.push_back(static_cast<char16_t>(code.get<int64_t>()));
  }
  return codes;
}

// An offset: any integer, clamped later; none for anything else.
std::optional<int64_t> offsetField(const Json& command, const char* key) {
  const auto it = command.find(key);
  if (it == command.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() && it->get<uint64_t>() > INT64_MAX) return INT64_MAX;
  return it->get<int64_t>();
}

int clampOffset(int64_t offset, int low, int high) {
  return static_cast<int>(std::clamp<int64_t>(offset, low, high));
}

Json charsJson(const std::vector<ParaChar>& chars, size_t from, size_t to) {
  Json codes = Json::array(), styles = Json::array(), advances = Json::array();
  for (size_t i = from; i < to; ++i) {
    codes.push_back(static_cast<int>(chars[i].code));
    styles.push_back(chars[i].style);
    advances.push_back(finite(chars[i].advance));
  }
  return {{"codes", std::move(codes)}, {"styles", std::move(styles)}, {"advances", std::move(advances)}};
}

// The lines as shown in a block `width` wide: a line that a page broke
// wider than the block at its blanks' full width is squeezed into it.
Json linesJson(const ParagraphLayout& layout, double width) {
  Json lines = Json::array();
  for (const ParaLine& l : layout.lines) {
    const double shown = std::max(0.0, std::min(l.width, width - l.left));
    lines.push_back({{"start", l.start}, {"end", l.end}, {"left", finite(l.left)}, {"width", finite(shown)},
                     {"height", finite(l.height)}, {"ascent", finite(l.ascent)}, {"descent", finite(l.descent)},
                     {"leading", finite(l.leading)}, {"hardBreak", l.hardBreak}});
  }
  return lines;
}

// The block's box, MuPDF page coordinates, at its layout's height.
fz_rect paragraphBox(const ParagraphState& state, const ParagraphLayout& layout) {
  const ParagraphText& t = state.text;
  return fz_make_rect(static_cast<float>(t.left), static_cast<float>(t.top),
                      static_cast<float>(t.left + t.width / kUnitsPerPoint),
                      static_cast<float>(t.top + layout.height / kUnitsPerPoint));
}

// Blanks at a line's end hang past the edge; they are not spread.
int endOfSpreadBlanks(const ParagraphText& text, const ParaLine& line) {
  int end = line.end;
  while (end > line.start && text.chars[end - 1].code == ' ') --end;
  return end;
}

// What a justified block adds to each blank of line `l` so that the line
// reaches the block's right edge, less than 0 for a line as a page broke
// it that the page squeezed into the block; none for the last line, a line
// ending in a break, a line without blanks, or a block that is not justified.
double justifiedSpacing(const ParagraphText& text, const ParagraphLayout& layout, size_t l) {
  const ParaLine& line = layout.lines[l];
  if (!text.justified || text.alignment != "left" || line.hardBreak || l + 1 >= layout.lines.size()) return 0;
  const auto blanks = std::count_if(text.chars.begin() + line.start, text.chars.begin() + endOfSpreadBlanks(text, line),
                                    [](const ParaChar& c) { return c.code == ' '; });
  const double room = text.width - line.left - line.width;
  return blanks > 0 ? room / static_cast<double>(blanks) : 0;
}

// The characters as drawn: in a justified block the blanks of each spread
// line carry their share of the room, so that the application, which
// places characters by their advances, finds them where they are drawn.
std::vector<ParaChar> shownChars(const ParagraphText& text, const ParagraphLayout& layout) {
  std::vector<ParaChar> shown = text.chars;
  for (size_t l = 0; l < layout.lines.size(); ++l) {
    const double spread = justifiedSpacing(text, layout, l);
    if (spread == 0) continue;
    const int end = endOfSpreadBlanks(text, layout.lines[l]);
    for (int i = layout.lines[l].start; i < end; ++i) {
      // A page that overlaps its letters squeezes more than blanks hold:
      // a blank never goes backwards, or the characters after it would.
      if (shown[i].code == ' ') shown[i].advance = std::max(0.0, shown[i].advance + spread);
    }
  }
  return shown;
}

// A letter the font draws with a width of its own: not a mark set on the
// letter before, nor a blank.
bool takesWidth(int c) {
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK && type != U_FORMAT_CHAR && c != ' ';
}

int naturalWidthOf(fz_context* ctx, const ContentElement::SourceChar& c) {
  fz_font* font = c.font.get();
  if (!font) return 0;
  int width = 0;
  fz_try(ctx) {
    const int glyph = fz_encode_character(ctx, font, c.c);
    if (glyph > 0) width = static_cast<int>(fz_advance_glyph(ctx, font, glyph, 0) * 1000);
  }
  fz_catch(ctx) { width = 0; }
  return std::max(0, width);
}

// A ligature reads as its letters, the first of which carries the whole
// glyph's width and the rest none. Drawn one by one, the letters would
// pile up at the ligature's end; the width is shared out among them by
// their own widths in the font.
void spreadLigatureWidths(fz_context* ctx, std::vector<ContentElement::SourceChar>& chars) {
  for (size_t i = 0; i < chars.size();) {
    size_t end = i + 1;
    while (end < chars.size() && chars[end].advance == 0 && takesWidth(chars[end].c) &&
           chars[end].font == chars[i].font) {
      ++end;
    }
    if (end - i > 1 && chars[i].advance > 0 && takesWidth(chars[i].c)) {
      std::vector<int> natural;
      int sum = 0;
      for (size_t k = i; k < end; ++k) sum += natural.emplace_back(naturalWidthOf(ctx, chars[k]));
      const float total = chars[i].advance;
      for (size_t k = i; k < end; ++k) {
        chars[k].advance = sum > 0 ? total * natural[k - i] / sum : total / static_cast<float>(end - i);
      }
    }
    i = end;
  }
}

// Points the page set after each letter of the block beyond its advance:
// the middle one of the gaps between the origins of letters that follow
// each other on a line, so that kerned pairs do not count. Blanks, which a
// word spacing widens, and right-to-left letters, measured afresh, are
// left out; none below a hundredth of a point.
double letterSpacingOf(const ContentElement& part) {
  std::vector<double> gaps;
  const auto& chars = part.chars;
  size_t line = 0;
  for (size_t k = 0; k + 1 < chars.size(); ++k) {
    while (line < part.lineStarts.size() && part.lineStarts[line] <= k) ++line;
    // The next letter starts another line.
    if (line < part.lineStarts.size() && part.lineStarts[line] == k + 1) continue;
    const ContentElement::SourceChar &c = chars[k], &next = chars[k + 1];
    if (c.c == ' ' || next.c == ' ' || !(c.advance > 0) || !(next.advance > 0) ||
        isRightToLeftCharacter(static_cast<uint32_t>(c.c)) ||
        isRightToLeftCharacter(static_cast<uint32_t>(next.c))) {
      continue;
    }
    gaps.push_back(std::hypot(next.origin.x - c.origin.x, next.origin.y - c.origin.y) - c.advance);
  }
  if (gaps.empty()) return 0;
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  const double median = gaps[gaps.size() / 2];
  return std::abs(median) < 0.01 ? 0 : median;
}

}  // namespace

bool DocumentConnection::isParagraphMessage(const std::string& name) {
  return name == "/LoadData" || name == "/StartEdit" || name == "/Edit" || name == "/EndEdit" || name == "/Undo" ||
         name == "/Redo" || name == "/StartResize" || name == "/EndResize";
}

ParagraphState& DocumentConnection::paragraphOf(ContentElement& part, const PageSpace& space) {
  if (part.paragraph) return *part.paragraph;
  auto state = std::make_shared<ParagraphState>();
  const fz_rect box = part.bounds();
  ParagraphText& text = state->original;
  // A block is laid out and written upright as the page is shown. Lines
  // that run up or down the shown page are as long as the block is high:
  // laid out across it, they keep that length, and start far enough left
  // to end on the page; one longer than the page is wide wraps within it.
  double length = part.vertical ? box.y1 - box.y0 : box.x1 - box.x0;
  text.left = part.vertical
                  ? std::max<double>(space.bounds.x0, std::min<double>(box.x0, space.bounds.x1 - length))
                  : box.x0;
  if (part.vertical) length = std::min<double>(length, space.bounds.x1 - text.left);
  text.top = box.y0;
  text.letterSpacing = letterSpacingOf(part) * kUnitsPerPoint;
  // A block written with its box was laid out in exactly that width. The
  // page's lines end at their last letter, whose spacing lies beyond: the
  // model measures each letter with its spacing, so the lines as the page
  // broke them fit only with that much more room.
  text.width = std::max(0.0, length * kUnitsPerPoint +
                                 (part.writtenFrame ? 0 : kWidthSlack + std::max(0.0, text.letterSpacing)));
  text.alignment = part.alignment;
  text.justified = part.justified;
  text.firstIndent = part.firstIndent * kUnitsPerPoint;
  for (const ContentElement::SourceChar& c : part.chars) {
    if (c.c == ' ') continue;
    state->paint = c.paint;
    text.horizontalScale = c.paint.horizontalScale;
    break;
  }
  std::vector<char16_t> units;
  std::vector<ContentElement::SourceChar> chars = part.chars;
  spreadLigatureWidths(threadContext(), chars);
  size_t line = 0;
  for (size_t k = 0; k < chars.size(); ++k) {
    const ContentElement::SourceChar& c = chars[k];
    for (; line < part.lineStarts.size() && part.lineStarts[line] <= k; ++line) {
      if (part.lineStarts[line] == k) state->pageLineStarts.push_back(static_cast<int>(text.chars.size()));
    }
    const int style = styles_.ensure({c.face.empty() ? "Helvetica" : c.face,
                                      std::clamp<double>(c.size, 1, kMaxFontSize), c.colour});
    paragraphFonts_.addDocumentFont(c.face, c.font);
    if (c.paint.font == c.font.get() && c.paint.unicode == c.c) {
      paragraphFonts_.addDrawnGlyph(c.font, static_cast<uint32_t>(c.c), c.paint.glyph);
    }
    units.clear();
    appendUtf16(units, static_cast<uint32_t>(c.c));
    for (size_t i = 0; i < units.size(); ++i) {
      text.chars.push_back({units[i], style, i == 0 ? c.advance * kUnitsPerPoint + text.letterSpacing : 0});
    }
  }
  text.beginningStyle = text.chars.empty() ? 0 : text.chars.front().style;
  // Right-to-left text comes out of the page in reading order with the
  // widths of the glyphs as drawn, joined forms and all, often on its first
  // letter alone: its letters are measured as typed ones are.
  // So is a letter the page gave no width of its own (its glyph's width
  // went to the characters before it).
  for (size_t i = 0; i < text.chars.size(); ++i) {
    const char16_t code = text.chars[i].code;
    const bool surrogateTail = code >= 0xdc00 && code <= 0xdfff;
    if (isRightToLeftCharacter(code) || (text.chars[i].advance == 0 && !surrogateTail && takesWidth(code))) {
      measure(text, i, i + 1, false);
    }
  }
  measure(text, 0, 0);
  state->text = text;
  part.paragraph = std::move(state);
  return *part.paragraph;
}

std::function<LineMetrics(int style)> DocumentConnection::lineMetrics() {
  return [this, ctx = threadContext(), known = std::map<int, LineMetrics>()](int style) mutable {
    auto found = known.find(style);
    if (found == known.end()) {
      found = known.emplace(style, paragraphFonts_.metrics(ctx, styles_.at(style).value_or(TextStyle{"Helvetica", 12, 0xff000000u}))).first;
    }
    return found->second;
  };
}

ParagraphLayout DocumentConnection::layOut(const ParagraphState& state) {
  // Until the block is edited the page draws it: the editor's caret and
  // hits must find its characters on the page's lines.
  return layOutParagraph(state.text, state.text.width, lineMetrics(),
                         state.asOnPage() ? state.pageLineStarts : std::vector<int>{});
}

// Wrapped in its own width, text typed at the end of a heading or a label
// would run over the lines under it: such a block widens first, up to the
// room beside it on the page. It narrows again as text goes, to no less
// than it stood, so that typing and deleting the same text leaves the
// block as it was. A block added in this session keeps the box it was
// given; once saved and reopened, a one-line block widens like the page's
// own, or more text typed after it would run over the lines under it.
void DocumentConnection::widenWithText(ParagraphState& state, const ContentElement& part,
                                       const std::vector<ContentElement>& elements, const PageSpace& space,
                                       const ParagraphText& before) {
  if (state.inserted || part.vertical || state.pageLineStarts.size() > 1) return;
  const auto metrics = lineMetrics();
  // The page sets its own one line, often kerned tighter than the fonts'
  // advances: laid out afresh in that width it would seem to wrap.
  const bool beforeOnPage = before == state.original && !state.written;
  const ParagraphLayout layout = layOutParagraph(before, before.width, metrics,
                                                 beforeOnPage ? state.pageLineStarts : std::vector<int>{});
  if (!state.widenedFrom) {
    if (wrapsWithinWidth(layout)) return;
    state.widenedFrom = ParagraphState::Span{before.left, before.width};
  }
  const ParagraphState::Span from = *state.widenedFrom;
  ParagraphText& text = state.text;
  text.left = from.left;
  text.width = from.width;
  // Text brought back to the page's own stands as the page has it.
  if (text == state.original) {
    state.widenedFrom.reset();
    return;
  }
  const fz_rect box = fz_make_rect(static_cast<float>(from.left), static_cast<float>(before.top),
                                   static_cast<float>(from.left + from.width / kUnitsPerPoint),
                                   static_cast<float>(before.top + layout.height / kUnitsPerPoint));
  const HorizontalRoom room = roomBeside(elements, part, box, space.bounds);
  widenIntoRoom(text, room.left, room.right, metrics);
  if (text.left == from.left && text.width == from.width) state.widenedFrom.reset();
}

void DocumentConnection::measure(ParagraphText& text, size_t from, size_t to, bool shaped) {
  fz_context* ctx = threadContext();
  const auto styleOf = [&](int style) { return styles_.at(style).value_or(TextStyle{"Helvetica", 12, 0xff000000u}); };
  measureRange(text.chars, from, to, [&](int style, uint32_t cp) {
    return text.horizontalScale * paragraphFonts_.advance(ctx, styleOf(style), cp) + text.letterSpacing;
  });
  // Right-to-left letters join with their neighbours, on either side of
  // the range: their runs are measured whole, as drawn.
  if (shaped) shapeRightToLeftAdvances(ctx, paragraphFonts_, styleOf, text.chars, text.horizontalScale);
}

Json DocumentConnection::paragraphData(ContentElement& part, const PageSpace& space, Json delta, bool loading) {
  ParagraphState& state = *part.paragraph;
  const ParagraphLayout layout = layOut(state);
  const fz_rect box = paragraphBox(state, layout);
  // Once the model differs from the page, frames and records follow the model.
  if (state.changed()) part.laidOut = box;
  else part.laidOut.reset();
  // The same numbers as the element's record, which comes from the box.
  const Point a = space.fromMuPdf({box.x0, box.y0}), c = space.fromMuPdf({box.x1, box.y1});
  Json para = Json::object();
  if (loading) para["inited"] = true;
  para["alignment"] = state.text.alignment;
  para["beginningStyle"] = state.text.beginningStyle;
  if (!delta.is_null()) {
    if (state.text.justified) {
      // An edit moves the blanks of every line after it: all go anew.
      delta.update({{"type", "FULL"}, {"deleteStart", 0}, {"deleteEnd", 0}, {"insertStart", 0},
                    {"chars", charsJson(shownChars(state.text, layout), 0, state.text.chars.size())}});
    }
    delta["lines"] = linesJson(layout, state.text.width);
    Json boundaries = Json::array();
    for (int b : layout.wordBoundaries) boundaries.push_back(b);
    delta["wordBoundaries"] = std::move(boundaries);
    para["delta"] = std::move(delta);
  }
  return {{"props", {{"rect", Json::array({a.x, a.y, c.x, c.y})}}}, {"para", std::move(para)}};
}

void DocumentConnection::addParagraphRuns(const ParagraphState& state, const ParagraphLayout& layout,
                                          PageOverlay& into) {
  fz_context* ctx = threadContext();
  auto& runs = into.runs;
  const std::vector<ParaChar> chars = shownChars(state.text, layout);
  const auto styleOf = [&](int index) { return styles_.at(index).value_or(TextStyle{"Helvetica", 12, 0xff000000u}); };
  const bool rightToLeft = startsRightToLeft(chars);
  const uint32_t outline = state.paint.strokeColour;
  const float stroke[3] = {((outline >> 16) & 0xff) / 255.0f, ((outline >> 8) & 0xff) / 255.0f, (outline & 0xff) / 255.0f};
  double top = 0;
  for (const ParaLine& line : layout.lines) {
    const float baseline = static_cast<float>(state.text.top + (top + line.ascent) / kUnitsPerPoint);
    const double left = state.text.left + line.left / kUnitsPerPoint;
    for (LineGlyph& glyph : lineGlyphs(ctx, paragraphFonts_, styleOf, chars, line, left, baseline, rightToLeft)) {
      const TextStyle style = styleOf(glyph.style);
      const float rgb[3] = {((style.fillColor >> 16) & 0xff) / 255.0f, ((style.fillColor >> 8) & 0xff) / 255.0f,
                            (style.fillColor & 0xff) / 255.0f};
      const float alpha = ((style.fillColor >> 24) & 0xff) / 255.0f;
      const float size = static_cast<float>(style.fontSize);
      if (runs.empty() || runs.back().font != glyph.font || runs.back().size != size ||
          !std::equal(rgb, rgb + 3, runs.back().rgb) || runs.back().alpha != alpha ||
          runs.back().renderMode != state.paint.renderMode || !std::equal(stroke, stroke + 3, runs.back().strokeRgb)) {
        PageOverlay::Run run;
        run.font = glyph.font;
        run.size = size;
        run.horizontalScale = static_cast<float>(state.text.horizontalScale);
        std::copy(rgb, rgb + 3, run.rgb);
        run.alpha = alpha;
        run.renderMode = state.paint.renderMode;
        std::copy(stroke, stroke + 3, run.strokeRgb);
        runs.push_back(std::move(run));
      }
      const int unicode = glyph.text.empty() ? 0 : static_cast<int>(glyph.text[0]);
      runs.back().glyphs.push_back(
          {glyph.id, unicode, glyph.x, glyph.y, glyph.text.empty() ? std::u32string() : glyph.text.substr(1)});
    }
    top += line.height + line.leading;
  }
}

void DocumentConnection::refreshOverlay(int pageIndex) {
  fz_context* ctx = threadContext();
  pdf_obj* pageObject = nullptr;
  PageSpace space;
  if (!pageAt(ctx, file_->document(), pageIndex, pageObject, space)) return;
  PageContent* content = content_->page(ctx, file_->document(), pageIndex);
  if (!content) return;
  auto overlay = std::make_shared<PageOverlay>();
  for (ContentElement& part : content->elements()) {
    if (part.kind != ContentElement::Kind::text || part.deleted || !part.paragraph || !part.paragraph->pending()) {
      continue;
    }
    const ParagraphState& state = *part.paragraph;
    // What the page's content shows of the block: its own glyphs, or the
    // text written last, glyph by glyph, since other text may lie in the
    // box it was written in.
    for (const fz_rect& line : part.lines) overlay->hidden.push_back(line);
    if (state.written) {
      for (const PageOverlay::Run& run : state.writtenRuns)
        for (const PageOverlay::Glyph& glyph : run.glyphs)
          overlay->hiddenOrigins.push_back({glyph.x, glyph.y});
    }
    addParagraphRuns(state, layOut(state), *overlay);
  }
  const bool empty = overlay->hidden.empty() && overlay->hiddenOrigins.empty() && overlay->runs.empty();
  file_->setOverlay(pdf_to_num(ctx, pageObject), empty ? nullptr : std::move(overlay));
}

bool DocumentConnection::writeParagraphs(int pageIndex) {
  fz_context* ctx = threadContext();
  PageSpace space;
  PageContent* content = pageContent(pageIndex, space);
  if (!content) return false;
  struct Kept {
    ParagraphState* state;
    std::optional<ParagraphText> written;
    std::vector<PageOverlay::Run> runs;
    fz_rect box;
  };
  std::vector<Kept> kept;
  for (ContentElement& part : content->elements()) {
    if (part.kind != ContentElement::Kind::text || !part.paragraph || !part.paragraph->pending()) continue;
    ParagraphState& state = *part.paragraph;
    kept.push_back({&state, state.written, state.writtenRuns, state.writtenBox});
    state.writtenRuns.clear();
    if (!state.changed()) {
      // Back to the page's own text: the content as read holds it.
      state.written.reset();
      continue;
    }
    const ParagraphLayout layout = layOut(state);
    PageOverlay runs;
    addParagraphRuns(state, layout, runs);
    state.written = state.text;
    state.writtenRuns = std::move(runs.runs);
    state.writtenBox = paragraphBox(state, layout);
  }
  if (kept.empty()) return true;
  if (!content->rebuild(ctx, file_->document(), pageIndex)) {
    for (Kept& k : kept) {
      k.state->written = std::move(k.written);
      k.state->writtenRuns = std::move(k.runs);
      k.state->writtenBox = k.box;
    }
    content->rebuild(ctx, file_->document(), pageIndex);
    return false;
  }
  refreshOverlay(pageIndex);
  return true;
}

bool DocumentConnection::hasUnwrittenParagraphs(std::optional<int> pageIndex) {
  fz_context* ctx = threadContext();
  const int pages = static_cast<int>(pageIds_.size());
  for (int i = pageIndex.value_or(0); i < (pageIndex ? *pageIndex + 1 : pages); ++i) {
    pdf_obj* pageObject = file_->pageObject(i);
    if (!pageObject) continue;
    // Pages never read hold no edits.
    PageContent* content = content_->known(pdf_to_num(ctx, pageObject));
    if (!content) continue;
    for (const ContentElement& part : content->elements()) {
      if (part.kind == ContentElement::Kind::text && !part.deleted && part.paragraph && part.paragraph->pending()) {
        return true;
      }
    }
  }
  return false;
}

void DocumentConnection::paragraphMessage(const Message& message, ElementStore::Element& element) {
  const std::string& name = message.name;
  if (element.record.value("type", "") != "Text") return fail(message, kMalformed, "the element is no text block");
  bool changed = false;
  Json answer;
  {
    auto lock = file_->lock();
    PageSpace space;
    PageContent* content = pageContent(element.pageIndex, space);
    ContentElement* part = content ? content->find(element.object) : nullptr;
    if (!part) return fail(message, kNotFound, "no such content element");
    ParagraphState& state = paragraphOf(*part, space);
    // Only edits in a row widen the block from where it stood: a move, a
    // resize, an undo or the end of editing makes where it stands now the
    // place to widen from.
    if (name != "/Edit" && name != "/LoadData") state.widenedFrom.reset();
    if (name == "/LoadData") {
      Json delta = {{"type", "FULL"}, {"deleteStart", 0}, {"deleteEnd", 0}, {"insertStart", 0},
                    {"chars", charsJson(state.text.chars, 0, state.text.chars.size())}};
      answer = {{"data", paragraphData(*part, space, std::move(delta), true)}};
    } else if (name == "/StartResize") {
      // A repeated start belongs to the drag already begun: its step must
      // still lead back to where the block stood first.
      if (!state.resizeFrom) state.resizeFrom = state.text;
      answer = Json::object();
    } else if (name == "/EndResize") {
      // The rect updates of the drag make one step, when they moved the block.
      bool generated = false;
      if (state.resizeFrom) {
        const ParagraphText& from = *state.resizeFrom;
        generated = from.left != state.text.left || from.top != state.text.top || from.width != state.text.width;
        if (generated) state.history.record(std::move(*state.resizeFrom), state.text);
        state.resizeFrom.reset();
      }
      Json data = paragraphData(*part, space, Json(), false);
      data.erase("para");
      answer = {{"generatedNewUndo", generated}, {"data", std::move(data)}};
    } else if (name == "/StartEdit") {
      state.history.startEdit();
      answer = Json::object();
    } else if (name == "/EndEdit") {
      const bool generated = state.history.endEdit(state.text);
      changed = generated;
      answer = {{"generatedNewUndo", generated}};
    } else if (name == "/Undo" || name == "/Redo") {
      const bool undoing = name == "/Undo";
      auto step = undoing ? state.history.undo() : state.history.redo();
      if (!step) return fail(message, kWrongState, undoing ? "nothing to undo" : "nothing to redo");
      const ParagraphText& from = undoing ? step->after : step->before;
      const ParagraphText& to = undoing ? step->before : step->after;
      const ParaChange change = changeBetween(from.chars, to.chars);
      state.text = to;
      // Back to the page's own text after the block went into the page: the
      // page takes back its content as read now, which is what a save
      // writes, instead of showing the text laid out afresh until then.
      if (!state.changed() && state.written) writeParagraphs(element.pageIndex);
      Json data = paragraphData(*part, space, Json(), false);
      data["para"]["selection"] = {{"start", change.start}, {"end", change.toEnd}};
      answer = {{"data", std::move(data)}};
      changed = true;
    } else {
      const auto command = message.body.find("command");
      if (command == message.body.end() || !command->is_object()) {
        return fail(message, kMalformed, "\"command\" is missing");
      }
      ParagraphText before = state.text;
      if (auto error = applyEdit(*command, state.text)) {
        state.text = std::move(before);
        return fail(message, kMalformed, *error);
      }
      widenWithText(state, *part, content->elements(), space, before);
      const ParaChange change = changeBetween(before.chars, state.text.chars);
      Json delta = {{"type", ""}, {"deleteStart", change.start}, {"deleteEnd", change.fromEnd},
                    {"insertStart", change.start},
                    {"chars", charsJson(state.text.chars, change.start, change.toEnd)}};
      changed = before != state.text;
      if (changed) state.history.record(std::move(before), state.text);
      answer = {{"data", paragraphData(*part, space, std::move(delta), false)}};
    }
  }
  if (changed) contentChanged(element);
  reply(message, std::move(answer));
}

void DocumentConnection::paragraphUpdate(const Message& message, ElementStore::Element& element, const Json& props) {
  const auto rect = props.contains("rect") ? blockRectField(props) : std::nullopt;
  const auto colour = props.contains("color") ? colourField(props, "color") : std::nullopt;
  std::optional<std::string> face, alignment;
  std::optional<double> size;
  if (props.contains("textMetrics")) {
    const Json& metrics = props["textMetrics"];
    if (!metrics.is_object()) return fail(message, kMalformed, "\"textMetrics\" must be an object");
    face = textField(metrics, "face");
    size = numberField(metrics, "fontSize");
    alignment = textField(metrics, "align");
    if ((metrics.contains("face") && (!face || face->empty())) ||
        (metrics.contains("fontSize") && (!size || *size <= 0 || *size > kMaxFontSize)) ||
        (metrics.contains("align") && (!alignment || !(isAlignment(*alignment) || *alignment == "justify")))) {
      return fail(message, kMalformed, "malformed \"textMetrics\"");
    }
  }
  if ((props.contains("rect") && !rect) || (props.contains("color") && !colour)) {
    return fail(message, kMalformed, "malformed text block properties");
  }
  if (!rect && !colour && !props.contains("textMetrics")) {
    return fail(message, kMalformed, "a text block takes \"rect\", \"color\" or \"textMetrics\"");
  }
  Json answer;
  {
    auto lock = file_->lock();
    PageSpace space;
    PageContent* content = pageContent(element.pageIndex, space);
    ContentElement* part = content ? content->find(element.object) : nullptr;
    if (!part) return fail(message, kNotFound, "no such content element");
    ParagraphState& state = paragraphOf(*part, space);
    state.widenedFrom.reset();
    ParagraphText& text = state.text;
    if (rect) {
      // Left, top and width hold; the height is the layout's.
      const fz_point corner = space.toMuPdf({rect->x, rect->y});
      text.left = corner.x;
      text.top = corner.y;
      text.width = rect->width;
    }
    if (colour || face || size) {
      auto restyle = [&](int index) {
        TextStyle style = styles_.at(index).value_or(TextStyle{"Helvetica", 12, 0xff000000u});
        if (colour) style.fillColor = *colour;
        if (face) style.faceName = *face;
        if (size) style.fontSize = *size;
        return styles_.ensure(style);
      };
      for (ParaChar& c : text.chars) c.style = restyle(c.style);
      text.beginningStyle = restyle(text.beginningStyle);
      if (face || size) measure(text, 0, text.chars.size());
      // The element's record tells the block's style.
      const TextStyle first = *styles_.at(text.chars.empty() ? text.beginningStyle : text.chars.front().style);
      part->colour = first.fillColor;
      part->face = first.faceName;
      part->fontSize = first.fontSize;
    }
    if (alignment) {
      text.justified = *alignment == "justify";
      text.alignment = text.justified ? "left" : *alignment;
    }
    Json delta = {{"type", "FULL"}, {"deleteStart", 0}, {"deleteEnd", 0}, {"insertStart", 0},
                  {"chars", charsJson(text.chars, 0, text.chars.size())}};
    answer = {{"data", paragraphData(*part, space, std::move(delta), false)}};
  }
  contentChanged(element);
  reply(message, std::move(answer));
}

std::optional<std::string> DocumentConnection::applyEdit(const Json& command, ParagraphText& text) {
  const auto name = textField(command, "name");
  if (!name) return "the command has no \"name\"";
  auto& chars = text.chars;
  const int n = static_cast<int>(chars.size());
  // The style the application names, entered into the table; none when
  // it names none, an error text when it names one badly.
  auto namedStyle = [&]() -> std::variant<std::monostate, int, std::string> {
    const bool anyGiven = command.contains("fontName") || command.contains("fontSize") || command.contains("fillColor");
    if (!anyGiven) return std::monostate{};
    const auto face = textField(command, "fontName");
    const auto size = numberField(command, "fontSize");
    const auto fill = colourField(command, "fillColor");
    if (!face || !size || !fill) return std::string("\"fontName\", \"fontSize\" and \"fillColor\" go together");
    if ((command.contains("fontName") && (!face || face->empty())) ||
        (command.contains("fontSize") && (!size || *size <= 0 || *size > kMaxFontSize)) ||
        (command.contains("fillColor") && !fill)) {
      return std::string("malformed style");
    }
    return styles_.ensure({*face, *size, *fill});
  };
  auto insertionStyle = [&](int at) {
    if (at > 0) return chars[at - 1].style;
    return n > 0 ? chars[0].style : text.beginningStyle;
  };
  auto put = [&](int from, int to, const std::vector<char16_t>& codes, int style) {
    chars.erase(chars.begin() + from, chars.begin() + to);
    std::vector<ParaChar> added;
    for (char16_t code : codes) added.push_back({code, style, 0});
    chars.insert(chars.begin() + from, added.begin(), added.end());
    measure(text, from, from + added.size());
  };

  if (*name == "INSERT" || *name == "REPLACE") {
    const auto start = offsetField(command, "start");
    const auto codes = codesField(command);
    if (!start || !codes) return "\"start\" and \"codes\" are required";
    const int from = clampOffset(*start, 0, n);
    int to = from;
    if (*name == "REPLACE") {
      // Without "end" a replacement runs to the end of the text.
      const auto end = command.contains("end") ? offsetField(command, "end") : std::optional<int64_t>(n);
      if (!end) return "\"end\" must be an integer";
      to = clampOffset(*end, from, n);
    }
    int style = to > from ? chars[from].style : insertionStyle(from);
    if (*name == "INSERT") {
      auto named = namedStyle();
      if (auto* error = std::get_if<std::string>(&named)) return *error;
      if (auto* index = std::get_if<int>(&named)) style = *index;
    }
    put(from, to, *codes, style);
    return std::nullopt;
  }
  if (*name == "DELETE") {
    const auto start = offsetField(command, "start"), end = offsetField(command, "end");
    if (!start || !end) return "\"start\" and \"end\" are required";
    const int from = clampOffset(*start, 0, n);
    put(from, clampOffset(*end, from, n), {}, 0);
    return std::nullopt;
  }
  if (*name != "UPDATE") return "unknown edit command: " + *name;
  if (command.contains("alignment")) {
    const auto alignment = textField(command, "alignment");
    if (!alignment || !isAlignment(*alignment)) return "\"alignment\" must be left, center or right";
    text.alignment = *alignment;
    text.justified = false;
    return std::nullopt;
  }
  const auto start = offsetField(command, "start"), end = offsetField(command, "end");
  if (!start || !end) return "\"start\" and \"end\" are required";
  const int from = clampOffset(*start, 0, n);
  const int to = *end == -1 ? n : clampOffset(*end, from, n);
  const auto face = textField(command, "fontName");
  const auto size = numberField(command, "fontSize");
  const auto fill = colourField(command, "fillColor");
  if ((command.contains("fontName") && (!face || face->empty())) ||
      (command.contains("fontSize") && (!size || *size <= 0 || *size > kMaxFontSize)) ||
      (command.contains("fillColor") && !fill) || (!face && !size && !fill)) {
    return "a style update needs a well-formed \"fontName\", \"fontSize\" or \"fillColor\"";
  }
  for (int i = from; i < to; ++i) {
    TextStyle style = styles_.at(chars[i].style).value_or(TextStyle{"Helvetica", 12, 0xff000000u});
    if (face) style.faceName = *face;
    if (size) style.fontSize = *size;
    if (fill) style.fillColor = *fill;
    chars[i].style = styles_.ensure(style);
  }
  // A new face or size sets the characters anew; a colour moves nothing.
  if (face || size) measure(text, from, to);
  return std::nullopt;
}

std::optional<int> DocumentConnection::insertParagraph(const Message& message, int pageIndex, const Json& props) {
  const auto rect = props.contains("rect") ? blockRectField(props) : std::nullopt;
  if (!rect) return fail(message, kMalformed, "\"rect\" with a width is required"), std::nullopt;
  std::vector<char16_t> codes;
  if (props.contains("codes")) {
    auto given = codesField(props);
    if (!given) return fail(message, kMalformed, "\"codes\" must be UTF-16 code units"), std::nullopt;
    codes = std::move(*given);
  }
  const auto beginning = props.contains("beginningStyle") ? intField(props, "beginningStyle", 0, INT32_MAX)
                                                          : std::optional<int>(0);
  if (!beginning || !styles_.at(*beginning)) return fail(message, kNotFound, "no such style"), std::nullopt;
  // "justify", as the records tell a justified block, is the application's
  // name for one too.
  const std::string alignment = textField(props, "alignment").value_or("left");
  if (!isAlignment(alignment) && alignment != "justify") {
    return fail(message, kMalformed, "\"alignment\" must be left, center, right or justify"), std::nullopt;
  }

  auto lock = file_->lock();
  PageSpace space;
  PageContent* content = pageContent(pageIndex, space);
  if (!content) return fail(message, kFailed, "the page cannot be read"), std::nullopt;
  const TextStyle style = *styles_.at(*beginning);
  ContentElement part;
  part.kind = ContentElement::Kind::text;
  part.key = content_->newKey();
  part.colour = style.fillColor;
  part.face = style.faceName;
  part.fontSize = style.fontSize;
  auto state = std::make_shared<ParagraphState>();
  state->inserted = true;
  // The top-left corner and the width hold; the height is the layout's.
  const fz_point corner = space.toMuPdf({rect->x, rect->y});
  state->text.left = corner.x;
  state->text.top = corner.y;
  state->text.width = rect->width;
  state->text.justified = alignment == "justify";
  state->text.alignment = state->text.justified ? "left" : alignment;
  state->text.beginningStyle = *beginning;
  for (char16_t code : codes) state->text.chars.push_back({code, *beginning, 0});
  measure(state->text, 0, codes.size());
  // A long text placed low on the page would run past the paper's bottom:
  // the block moves up as far as that takes, to the paper's top at most.
  const double height = layOut(*state).height / kUnitsPerPoint;
  if (state->text.top + height > space.bounds.y1) {
    state->text.top = std::max<double>(space.bounds.y0, space.bounds.y1 - height);
  }
  state->original = state->text;
  part.paragraph = std::move(state);
  const int key = part.key;
  content->elements().push_back(std::move(part));
  paragraphData(content->elements().back(), space, Json(), false);
  return key;
}

}  // namespace zelk
