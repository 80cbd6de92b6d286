#pragma once

// The text of one content text block as the paragraph editor sees it, its
// layout into lines, and its per-block undo history. No MuPDF here: fonts
// come in through the measuring callbacks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelk {

// One UTF-16 code unit with its style index and advance (page units). The
// second unit of a surrogate pair carries no advance.
struct ParaChar {
  char16_t code = 0;
  int style = 0;
  double advance = 0;
  bool operator==(const ParaChar&) const = default;
};

struct ParagraphText {
  std::vector<ParaChar> chars;
  std::string alignment = "left";  // "left", "center" or "right"
  // A left-aligned block whose lines but the last and those ending in a
  // break are spread to the full width when drawn and written.
  bool justified = false;
  // Page units the first line starts right of the others; less than 0 when
  // the others start right of it (a hanging indent).
  double firstIndent = 0;
  int beginningStyle = 0;          // the style of an empty block
  // Where the block stands: its top-left corner in MuPDF page coordinates
  // (points, y down) and its width in page units. Moves and resizes are
  // steps of the block's history like edits.
  double left = 0, top = 0, width = 0;
  // The glyphs' width against their font's (Tz / 100): an OCR layer sets
  // it per word so its words cover the scan's. Advances are measured with it.
  double horizontalScale = 1;
  // Page units the page set after every letter beyond its advance (Tc,
  // letter spacing): the block's letters, typed ones too, keep it.
  double letterSpacing = 0;
  bool operator==(const ParagraphText&) const = default;
};

struct ParaLine {
  int start = 0, end = 0;  // code units, end exclusive
  double left = 0, width = 0;
  double height = 0, ascent = 0, descent = 0, leading = 0;
  bool hardBreak = false;
};

// Vertical metrics of a style, page units.
struct LineMetrics {
  double ascent = 0, descent = 0, leading = 0;
};

struct ParagraphLayout {
  std::vector<ParaLine> lines;
  std::vector<int> wordBoundaries;  // ascending, 0 and n included
  double height = 0;                // every line's height and leading
};

// Lines at `width` on the line-break opportunities of the text, a new line
// after every hard break; a word wider than the block is split between
// code points. Every code unit lies in exactly one line. Given ascending
// `lineStarts` (after 0, within the text), the lines start there instead:
// a text shown as a page broke it keeps those lines.
ParagraphLayout layOutParagraph(const ParagraphText& text, double width,
                                const std::function<LineMetrics(int style)>& metrics,
                                const std::vector<int>& lineStarts = {});

// True for the code units that end a line by themselves.
bool isHardBreak(char16_t code);

// True when a line ends because the width ran out rather than at a break.
bool wrapsWithinWidth(const ParagraphLayout& layout);

// Widens the block so that its lines fit without wrapping, at most to the
// span [roomLeft, roomRight] (MuPDF page coordinates): a left-aligned block
// grows rightwards, a right-aligned one leftwards, a centred one both ways
// alike. Text too long for the room wraps at its edge. Never narrows.
void widenIntoRoom(ParagraphText& text, double roomLeft, double roomRight,
                   const std::function<LineMetrics(int style)>& metrics);

// The changed range between two texts: [start, fromEnd) of `from` became
// [start, toEnd) of `to`.
struct ParaChange {
  int start = 0, fromEnd = 0, toEnd = 0;
};
ParaChange changeBetween(const std::vector<ParaChar>& from, const std::vector<ParaChar>& to);

// Gives every code point in [from, to) its advance in its style; `advance`
// gets the style and the code point.
void measureRange(std::vector<ParaChar>& chars, size_t from, size_t to,
                  const std::function<double(int style, uint32_t codePoint)>& advance);

// The undo history of one block: one step per edit while editing, the
// steps of an editing session collapsed into one when it ends.
class ParagraphHistory {
 public:
  struct Step {
    ParagraphText before, after;
  };

  bool editing() const { return editing_; }
  void startEdit();
  void record(ParagraphText before, ParagraphText after);
  // True when the session changed the text: one step now stands for it.
  bool endEdit(const ParagraphText& now);
  // The step undone or redone; none when there is none.
  std::optional<Step> undo();
  std::optional<Step> redo();

 private:
  std::vector<Step> undo_, redo_;
  bool editing_ = false;
  size_t sessionStart_ = 0;  // the first undo step of the session
  size_t redoKept_ = 0;      // redo steps from before the session that still apply
};

}  // namespace zelk
