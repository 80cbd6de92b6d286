#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/painting/geometry.h"
#include "ui/painting/text_style.h"
#include "ui/services/text_editing.h"

namespace folivra {

// One line of the engine's layout of a paragraph. Offsets are character
// indices; lengths are page units. The rectangles are in page space and are
// set when the mirror is normalised.
struct LineMetrics {
  int start = 0;
  int end = 0;  // exclusive
  double left = 0;  // from the block's left edge
  double height = 0;
  double ascent = 0;
  double leading = 0;  // space below the line
  // Carried from the engine; the editor does not use them.
  double width = 0;
  double descent = 0;
  bool hardBreak = false;

  ui::Rect rect;
  ui::Rect rectIncludingLeading;

  // "0~5, left: 0, height: 14, [10, 20, 40, 34]".
  std::string toString() const;
};

// One UTF-16 code unit of the paragraph as the engine laid it out.
struct ParaChar {
  char16_t code = 0;
  std::int64_t styleId = 0;
  double advance = 0;
  ui::Rect rect;  // page space
  int line = -1;  // index into the lines; -1 before a line covers it
};

// A box of laid-out text in the paragraph's view space.
struct TextBox {
  ui::Rect rect;
  ui::TextDirection direction = ui::TextDirection::ltr;

  friend bool operator==(const TextBox&, const TextBox&) = default;
};

// A caret position between two code units.
struct TextPosition {
  int offset = 0;
  ui::TextAffinity affinity = ui::TextAffinity::downstream;

  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// The end of a line without the line feed or carriage return that ends it.
int endExcludingNewline(const LineMetrics& line, const std::vector<ParaChar>& chars);

inline bool isLineBreakCode(char16_t code) { return code == 10 || code == 13; }

}  // namespace folivra
