#include "workspace/arena/page_number_text.h"

#include "base/src/text_util.h"

namespace folivra {

std::optional<int> parsePageNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The digits alone fit an int, so their negation does too.
  std::optional<int> number = parseWholeNumber(text);
  if (!number) return std::nullopt;
  return negative ? -*number : *number;
}

}  // namespace folivra
