/*
 * Formats a line's metrics as text and finds where a line ends without its line break.
 */
#include "pdf/src/para/para_layout.h"

#include "base/src/geometry_json.h"
#include "base/src/text_util.h"

namespace folivra {

std::string LineMetrics::toString() const {
  return std::to_string(start) + "~" + std::to_string(end) + ", left: " + formatNumber(left) +
         ", height: " + formatNumber(height) + ", " + folivra::toString(rect);
}

int endExcludingNewline(const LineMetrics& line, const std::vector<ParaChar>& chars) {
  if (line.end > line.start && line.end <= static_cast<int>(chars.size()) && isLineBreakCode(chars[line.end - 1].code))
    return line.end - 1;
  return line.end;
}

}  // namespace folivra
