#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelk {

// Beyond any size text is set in; keeps layouts finite.
inline constexpr double kMaxFontSize = 1000;

// A text style as the application names it.
struct TextStyle {
  std::string faceName;
  double fontSize = 0;     // points
  uint32_t fillColor = 0;  // ARGB
  bool operator==(const TextStyle&) const = default;
};

// A document's text styles by index. Index 0 always exists; an index
// never changes meaning while the table lives.
class StyleTable {
 public:
  StyleTable();

  // The index of an equal style, added when missing.
  int ensure(const TextStyle& style);
  // None for an index the table does not hold.
  std::optional<TextStyle> at(int64_t index) const;

 private:
  std::vector<TextStyle> styles_;
};

}  // namespace zelk
