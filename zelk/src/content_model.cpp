#include "content_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "image_export.h"
#include "line_glyphs.h"
#include "mupdf_context.h"
#include "page_loading.h"
#include "text_writer.h"

namespace zelk {
namespace {

// The name under which a redrawn image is added to the page's resources.
std::string imageResourceName(int key) { return "FVIm" + std::to_string(key); }

bool sameMatrix(fz_matrix a, fz_matrix b) {
  constexpr float kEpsilon = 0.01f;
  return std::fabs(a.a - b.a) < kEpsilon && std::fabs(a.b - b.b) < kEpsilon && std::fabs(a.c - b.c) < kEpsilon &&
         std::fabs(a.d - b.d) < kEpsilon && std::fabs(a.e - b.e) < kEpsilon && std::fabs(a.f - b.f) < kEpsilon;
}

bool isIdentity(fz_matrix m) { return sameMatrix(m, fz_identity); }

// ---- Image placements, with the clip around each ----

struct Placement {
  std::shared_ptr<fz_image> image;
  fz_matrix ctm;
  std::optional<fz_rect> clip;
};

// Records every image the page draws, in drawing order, with the box of
// the clips in force. Images inside soft masks and tiling patterns are
// parts of something else, not placements.
struct PlacementDevice {
  fz_device super;
  std::vector<Placement>* placements;
  std::vector<fz_rect>* clips;
  int hidden;  // depth inside masks and tiles
};

PlacementDevice* placementDevice(fz_device* dev) { return reinterpret_cast<PlacementDevice*>(dev); }

void pushClip(fz_device* dev, fz_rect box) {
  auto* self = placementDevice(dev);
  if (!self->clips->empty()) box = fz_intersect_rect(box, self->clips->back());
  self->clips->push_back(box);
}

void place(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm) {
  auto* self = placementDevice(dev);
  if (self->hidden > 0) return;
  Placement placement{shareImage(ctx, fz_keep_image(ctx, image)), ctm, std::nullopt};
  if (!self->clips->empty()) placement.clip = self->clips->back();
  self->placements->push_back(std::move(placement));
}

fz_device* newPlacementDevice(fz_context* ctx, std::vector<Placement>& placements, std::vector<fz_rect>& clips) {
  auto* dev = fz_new_derived_device(ctx, PlacementDevice);
  dev->placements = &placements;
  dev->clips = &clips;
  dev->hidden = 0;
  dev->super.fill_image = [](fz_context* c, fz_device* d, fz_image* image, fz_matrix ctm, float, fz_color_params) {
    place(c, d, image, ctm);
  };
  dev->super.fill_image_mask = [](fz_context* c, fz_device* d, fz_image* image, fz_matrix ctm, fz_colorspace*,
                                  const float*, float, fz_color_params) { place(c, d, image, ctm); };
  dev->super.clip_path = [](fz_context* c, fz_device* d, const fz_path* path, int, fz_matrix ctm, fz_rect scissor) {
    pushClip(d, fz_intersect_rect(fz_bound_path(c, path, nullptr, ctm), scissor));
  };
  dev->super.clip_stroke_path = [](fz_context* c, fz_device* d, const fz_path* path, const fz_stroke_state* stroke,
                                   fz_matrix ctm, fz_rect scissor) {
    pushClip(d, fz_intersect_rect(fz_bound_path(c, path, stroke, ctm), scissor));
  };
  dev->super.clip_text = [](fz_context* c, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    pushClip(d, fz_intersect_rect(fz_bound_text(c, text, nullptr, ctm), scissor));
  };
  dev->super.clip_stroke_text = [](fz_context* c, fz_device* d, const fz_text* text, const fz_stroke_state* stroke,
                                   fz_matrix ctm, fz_rect scissor) {
    pushClip(d, fz_intersect_rect(fz_bound_text(c, text, stroke, ctm), scissor));
  };
  dev->super.clip_image_mask = [](fz_context*, fz_device* d, fz_image*, fz_matrix ctm, fz_rect scissor) {
    pushClip(d, fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), scissor));
  };
  dev->super.pop_clip = [](fz_context*, fz_device* d) {
    auto* self = placementDevice(d);
    if (!self->clips->empty()) self->clips->pop_back();
  };
  dev->super.begin_mask = [](fz_context*, fz_device* d, fz_rect, int, fz_colorspace*, const float*, fz_color_params) {
    auto* self = placementDevice(d);
    ++self->hidden;
    // The mask is popped like a clip; it clips nothing of its own.
    self->clips->push_back(self->clips->empty() ? fz_infinite_rect : self->clips->back());
  };
  dev->super.end_mask = [](fz_context*, fz_device* d) { --placementDevice(d)->hidden; };
  dev->super.begin_tile = [](fz_context*, fz_device* d, fz_rect, fz_rect, float, float, fz_matrix, int) {
    ++placementDevice(d)->hidden;
    return 0;
  };
  dev->super.end_tile = [](fz_context*, fz_device* d) { --placementDevice(d)->hidden; };
  return &dev->super;
}

// A device's image matrix holds MuPDF's own flip of the unit square (its
// images run top row first, the content's bottom row first); the content's
// placement is that matrix without the flip, so that writing it back as
// "cm" draws the image the way up the page had it.
fz_matrix contentPlacement(fz_matrix deviceMatrix) {
  return fz_concat(fz_make_matrix(1, 0, 0, -1, 0, 1), deviceMatrix);
}

// ---- Paragraphs ----

bool hasInk(const fz_stext_line* line) {
  for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
    if (ch->c != ' ' && ch->c != '\t' && ch->c != 0xa0) return true;
  }
  return false;
}

std::string faceName(fz_context* ctx, fz_font* font) {
  std::string name = font ? fz_font_name(ctx, font) : "";
  // A subset's name starts with six capitals and a plus.
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    name.erase(0, 7);
  }
  return name;
}

ContentElement textElement(fz_context* ctx, const fz_stext_line* first) {
  ContentElement element;
  element.kind = ContentElement::Kind::text;
  element.vertical = std::fabs(first->dir.y) > std::fabs(first->dir.x);
  const fz_stext_char* ch = first->first_char;
  while (ch && (ch->c == ' ' || ch->c == '\t')) ch = ch->next;
  if (ch) {
    element.colour = 0xff000000u | (static_cast<uint32_t>(ch->color) & 0xffffffu);
    element.face = faceName(ctx, ch->font);
    element.fontSize = ch->size;
  }
  return element;
}

bool endsWord(int c) { return c != ' ' && c != '\t' && c != 0xa0 && c != '-' && c != 0xad && c != 0x2010; }

bool isLineEndHyphen(int c) { return c == '-' || c == 0xad || c == 0x2010; }

// Scripts written without blanks between words: Han, kana, bopomofo, and
// the punctuation and full-width forms set among them.
bool isCjkCharacter(int c) {
  return (c >= 0x2e80 && c <= 0x2fdf) || (c >= 0x3000 && c <= 0x312f) || (c >= 0x31c0 && c <= 0x31ff) ||
         (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) ||
         (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x3134f);
}

bool isLowerCaseLetter(int c) { return fz_toupper(c) != c; }

// `previous` lends its font and face when they are the same.
ContentElement::SourceChar sourceChar(fz_context* ctx, const fz_stext_char* ch,
                                      const ContentElement::SourceChar* previous) {
  ContentElement::SourceChar c;
  c.c = ch->c;
  if (previous && previous->font.get() == ch->font) {
    c.face = previous->face;
    c.font = previous->font;
  } else {
    c.face = faceName(ctx, ch->font);
    c.font = shareFont(fz_keep_font(ctx, ch->font));
  }
  c.size = ch->size;
  c.colour = 0xff000000u | (static_cast<uint32_t>(ch->color) & 0xffffffu);
  c.advance = std::max(0.0f, std::hypot(ch->quad.ur.x - ch->quad.ul.x, ch->quad.ur.y - ch->quad.ul.y));
  c.origin = ch->origin;
  return c;
}

// Appends a line's characters to the block. The lines join as one text:
// a word hyphenated at the line end joins whole, without its hyphen;
// lines of Chinese or Japanese join without a blank; other lines join
// with a space where the text so far ends a word. A piece that goes on
// the block's last line (`sameLine`) follows after a blank as wide as the
// gap before it, so that the line keeps its length.
void addLineChars(fz_context* ctx, const fz_stext_line* line, ContentElement& element,
                  bool sameLine = false) {
  const fz_stext_char* first = line->first_char;
  while (first && (first->c == '\n' || first->c == '\r')) first = first->next;
  auto& chars = element.chars;
  if (sameLine && !chars.empty() && first) {
    ContentElement::SourceChar space = chars.back();
    const double gap = first->origin.x - (space.origin.x + space.advance);
    space.c = ' ';
    space.origin.x += static_cast<float>(space.advance);
    space.advance = std::max(0.0, gap);
    chars.push_back(std::move(space));
    for (const fz_stext_char* ch = first; ch; ch = ch->next) {
      if (ch->c == '\n' || ch->c == '\r') continue;
      chars.push_back(sourceChar(ctx, ch, &chars.back()));
    }
    return;
  }
  if (!chars.empty() && first) {
    const int last = chars.back().c;
    const bool hyphenated = isLineEndHyphen(last) && chars.size() > 1 && endsWord(chars[chars.size() - 2].c) &&
                            (last == 0xad || isLowerCaseLetter(first->c));
    if (hyphenated) {
      chars.pop_back();
    } else if (endsWord(last) && !isCjkCharacter(last) && !isCjkCharacter(first->c)) {
      ContentElement::SourceChar space = chars.back();
      space.c = ' ';
      fz_font* font = space.font.get();
      const int glyph = font ? fz_encode_character(ctx, font, ' ') : 0;
      space.advance = glyph > 0 ? fz_advance_glyph(ctx, font, glyph, 0) * space.size : space.size * kGapSpace;
      chars.push_back(std::move(space));
    }
  }
  element.lineStarts.push_back(chars.size());
  for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
    if (ch->c == '\n' || ch->c == '\r') continue;
    chars.push_back(sourceChar(ctx, ch, chars.empty() ? nullptr : &chars.back()));
  }
}

// The size most of the line's characters have, by their count.
double lineSize(const fz_stext_line* line) {
  std::map<float, int> counts;
  for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
    if (ch->c != ' ' && ch->c != '\t') ++counts[ch->size];
  }
  if (counts.empty()) return line->first_char ? std::max(1.0f, line->first_char->size) : 10.0;
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return std::max(1.0f, most->first);
}

// Sizes this far apart set a heading off from the text under it.
constexpr double kSeparateSizeRatio = 1.3;

// Line edges this close, in ems, stand at one place.
constexpr double kEdgeTolerance = 0.2;

// Reads the alignment and first-line indent of a paragraph from where
// its lines start and end; a block of one line reads as left-aligned.
// The first line may start left of the others as well as right of them.
void readLineLayout(ContentElement& element) {
  const auto& lines = element.lines;
  if (lines.size() < 2) return;
  const double tolerance = kEdgeTolerance * std::max(1.0, element.fontSize);
  auto spread = [](auto first, auto last, auto value) {
    double low = value(*first), high = low;
    for (auto it = first; it != last; ++it) {
      low = std::min(low, value(*it));
      high = std::max(high, value(*it));
    }
    return std::pair{low, high};
  };
  auto left = [](const fz_rect& r) { return double(r.x0); };
  auto right = [](const fz_rect& r) { return double(r.x1); };
  auto middle = [](const fz_rect& r) { return (double(r.x0) + r.x1) / 2; };
  const auto [bodyLow, bodyHigh] = spread(lines.begin() + 1, lines.end(), left);
  const auto [leftLow, leftHigh] = spread(lines.begin(), lines.end(), left);
  const auto [rightLow, rightHigh] = spread(lines.begin(), lines.end(), right);
  const auto [middleLow, middleHigh] = spread(lines.begin(), lines.end(), middle);
  const bool bodyAligned = bodyHigh - bodyLow <= tolerance;
  // Two lines or more that start together under the first make a
  // left-aligned paragraph, its first line perhaps indented, whatever
  // their ends; lines that start apart and end or centre together do not.
  if (leftHigh - leftLow > tolerance && !(bodyAligned && lines.size() >= 3)) {
    if (rightHigh - rightLow <= tolerance) {
      element.alignment = "right";
      return;
    }
    if (middleHigh - middleLow <= tolerance) {
      element.alignment = "center";
      return;
    }
  }
  if (!bodyAligned) return;
  if (std::fabs(lines.front().x0 - bodyLow) > tolerance) element.firstIndent = lines.front().x0 - bodyLow;
  // Spread lines all end at one edge; only the last may end short.
  if (lines.size() >= 3) {
    const auto [low, high] = spread(lines.begin(), lines.end() - 1, right);
    element.justified = high - low <= tolerance && lines.back().x1 <= high + tolerance;
  }
}

const fz_stext_char* lastChar(const fz_stext_line* line) {
  const fz_stext_char* last = line->first_char;
  while (last && last->next) last = last->next;
  return last;
}

bool runsLeftToRight(const fz_stext_line* line) {
  return line->dir.x > 0.99f && std::fabs(line->dir.y) < 0.01f;
}

// MuPDF ends a line at a blank much wider than a word space: a widened
// blank of a justified line, a sentence's end set wide. The piece after it
// on the same baseline goes on that line when a neighbouring line of the
// text (`above`, `below`) runs across the gap; cells of a table row, whose
// neighbours end before the next cell, stay apart.
bool continuesLine(const fz_stext_line* line, const fz_stext_line* before, const fz_rect& row,
                   const fz_rect* above, const fz_stext_line* below) {
  const fz_stext_char* first = line->first_char;
  const fz_stext_char* last = lastChar(before);
  if (!first || !last || !runsLeftToRight(line) || !runsLeftToRight(before)) return false;
  if (isRightToLeftCharacter(static_cast<uint32_t>(first->c)) ||
      isRightToLeftCharacter(static_cast<uint32_t>(last->c))) {
    return false;
  }
  const double size = std::max(1.0f, std::max(first->size, last->size));
  if (std::fabs(first->origin.y - last->origin.y) > 0.1 * size || line->bbox.x0 < before->bbox.x1)
    return false;
  const double tolerance = kEdgeTolerance * size;
  auto spans = [&](const fz_rect& r) { return r.x0 <= row.x0 + tolerance && r.x1 >= line->bbox.x0; };
  return (above && spans(*above)) || (below && spans(below->bbox));
}

// The next line of the block with ink that does not share `line`'s baseline.
const fz_stext_line* nextRow(const fz_stext_line* line) {
  const fz_stext_char* last = lastChar(line);
  for (const fz_stext_line* next = line->next; next; next = next->next) {
    if (!hasInk(next)) continue;
    if (!last || !next->first_char ||
        std::fabs(next->first_char->origin.y - last->origin.y) > 0.1 * std::max(1.0f, last->size)) {
      return next;
    }
  }
  return nullptr;
}

// Splits a block of MuPDF's structured text into paragraphs: a line starts
// a new one after a clear vertical gap, when it is indented against the
// line before, when the line before ended well short of the block's right
// edge, or when its text is of a clearly different size.
void addParagraphs(fz_context* ctx, const fz_stext_block* block, std::vector<ContentElement>& out) {
  // In a block whose lines mostly start at its left edge, a line that
  // starts further right begins a paragraph; in one whose lines start
  // anywhere, lines that end at one edge or stand about one middle go on a
  // right-aligned or centred paragraph whatever their length.
  int lines = 0, atLeft = 0;
  for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
    if (!hasInk(line)) continue;
    ++lines;
    if (line->bbox.x0 - block->bbox.x0 <= kEdgeTolerance * lineSize(line)) ++atLeft;
  }
  const bool startsApart = 2 * atLeft <= lines;
  const fz_stext_line* previous = nullptr;
  ContentElement* current = nullptr;
  for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
    if (!hasInk(line)) continue;
    if (current && previous && !current->lines.empty() &&
        continuesLine(line, previous, current->lines.back(),
                      current->lines.size() >= 2 ? &current->lines[current->lines.size() - 2] : nullptr,
                      nextRow(line))) {
      addLineChars(ctx, line, *current, true);
      current->lines.back() = fz_union_rect(current->lines.back(), line->bbox);
      for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next)
        current->glyphs.push_back(ch->origin);
      previous = line;
      continue;
    }
    bool starts = current == nullptr;
    if (!starts && previous) {
      const double size = lineSize(line), sizeBefore = lineSize(previous);
      // The line before as a row, with any pieces that went on it.
      const fz_rect &now = line->bbox, &before = current->lines.back();
      const bool sameRight = startsApart && std::fabs(now.x1 - before.x1) <= kEdgeTolerance * size;
      const bool sameMiddle =
          startsApart && std::fabs((now.x0 + now.x1) / 2 - (before.x0 + before.x1) / 2) <= kEdgeTolerance * size;
      const bool gap = now.y0 - before.y1 > 0.8 * size;
      const bool indented = now.x0 - before.x0 > 0.8 * size && !sameRight && !sameMiddle;
      const bool shortBefore = block->bbox.x1 - before.x1 > 2.5 * size && !sameMiddle;
      const bool resized = std::max(size, sizeBefore) > kSeparateSizeRatio * std::min(size, sizeBefore);
      starts = gap || indented || shortBefore || resized;
    }
    if (starts) {
      if (current) readLineLayout(*current);
      out.push_back(textElement(ctx, line));
      current = &out.back();
    }
    addLineChars(ctx, line, *current);
    current->lines.push_back(line->bbox);
    // Every glyph of the line, also those its text leaves out (a line-end hyphen).
    for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) current->glyphs.push_back(ch->origin);
    previous = line;
  }
  if (current) readLineLayout(*current);
}

// ---- Text blocks as written ----

// A written text block stands in a marked-content sequence of this tag,
// whose properties tell how it was laid out, which its glyphs alone do
// not: /Align (left, center, right or justify), /Box (the block's box in
// the page's user space) and /Indent (the first line's, in points, as
// ContentElement has it). Other readers ignore the tag.
constexpr const char* kWrittenBlockTag = "FVTextBlock";

struct WrittenBlockMark {
  fz_rect box;  // user space
  std::string alignment;
  bool justified = false;
  double firstIndent = 0;
  bool shown = false;  // text is drawn inside it
};

struct WrittenBlockMarks {
  std::vector<WrittenBlockMark> marks;
  std::vector<int> open;  // per open marked-content sequence: its mark, or -1
};

// The mark the properties describe; none for properties it cannot read.
std::optional<WrittenBlockMark> readWrittenBlockMark(fz_context* ctx, pdf_obj* properties) {
  WrittenBlockMark mark;
  pdf_obj* align = pdf_dict_gets(ctx, properties, "Align");
  pdf_obj* box = pdf_dict_gets(ctx, properties, "Box");
  pdf_obj* indent = pdf_dict_gets(ctx, properties, "Indent");
  if (!pdf_is_name(ctx, align) || !pdf_is_array(ctx, box) || pdf_array_len(ctx, box) != 4) return std::nullopt;
  mark.alignment = pdf_to_name(ctx, align);
  mark.justified = mark.alignment == "justify";
  if (mark.justified) mark.alignment = "left";
  if (mark.alignment != "left" && mark.alignment != "center" && mark.alignment != "right") return std::nullopt;
  for (int i = 0; i < 4; ++i) {
    pdf_obj* number = pdf_array_get(ctx, box, i);
    if (!pdf_is_number(ctx, number) || !(std::fabs(pdf_to_real(ctx, number)) <= kMaxPageCoordinate)) return std::nullopt;
  }
  mark.box = fz_make_rect(pdf_array_get_real(ctx, box, 0), pdf_array_get_real(ctx, box, 1),
                          pdf_array_get_real(ctx, box, 2), pdf_array_get_real(ctx, box, 3));
  mark.firstIndent = pdf_is_number(ctx, indent) ? pdf_to_real(ctx, indent) : 0;
  if (fz_is_empty_rect(mark.box) || fz_is_infinite_rect(mark.box) || !std::isfinite(mark.firstIndent)) {
    return std::nullopt;
  }
  return mark;
}

struct WrittenBlockReader {
  pdf_processor super;
  WrittenBlockMarks* marks;
};

WrittenBlockMarks& writtenBlockMarks(pdf_processor* proc) { return *reinterpret_cast<WrittenBlockReader*>(proc)->marks; }

void noteShownText(pdf_processor* proc, size_t length) {
  WrittenBlockMarks& marks = writtenBlockMarks(proc);
  if (length == 0) return;
  for (int open : marks.open) {
    if (open >= 0) marks.marks[open].shown = true;
  }
}

// The marks of the written blocks in the page's content, in content order.
std::vector<WrittenBlockMark> readWrittenBlockMarks(fz_context* ctx, pdf_document* doc, pdf_page* page) {
  WrittenBlockMarks marks;
  auto* reader = static_cast<WrittenBlockReader*>(pdf_new_processor(ctx, sizeof(WrittenBlockReader)));
  reader->marks = &marks;
  pdf_processor* proc = &reader->super;
  proc->op_BMC = [](fz_context*, pdf_processor* p, const char*) { writtenBlockMarks(p).open.push_back(-1); };
  proc->op_BDC = [](fz_context* c, pdf_processor* p, const char* tag, pdf_obj* raw, pdf_obj* cooked) {
    WrittenBlockMarks& m = writtenBlockMarks(p);
    std::optional<WrittenBlockMark> mark;
    if (tag && std::string(tag) == kWrittenBlockTag) mark = readWrittenBlockMark(c, pdf_is_dict(c, cooked) ? cooked : raw);
    if (mark) m.marks.push_back(*mark);
    m.open.push_back(mark ? static_cast<int>(m.marks.size()) - 1 : -1);
  };
  proc->op_EMC = [](fz_context*, pdf_processor* p) {
    WrittenBlockMarks& m = writtenBlockMarks(p);
    if (!m.open.empty()) m.open.pop_back();
  };
  proc->op_Tj = [](fz_context*, pdf_processor* p, char*, size_t length) { noteShownText(p, length); };
  proc->op_squote = [](fz_context*, pdf_processor* p, char*, size_t length) { noteShownText(p, length); };
  proc->op_dquote = [](fz_context*, pdf_processor* p, float, float, char*, size_t length) { noteShownText(p, length); };
  proc->op_TJ = [](fz_context* c, pdf_processor* p, pdf_obj* array) {
    for (int i = 0; i < pdf_array_len(c, array); ++i) {
      pdf_obj* item = pdf_array_get(c, array, i);
      if (pdf_is_string(c, item)) noteShownText(p, pdf_to_str_len(c, item));
    }
  };
  fz_try(ctx) {
    // MuPDF takes the resources before the stream, whatever its header calls them.
    pdf_process_contents(ctx, proc, doc, pdf_page_resources(ctx, page), pdf_page_contents(ctx, page), nullptr);
    pdf_close_processor(ctx, proc);
  }
  fz_always(ctx) { pdf_drop_processor(ctx, proc); }
  fz_catch(ctx) {
    // The blocks then read from their glyphs alone.
    marks.marks.clear();
  }
  std::erase_if(marks.marks, [](const WrittenBlockMark& mark) { return !mark.shown; });
  return std::move(marks.marks);
}

// A text block that lies whole in the box of a written block's mark, and
// alone there, takes its layout from the mark: the last such mark in
// content order, as the content draws it last.
void applyWrittenBlockMarks(const std::vector<WrittenBlockMark>& marks, fz_matrix ctm,
                            std::vector<ContentElement>& elements) {
  constexpr float kSlack = 1;  // points
  std::vector<int> markOf(elements.size(), -1);
  std::vector<int> blocksIn(marks.size(), 0);
  for (size_t e = 0; e < elements.size(); ++e) {
    const ContentElement& element = elements[e];
    if (element.kind != ContentElement::Kind::text || element.lines.empty()) continue;
    for (size_t m = marks.size(); m-- > 0;) {
      const fz_rect box = fz_expand_rect(fz_transform_rect(marks[m].box, ctm), kSlack);
      const bool inside = std::all_of(element.lines.begin(), element.lines.end(), [&](const fz_rect& line) {
        return fz_is_point_inside_rect({(line.x0 + line.x1) / 2, (line.y0 + line.y1) / 2}, box);
      });
      if (!inside) continue;
      markOf[e] = static_cast<int>(m);
      ++blocksIn[m];
      break;
    }
  }
  for (size_t e = 0; e < elements.size(); ++e) {
    if (markOf[e] < 0 || blocksIn[markOf[e]] != 1) continue;
    const WrittenBlockMark& mark = marks[markOf[e]];
    ContentElement& element = elements[e];
    element.alignment = mark.alignment;
    element.justified = mark.justified;
    element.firstIndent = mark.firstIndent;
    element.writtenFrame = fz_transform_rect(mark.box, ctm);
  }
}

// ---- Rebuilding ----

// MuPDF's filter keeps the text position of a text object whose glyphs it
// all drops, and places the next text object's relative moves from there:
// the later text would land elsewhere. Every text object of the copies the
// filter reads, the page's content and its forms', therefore starts from an
// explicit text matrix, which is what BT sets anyway.
thread_local void (*writeBeginText)(fz_context*, pdf_processor*) = nullptr;

void beginTextAtOrigin(fz_context* ctx, pdf_processor* proc) {
  writeBeginText(ctx, proc);
  proc->op_Tm(ctx, proc, 1, 0, 0, 1, 0, 0);
}

// The filter enters the forms the page draws, each as a copy of its own,
// and tells where a glyph of a form stands with the caller's transform
// applied before the form's /Matrix instead of after it: where the caller
// scales or moves a form with a matrix, no glyph of the form is where the
// page shows it, and a rewritten block's old text stays in the form. The
// filter therefore reads copies of the drawn forms without a matrix, each
// drawn as "q <matrix> cm /Name Do Q", which draws the same.
struct FormCopies {
  struct Copy {
    pdf_obj* form = nullptr;       // as the page has it
    pdf_obj* resources = nullptr;  // what its content draws from: its own, else its caller's
    pdf_obj* copy = nullptr;       // once written
  };
  std::map<int, Copy> copies;  // by the form's object number
  std::vector<int> unwritten;  // forms drawn whose copy is still to be written
  // Copies of Type 3 fonts that carry the resources their glyphs drew from.
  std::vector<int> fontCarriers;
};

thread_local FormCopies* formCopies = nullptr;
thread_local void (*writeDrawForm)(fz_context*, pdf_processor*, const char*, pdf_obj*, pdf_obj*) = nullptr;

void drawFormCopy(fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* form, pdf_obj* resources) {
  const int object = pdf_to_num(ctx, form);
  if (object <= 0) {
    writeDrawForm(ctx, proc, name, form, resources);
    return;
  }
  pdf_obj* own = pdf_dict_get(ctx, form, PDF_NAME(Resources));
  if (formCopies->copies.emplace(object, FormCopies::Copy{form, own ? own : resources}).second) {
    formCopies->unwritten.push_back(object);
  }
  const fz_matrix m = pdf_xobject_matrix(ctx, form);
  if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0) {
    writeDrawForm(ctx, proc, name, form, resources);
    return;
  }
  proc->op_q(ctx, proc);
  proc->op_cm(ctx, proc, m.a, m.b, m.c, m.d, m.e, m.f);
  writeDrawForm(ctx, proc, name, form, resources);
  proc->op_Q(ctx, proc);
}

// The operators of a page's /Contents, one stream or several, or of a
// form's stream, written out again; `bytes` receives the buffer, which the
// caller drops. The forms it draws are listed in `forms`, to be copied.
fz_buffer* contentBytes(fz_context* ctx, pdf_document* doc, pdf_obj* contents, pdf_obj* resources,
                        FormCopies& forms, fz_buffer*& bytes) {
  bytes = fz_new_buffer(ctx, 1024);
  if (!contents) return bytes;
  pdf_processor* writer = pdf_new_buffer_processor(ctx, bytes, 0);
  fz_try(ctx) {
    writeBeginText = writer->op_BT;
    writer->op_BT = beginTextAtOrigin;
    formCopies = &forms;
    writeDrawForm = writer->op_Do_form;
    writer->op_Do_form = drawFormCopy;
    // MuPDF takes the resources before the stream, whatever its header calls them.
    pdf_process_contents(ctx, writer, doc, resources, contents, nullptr);
    pdf_close_processor(ctx, writer);
  }
  fz_always(ctx) {
    formCopies = nullptr;
    pdf_drop_processor(ctx, writer);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return bytes;
}

// `resources` with every form it names that has a copy replaced by the
// copy; null when it names none. The filter keeps of the resources only
// what the content names, not what the glyphs of a Type 3 font without
// resources of its own draw from them: such a font is replaced too, by a
// copy that carries them.
pdf_obj* resourcesOfCopies(fz_context* ctx, pdf_document* doc, pdf_obj* resources, FormCopies& forms) {
  pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
  pdf_obj* replaced = nullptr;
  pdf_obj* replacedFonts = nullptr;
  pdf_obj* carrier = nullptr;
  pdf_obj* out = nullptr;
  fz_var(replaced);
  fz_var(replacedFonts);
  fz_var(carrier);
  fz_try(ctx) {
    for (int i = 0; i < pdf_dict_len(ctx, xobjects); ++i) {
      const auto found = forms.copies.find(pdf_to_num(ctx, pdf_dict_get_val(ctx, xobjects, i)));
      if (found == forms.copies.end() || !found->second.copy) continue;
      if (!replaced) replaced = pdf_copy_dict(ctx, xobjects);
      pdf_dict_put(ctx, replaced, pdf_dict_get_key(ctx, xobjects, i), found->second.copy);
    }
    for (int i = 0; i < pdf_dict_len(ctx, fonts); ++i) {
      carrier = type3FontCarrying(ctx, doc, pdf_dict_get_val(ctx, fonts, i), resources);
      if (!carrier) continue;
      forms.fontCarriers.push_back(pdf_to_num(ctx, carrier));
      if (!replacedFonts) replacedFonts = pdf_copy_dict(ctx, fonts);
      pdf_dict_put(ctx, replacedFonts, pdf_dict_get_key(ctx, fonts, i), carrier);
      pdf_drop_obj(ctx, carrier);
      carrier = nullptr;
    }
    if (replaced || replacedFonts) {
      out = pdf_copy_dict(ctx, resources);
      if (replaced) pdf_dict_put(ctx, out, PDF_NAME(XObject), replaced);
      if (replacedFonts) pdf_dict_put(ctx, out, PDF_NAME(Font), replacedFonts);
    }
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, replaced);
    pdf_drop_obj(ctx, replacedFonts);
    pdf_drop_obj(ctx, carrier);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return out;
}

// Writes a copy of every form listed in `forms`, and of every form those
// draw in turn, each copied once however often it is drawn.
void writeFormCopies(fz_context* ctx, pdf_document* doc, FormCopies& forms) {
  fz_buffer* bytes = nullptr;
  pdf_obj* dict = nullptr;
  fz_var(bytes);
  fz_var(dict);
  fz_try(ctx) {
    while (!forms.unwritten.empty()) {
      FormCopies::Copy& copy = forms.copies.at(forms.unwritten.back());
      forms.unwritten.pop_back();
      contentBytes(ctx, doc, copy.form, copy.resources, forms, bytes);
      dict = pdf_copy_dict(ctx, copy.form);
      pdf_dict_del(ctx, dict, PDF_NAME(Matrix));
      copy.copy = pdf_add_stream(ctx, doc, bytes, dict, 0);
      pdf_drop_obj(ctx, dict);
      dict = nullptr;
      fz_drop_buffer(ctx, bytes);
      bytes = nullptr;
    }
    // The copies draw each other where the forms did.
    for (auto& [object, copy] : forms.copies) {
      pdf_obj* own = pdf_dict_get(ctx, copy.form, PDF_NAME(Resources));
      if (!own || !copy.copy) continue;
      if (pdf_obj* resources = resourcesOfCopies(ctx, doc, own, forms)) {
        pdf_dict_put_drop(ctx, copy.copy, PDF_NAME(Resources), resources);
      }
    }
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, dict);
    fz_drop_buffer(ctx, bytes);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// The object numbers of the fonts that `resources`, and the forms it draws,
// name.
void noteNamedFonts(fz_context* ctx, pdf_obj* resources, std::set<int>& fonts, std::vector<pdf_obj*>& seen) {
  if (!pdf_is_dict(ctx, resources) || std::find(seen.begin(), seen.end(), resources) != seen.end()) return;
  seen.push_back(resources);
  pdf_obj* named = pdf_dict_get(ctx, resources, PDF_NAME(Font));
  for (int i = 0; i < pdf_dict_len(ctx, named); ++i)
    fonts.insert(pdf_to_num(ctx, pdf_dict_get_val(ctx, named, i)));
  pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  for (int i = 0; i < pdf_dict_len(ctx, xobjects); ++i) {
    noteNamedFonts(ctx, pdf_dict_get(ctx, pdf_dict_get_val(ctx, xobjects, i), PDF_NAME(Resources)), fonts,
                   seen);
  }
}

// The font carriers that the filtered page, `resources`, names are the
// rebuild's, listed in `made`; the others go.
void keepNamedCarriers(fz_context* ctx, pdf_document* doc, pdf_obj* resources, FormCopies& forms,
                       std::vector<int>& made) {
  std::set<int> named;
  std::vector<pdf_obj*> seen;
  noteNamedFonts(ctx, resources, named, seen);
  for (int object : forms.fontCarriers) {
    if (named.count(object))
      made.push_back(object);
    else
      pdf_delete_object(ctx, doc, object);
  }
  forms.fontCarriers.clear();
}

// The filter drew copies of its own from the form copies: they go.
void dropFormCopies(fz_context* ctx, pdf_document* doc, FormCopies& forms) {
  for (auto& [object, copy] : forms.copies) {
    if (!copy.copy) continue;
    pdf_delete_object(ctx, doc, pdf_to_num(ctx, copy.copy));
    pdf_drop_obj(ctx, copy.copy);
    copy.copy = nullptr;
  }
}

struct Rebuild {
  std::vector<ContentElement>* elements;
  PageSpace space;
  pdf_document* doc = nullptr;
  pdf_obj* fonts = nullptr;  // the fonts of the written text blocks, by resource name
  pdf_obj* read = nullptr;   // the page's resources as read, where its own fonts are found
  int ordinal = 0;  // the next image placement the filter meets
  // The glyphs of the rewritten text blocks (their origins, page
  // coordinates), by y and then x: the filter takes these from the content.
  std::vector<fz_point> removed;
};

// A text block whose text the page's own glyphs no longer show: deleted,
// or written anew after the page's content.
bool isRewritten(const ContentElement& element) {
  return element.kind == ContentElement::Kind::text &&
         (element.deleted || (element.paragraph && element.paragraph->written));
}

ContentElement* elementOfOrdinal(std::vector<ContentElement>& elements, int ordinal) {
  for (ContentElement& element : elements) {
    if (element.kind == ContentElement::Kind::image && element.ordinal == ordinal) return &element;
  }
  return nullptr;
}

bool isRedrawn(const ContentElement& element) {
  return element.kind == ContentElement::Kind::image && !element.deleted && (element.ordinal < 0 || element.edited());
}

void appendPolygon(fz_context* ctx, fz_buffer* buffer, fz_rect box, fz_matrix toUser) {
  const fz_quad q = fz_transform_quad(fz_quad_from_rect(box), toUser);
  fz_append_printf(ctx, buffer, "%g %g m %g %g l %g %g l %g %g l h W n\n", q.ul.x, q.ul.y, q.ur.x, q.ur.y, q.lr.x,
                   q.lr.y, q.ll.x, q.ll.y);
}

// Images that moved, turned, were cropped, got new pixels or were
// inserted, and text blocks written anew, are drawn after the page's own
// content, in a state of their own.
void appendRedrawn(fz_context* ctx, fz_buffer* buffer, void* opaque) {
  auto* rebuild = static_cast<Rebuild*>(opaque);
  const fz_matrix toUser = rebuild->space.inverse;
  // One set of font subsets serves every block of the page.
  writeBlocksText(ctx, rebuild->doc, rebuild->fonts, [&](GlyphTextWriter& text) {
    for (const ContentElement& element : *rebuild->elements) {
      if (element.kind != ContentElement::Kind::text || element.deleted || !element.paragraph ||
          !element.paragraph->written) {
        continue;
      }
      const ParagraphText& written = *element.paragraph->written;
      const fz_rect box = fz_transform_rect(element.paragraph->writtenBox, toUser);
      const std::string align = written.justified && written.alignment == "left" ? "justify" : written.alignment;
      fz_append_printf(ctx, buffer, "/%s <</Align /%s /Box [%g %g %g %g] /Indent %g>> BDC\nq\n", kWrittenBlockTag,
                       align.c_str(), box.x0, box.y0, box.x1, box.y1, written.firstIndent / kUnitsPerPoint);
      text.write(element.paragraph->writtenRuns, toUser, true, buffer);
      fz_append_string(ctx, buffer, "Q\nEMC\n");
    }
  }, rebuild->read);
  for (const ContentElement& element : *rebuild->elements) {
    if (!isRedrawn(element) || element.imageObject == 0) continue;
    fz_append_string(ctx, buffer, "q\n");
    if (element.clip && !fz_is_infinite_rect(*element.clip)) {
      // The clip box moves with the image.
      appendPolygon(ctx, buffer, fz_transform_rect(*element.clip, element.edit), toUser);
    }
    if (element.crop) appendPolygon(ctx, buffer, *element.crop, toUser);
    const fz_matrix m = fz_concat(fz_concat(element.placement, element.edit), toUser);
    fz_append_printf(ctx, buffer, "%g %g %g %g %g %g cm /%s Do\nQ\n", m.a, m.b, m.c, m.d, m.e, m.f,
                     imageResourceName(element.key).c_str());
  }
}

fz_image* filterImage(fz_context*, void* opaque, fz_matrix, const char*, fz_image* image) {
  auto* rebuild = static_cast<Rebuild*>(opaque);
  const ContentElement* element = elementOfOrdinal(*rebuild->elements, rebuild->ordinal++);
  if (!element) return image;
  // An edited image is drawn again after the page's content.
  return element->deleted || element->edited() ? nullptr : image;
}

// The structured text and the filter place a glyph's origin alike, to
// within float rounding; another glyph stands a good part of a point away.
constexpr float kSameGlyph = 0.01f;  // points

bool byPosition(fz_point a, fz_point b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

// `trm` takes the glyph's space to text space and `ctm` on to the page's
// user space. Only a rewritten block's own glyphs go: another block's text
// may lie inside its lines, as text under a block that grew over it does
// once the page is read again.
int filterText(fz_context*, void* opaque, int*, int, fz_matrix trm, fz_matrix ctm, fz_rect) {
  auto* rebuild = static_cast<Rebuild*>(opaque);
  const fz_matrix m = fz_concat(fz_concat(trm, ctm), rebuild->space.ctm);
  const fz_point origin{m.e, m.f};
  const auto& removed = rebuild->removed;
  const fz_point from{std::numeric_limits<float>::lowest(), origin.y - kSameGlyph};
  for (auto it = std::lower_bound(removed.begin(), removed.end(), from, byPosition);
       it != removed.end() && it->y <= origin.y + kSameGlyph; ++it) {
    if (std::fabs(it->x - origin.x) <= kSameGlyph) return 1;
  }
  return 0;
}

}  // namespace

std::shared_ptr<fz_image> shareImage(fz_context*, fz_image* image) {
  return std::shared_ptr<fz_image>(image, [](fz_image* i) { fz_drop_image(threadContext(), i); });
}

bool ContentElement::edited() const {
  return kind == Kind::image && (!isIdentity(edit) || crop.has_value() || replaced);
}

fz_rect ContentElement::bounds() const {
  if (kind == Kind::text && laidOut) return *laidOut;
  if (kind == Kind::text && writtenFrame) return *writtenFrame;
  if (kind == Kind::text) {
    fz_rect r = fz_empty_rect;
    for (const fz_rect& line : lines) r = fz_union_rect(r, line);
    return r;
  }
  fz_rect r = fz_transform_rect(fz_unit_rect, fz_concat(placement, edit));
  if (clip && !fz_is_infinite_rect(*clip)) r = fz_intersect_rect(r, fz_transform_rect(*clip, edit));
  if (crop) r = fz_intersect_rect(r, *crop);
  return r;
}

PageContent::~PageContent() {
  fz_context* ctx = threadContext();
  pdf_drop_obj(ctx, contents_);
  pdf_drop_obj(ctx, resources_);
  pdf_drop_obj(ctx, rebuiltContents_);
}

ContentElement* PageContent::find(int key) {
  for (ContentElement& element : elements_) {
    if (element.key == key) return &element;
  }
  return nullptr;
}

std::unique_ptr<PageContent> PageContent::read(fz_context* ctx, pdf_document* doc, int pageIndex, int& nextKey) {
  std::unique_ptr<PageContent> content(new PageContent());
  std::vector<Placement> placements;
  std::vector<fz_rect> clips;
  pdf_page* page = nullptr;
  fz_stext_page* text = nullptr;
  fz_device* textDevice = nullptr;
  fz_device* placementDev = nullptr;
  fz_var(page);
  fz_var(text);
  fz_var(textDevice);
  fz_var(placementDev);
  bool ok = true;
  TextPaints paints;
  fz_try(ctx) {
    page = loadPage(ctx, doc, pageIndex);
    pdf_page_transform(ctx, page, nullptr, &content->ctm_);
    content->contents_ = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(Contents)));
    content->resources_ = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(Resources)));
    fz_stext_options options{};
    options.flags = FZ_STEXT_PRESERVE_IMAGES;
    text = fz_new_stext_page(ctx, fz_bound_page(ctx, &page->super));
    textDevice = fz_new_stext_device(ctx, text, &options);
    placementDev = newPlacementDevice(ctx, placements, clips);
    fz_run_page_contents(ctx, &page->super, textDevice, fz_identity, nullptr);
    fz_close_device(ctx, textDevice);
    fz_run_page_contents(ctx, &page->super, placementDev, fz_identity, nullptr);
    fz_close_device(ctx, placementDev);

    std::vector<bool> taken(placements.size(), false);
    auto addImage = [&](size_t i) {
      ContentElement element;
      element.kind = ContentElement::Kind::image;
      element.ordinal = static_cast<int>(i);
      element.placement = contentPlacement(placements[i].ctm);
      element.clip = placements[i].clip;
      element.image = placements[i].image;
      content->elements_.push_back(std::move(element));
      taken[i] = true;
    };
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
      if (block->type == FZ_STEXT_BLOCK_TEXT) {
        addParagraphs(ctx, block, content->elements_);
        continue;
      }
      if (block->type != FZ_STEXT_BLOCK_IMAGE) continue;
      // The structured text keeps the content order of images and text:
      // its image is the first placement not yet taken that matches.
      for (size_t i = 0; i < placements.size(); ++i) {
        if (!taken[i] && placements[i].image.get() == block->u.i.image &&
            sameMatrix(placements[i].ctm, block->u.i.transform)) {
          // Placements the structured text skipped come before it.
          for (size_t j = 0; j < i; ++j) {
            if (!taken[j]) addImage(j);
          }
          addImage(i);
          break;
        }
      }
    }
    for (size_t i = 0; i < placements.size(); ++i) {
      if (!taken[i]) addImage(i);
    }
    applyWrittenBlockMarks(readWrittenBlockMarks(ctx, doc, page), content->ctm_, content->elements_);
    paints = TextPaints::read(ctx, &page->super);
    for (ContentElement& element : content->elements_) {
      bool sized = false;
      for (ContentElement::SourceChar& c : element.chars) {
        c.paint = paints.at(c.origin);
        // The structured text's size is the glyph's mean scale; a glyph
        // drawn narrower (Tz) keeps its font size, the height it stands.
        c.size /= std::sqrt(c.paint.horizontalScale);
        if (!sized && c.c != ' ' && c.c != '\t') {
          element.fontSize = c.size;
          sized = true;
        }
      }
    }
    for (ContentElement& element : content->elements_) element.key = nextKey++;
  }
  fz_always(ctx) {
    fz_drop_device(ctx, placementDev);
    fz_drop_device(ctx, textDevice);
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
  }
  fz_catch(ctx) { ok = false; }
  if (!ok) return nullptr;
  return content;
}

bool PageContent::rebuild(fz_context* ctx, pdf_document* doc, int pageIndex) {
  pdf_obj* pageObject = nullptr;
  Rebuild state{&elements_, {}, doc};
  if (!pageAt(ctx, doc, pageIndex, pageObject, state.space)) return false;
  auto backToAsRead = [&] {
    if (contents_) pdf_dict_put(ctx, pageObject, PDF_NAME(Contents), contents_);
    else pdf_dict_del(ctx, pageObject, PDF_NAME(Contents));
    if (resources_) pdf_dict_put(ctx, pageObject, PDF_NAME(Resources), resources_);
    else pdf_dict_del(ctx, pageObject, PDF_NAME(Resources));
  };
  const bool anyChange = std::any_of(elements_.begin(), elements_.end(), [](const ContentElement& e) {
    return e.deleted != (e.kind == ContentElement::Kind::image && e.ordinal < 0) || e.edited() || isRewritten(e);
  });
  pdf_page* page = nullptr;
  fz_buffer* bytes = nullptr;
  fz_var(page);
  fz_var(bytes);
  fz_var(state.fonts);
  fz_var(state.read);
  FormCopies forms;
  bool ok = true;
  fz_try(ctx) {
    // Back to the content as read; the edits are applied to it afresh.
    backToAsRead();
    // What the last rebuild wrote is the page's no longer: its objects go,
    // or every edit would leave a set of forms and fonts behind in the file.
    for (int object : rebuiltObjects_) pdf_delete_object(ctx, doc, object);
    rebuiltObjects_.clear();
    if (anyChange) {
      for (ContentElement& element : elements_) {
        if (!isRedrawn(element) || element.imageObject != 0 || !element.image) continue;
        pdf_obj* added = addImageXObject(ctx, doc, element.image.get());
        element.imageObject = pdf_to_num(ctx, added);
        pdf_drop_obj(ctx, added);
      }
      // The filter rewrites the stream it is given in place: it gets a copy.
      pdf_obj* inherited = pdf_dict_get_inheritable(ctx, pageObject, PDF_NAME(Resources));
      // The filter gives the page resources of its own.
      state.read = pdf_keep_obj(ctx, inherited);
      contentBytes(ctx, doc, contents_, inherited, forms, bytes);
      if (rebuiltContents_) pdf_update_stream(ctx, doc, rebuiltContents_, bytes, 0);
      else rebuiltContents_ = pdf_add_stream(ctx, doc, bytes, nullptr, 0);
      pdf_dict_put(ctx, pageObject, PDF_NAME(Contents), rebuiltContents_);
      // The filter reads the forms' copies in place of the forms.
      writeFormCopies(ctx, doc, forms);
      if (pdf_obj* copied = resourcesOfCopies(ctx, doc, inherited, forms)) {
        pdf_dict_put_drop(ctx, pageObject, PDF_NAME(Resources), copied);
      }
      page = loadPage(ctx, doc, pageIndex);
      pdf_filter_options options{};
      state.fonts = pdf_new_dict(ctx, doc, 4);
      for (const ContentElement& element : elements_) {
        if (!isRewritten(element)) continue;
        state.removed.insert(state.removed.end(), element.glyphs.begin(), element.glyphs.end());
      }
      std::sort(state.removed.begin(), state.removed.end(), byPosition);
      options.opaque = &state;
      options.image_filter = filterImage;
      options.text_filter = filterText;
      options.end_page = appendRedrawn;
      // Forms are filtered as copies of their own; nothing else is entered.
      // A Type 3 glyph rewritten by the filter would start with a q before
      // its d0 or d1, which readers reject, and gain a q Q pair with every
      // edit; the images of glyphs and patterns are no placements of the
      // page either, so the filter must not count them.
      options.recurse = 0;
      options.instance_forms = 1;
      options.sanitize = 1;
      // Every object made from here on (the forms' copies, the written
      // text's fonts) belongs to this rebuild alone.
      const int madeFrom = pdf_xref_len(ctx, doc);
      pdf_filter_page_contents(ctx, doc, page, &options);
      for (int object = madeFrom; object < pdf_xref_len(ctx, doc); ++object) rebuiltObjects_.push_back(object);
      dropFormCopies(ctx, doc, forms);
      keepNamedCarriers(ctx, doc, pdf_dict_get(ctx, pageObject, PDF_NAME(Resources)), forms, rebuiltObjects_);
      pdf_obj* resources = pdf_dict_get(ctx, pageObject, PDF_NAME(Resources));
      if (!resources) resources = pdf_dict_put_dict(ctx, pageObject, PDF_NAME(Resources), 1);
      pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
      if (!xobjects) xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 4);
      for (const ContentElement& element : elements_) {
        if (!isRedrawn(element) || element.imageObject == 0) continue;
        pdf_dict_puts_drop(ctx, xobjects, imageResourceName(element.key).c_str(),
                           pdf_new_indirect(ctx, doc, element.imageObject, 0));
      }
      if (pdf_dict_len(ctx, state.fonts) > 0) {
        pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
        if (!fonts) fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 4);
        for (int i = 0; i < pdf_dict_len(ctx, state.fonts); ++i) {
          pdf_dict_put(ctx, fonts, pdf_dict_get_key(ctx, state.fonts, i), pdf_dict_get_val(ctx, state.fonts, i));
        }
      }
    } else if (rebuiltContents_) {
      // Unused until the next edit: it holds nothing meanwhile.
      bytes = fz_new_buffer(ctx, 1);
      pdf_update_stream(ctx, doc, rebuiltContents_, bytes, 0);
    }
  }
  fz_always(ctx) {
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    pdf_drop_obj(ctx, state.fonts);
    pdf_drop_obj(ctx, state.read);
    fz_drop_buffer(ctx, bytes);
  }
  fz_catch(ctx) { ok = false; }
  if (!ok) {
    // Half rebuilt, the page could draw a form's matrix twice, or a copy
    // that is gone: it draws its content as read.
    fz_try(ctx) {
      backToAsRead();
      dropFormCopies(ctx, doc, forms);
      for (int object : forms.fontCarriers) pdf_delete_object(ctx, doc, object);
    }
    fz_catch(ctx) {}
  }
  return ok;
}

void PageContent::leaveRebuiltToCopy() {
  pdf_drop_obj(threadContext(), rebuiltContents_);
  rebuiltContents_ = nullptr;
  rebuiltObjects_.clear();
}

bool PageContent::removesContent() const {
  return std::any_of(elements_.begin(), elements_.end(), [](const ContentElement& e) {
    if (e.kind == ContentElement::Kind::text)
      return !(e.paragraph && e.paragraph->inserted) && isRewritten(e);
    return e.deleted || (e.ordinal >= 0 && e.replaced) || e.pixelsDropped;
  });
}

void PageContent::followPageTransform(fz_matrix ctm) {
  if (sameMatrix(ctm, ctm_)) return;
  // Old page coordinates to new ones, through user space.
  const fz_matrix m = fz_concat(fz_invert_matrix(ctm_), ctm);
  const fz_matrix back = fz_invert_matrix(m);
  for (ContentElement& e : elements_) {
    for (fz_rect& line : e.lines) line = fz_transform_rect(line, m);
    for (fz_point& glyph : e.glyphs) glyph = fz_transform_point(glyph, m);
    e.placement = fz_concat(e.placement, m);
    if (e.clip && !fz_is_infinite_rect(*e.clip)) e.clip = fz_transform_rect(*e.clip, m);
    e.edit = fz_concat(fz_concat(back, e.edit), m);
    if (e.crop) e.crop = fz_transform_rect(*e.crop, m);
    if (e.frame) e.frame = fz_transform_rect(*e.frame, m);
    if (e.writtenFrame) e.writtenFrame = fz_transform_rect(*e.writtenFrame, m);
  }
  ctm_ = ctm;
}

PageContent* ContentStore::page(fz_context* ctx, pdf_document* doc, int pageIndex) {
  pdf_obj* pageObject = nullptr;
  PageSpace space;
  if (!pageAt(ctx, doc, pageIndex, pageObject, space)) return nullptr;
  const int object = pdf_to_num(ctx, pageObject);
  if (object <= 0) return nullptr;
  if (auto known = pages_.find(object); known != pages_.end()) {
    known->second->followPageTransform(space.ctm);
    return known->second.get();
  }
  auto content = PageContent::read(ctx, doc, pageIndex, nextKey_);
  if (!content) return nullptr;
  return pages_.emplace(object, std::move(content)).first->second.get();
}

bool ContentStore::removesContent() const {
  return std::any_of(pages_.begin(), pages_.end(),
                     [](const auto& page) { return page.second->removesContent(); });
}

Json contentRecord(const ContentElement& element, const PageSpace& space) {
  const fz_rect b = element.bounds();
  const Point a = space.fromMuPdf({b.x0, b.y0}), c = space.fromMuPdf({b.x1, b.y1});
  Json record = {{"type", element.kind == ContentElement::Kind::text ? "Text" : "Image"},
                 {"rect", Json::array({a.x, a.y, c.x, c.y})}};
  if (element.kind == ContentElement::Kind::text) {
    record["color"] = element.colour;
    const bool justified = element.paragraph ? element.paragraph->text.justified : element.justified;
    const std::string& alignment = element.paragraph ? element.paragraph->text.alignment : element.alignment;
    record["textMetrics"] = {{"face", element.face},
                             {"fontSize", finite(element.fontSize)},
                             {"align", justified && alignment == "left" ? "justify" : alignment}};
  }
  return record;
}

}  // namespace zelk
