#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pdf/src/para/para_layout.h"

namespace folivra {

// The application's copy of the engine's layout of one paragraph.
struct ParaMirror {
  std::vector<ParaChar> chars;
  std::vector<LineMetrics> lines;
  std::vector<std::int64_t> wordBoundaries;  // ascending
};

// A change of the mirror as an engine reply's "para"."delta" carries it:
// characters travel as an edit (a removed range, then an insertion), lines
// and word boundaries always whole. Malformed values read as their defaults.
struct ReplyDelta {
  using Warn = std::function<void(std::string_view text)>;

  bool isEmpty = true;  // the delta object had no keys
  bool full = false;    // "type" "FULL": every character goes before the insertion
  std::int64_t deleteStart = 0;
  std::int64_t deleteEnd = 0;
  std::int64_t insertStart = 0;
  std::vector<std::int64_t> codes;
  std::vector<std::int64_t> styles;
  std::vector<double> advances;
  std::vector<LineMetrics> lines;
  std::vector<std::int64_t> wordBoundaries;
  int skippedCodes = 0;  // entries that were no UTF-16 code unit

  static ReplyDelta fromJson(const nlohmann::json& delta);

  // Applies the delta: delete (or clear), insert, replace the lines and the
  // boundaries. Ranges are clamped into the mirror and every clamp or
  // mismatch is reported through `warn` with offsets and lengths only.
  void applyTo(ParaMirror& mirror, const Warn& warn) const;
};

}  // namespace folivra
