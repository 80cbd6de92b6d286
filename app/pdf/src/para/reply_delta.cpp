/*
 * Reads the "delta" object of an engine reply into a ReplyDelta and applies it to a ParaMirror.
 * Reading checks types and code ranges only, because offsets mean nothing without the mirror's
 * length; applyTo clamps them against the characters at hand. Its order matters: the insertion
 * offset counts in the text left by the deletion, and lines and boundaries are checked against the
 * text after both.
 */
#include "pdf/src/para/reply_delta.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"

namespace folivra {

using nlohmann::json;

namespace {

// A number written with a fraction, such as 3.0, is a float to nlohmann::json and reads as 0 here.
std::int64_t intOr0(const json& map, const char* key) {
  auto it = map.find(key);
  return it != map.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

double numberOr0(const json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? 0 : jsonDouble(*it).value_or(0);
}

// The result refers into `map` or to the static empty array, so `map` must outlive its use.
const json& arrayAt(const json& map, const char* key) {
  static const json kEmpty = json::array();
  auto it = map.find(key);
  return it != map.end() && it->is_array() ? *it : kEmpty;
}

std::vector<std::int64_t> integersOf(const json& list) {
  std::vector<std::int64_t> values;
  values.reserve(list.size());
  for (const json& item : list)
    if (item.is_number_integer()) values.push_back(item.get<std::int64_t>());
  return values;
}

LineMetrics lineOf(const json& line) {
  LineMetrics metrics;
  // Clamped while still 64 bits wide: 5000000000 becomes 2147483647 instead of wrapping in the
  // cast. applyTo later narrows it to the text.
  metrics.start = static_cast<int>(std::clamp<std::int64_t>(intOr0(line, "start"), INT32_MIN, INT32_MAX));
  metrics.end = static_cast<int>(std::clamp<std::int64_t>(intOr0(line, "end"), INT32_MIN, INT32_MAX));
  metrics.left = numberOr0(line, "left");
  metrics.width = numberOr0(line, "width");
  metrics.height = numberOr0(line, "height");
  metrics.ascent = numberOr0(line, "ascent");
  metrics.descent = numberOr0(line, "descent");
  metrics.leading = numberOr0(line, "leading");
  auto hardBreak = line.find("hardBreak");
  metrics.hardBreak = hardBreak != line.end() && hardBreak->is_boolean() && hardBreak->get<bool>();
  return metrics;
}

std::string range(std::int64_t start, std::int64_t end) { return std::to_string(start) + ".." + std::to_string(end); }

}  // namespace

ReplyDelta ReplyDelta::fromJson(const json& delta) {
  ReplyDelta read;
  // isEmpty stays true here, so applyTo leaves the mirror alone. An object with any key at all
  // replaces the lines and boundaries, even when it holds none.
  if (!delta.is_object() || delta.empty()) return read;
  read.isEmpty = false;
  auto type = delta.find("type");
  read.full = type != delta.end() && type->is_string() && type->get<std::string>() == "FULL";
  read.deleteStart = intOr0(delta, "deleteStart");
  read.deleteEnd = intOr0(delta, "deleteEnd");
  read.insertStart = intOr0(delta, "insertStart");
  auto chars = delta.find("chars");
  if (chars != delta.end() && chars->is_object()) {
    for (const json& code : arrayAt(*chars, "codes")) {
      if (!code.is_number_integer()) continue;
      // A character beyond U+FFFF has to arrive as its two surrogates: 0xD83D and 0xDE00 are kept,
      // 0x1F600 as one number is counted as skipped.
      std::int64_t value = code.get<std::int64_t>();
      // Each character of the mirror is one UTF-16 code unit.
      if (value < 0 || value > 0xFFFF) {
        ++read.skippedCodes;
        continue;
      }
      read.codes.push_back(value);
    }
    read.styles = integersOf(arrayAt(*chars, "styles"));
    // An unreadable advance becomes 0 rather than being dropped, so the later ones keep their
    // index.
    for (const json& advance : arrayAt(*chars, "advances")) read.advances.push_back(jsonDouble(advance).value_or(0));
  }
  for (const json& line : arrayAt(delta, "lines"))
    if (line.is_object()) read.lines.push_back(lineOf(line));
  read.wordBoundaries = integersOf(arrayAt(delta, "wordBoundaries"));
  return read;
}

void ReplyDelta::applyTo(ParaMirror& mirror, const Warn& warn) const {
  if (isEmpty) return;
  std::vector<ParaChar>& chars = mirror.chars;

  if (full) {
    chars.clear();
  } else {
    auto n = static_cast<std::int64_t>(chars.size());
    std::int64_t s = std::clamp<std::int64_t>(deleteStart, 0, n);
    // The end is clamped from `s`, not from 0, so erase never gets a reversed range. With 10
    // characters, 8..15 becomes 8..10, and 5..3 becomes 5..5, which erases nothing.
    std::int64_t e = std::clamp<std::int64_t>(deleteEnd, s, n);
    if (s != e) {
      if (s != deleteStart || e != deleteEnd)
        warn("[para] delete range out of bounds, clamped: " + range(deleteStart, deleteEnd) + " -> " + range(s, e) +
             " (length: " + std::to_string(n) + ")");
      chars.erase(chars.begin() + s, chars.begin() + e);
    }
  }

  if (skippedCodes > 0)
    warn("[para] skipped " + std::to_string(skippedCodes) + " codes outside the UTF-16 range");
  if (!codes.empty()) {
    // The shortest array decides, so no index below runs past one: 5 codes, 5 styles and 4
    // advances insert 4 characters.
    std::size_t count = std::min({codes.size(), styles.size(), advances.size()});
    if (count < codes.size())
      warn("[para] inserted arrays differ in length: codes=" + std::to_string(codes.size()) +
           " styles=" + std::to_string(styles.size()) + " advances=" + std::to_string(advances.size()));
    // Measured after the deletion: 10 characters less 2..5 leave 7, so an insertStart of 9 becomes
    // 7. After a full clear it is 0.
    auto p = std::clamp<std::int64_t>(insertStart, 0, static_cast<std::int64_t>(chars.size()));
    std::vector<ParaChar> inserted(count);
    for (std::size_t i = 0; i < count; ++i)
      inserted[i] = ParaChar{static_cast<char16_t>(codes[i]), styles[i], advances[i], {}, -1};
    chars.insert(chars.begin() + p, inserted.begin(), inserted.end());
  }

  // A line outside the characters would make every query read past them.
  const int n = static_cast<int>(chars.size());
  mirror.lines = lines;
  for (LineMetrics& line : mirror.lines) {
    int start = std::clamp(line.start, 0, n);
    int end = std::clamp(line.end, start, n);
    if (start != line.start || end != line.end)
      warn("[para] line out of bounds, clamped: " + range(line.start, line.end) + " -> " + range(start, end) +
           " (length: " + std::to_string(n) + ")");
    line.start = start;
    line.end = end;
  }
  // Boundaries come back from the word queries as offsets into the text;
  // one outside it would hand the editor a range it cannot select.
  mirror.wordBoundaries.clear();
  // A boundary equal to `n` is kept, as it marks the end of the text.
  for (std::int64_t boundary : wordBoundaries)
    if (boundary >= 0 && boundary <= n) mirror.wordBoundaries.push_back(boundary);
  if (const auto skipped = wordBoundaries.size() - mirror.wordBoundaries.size())
    warn("[para] skipped " + std::to_string(skipped) + " word boundaries outside the text (length: " +
         std::to_string(n) + ")");
}

}  // namespace folivra
