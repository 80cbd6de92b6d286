/*
 * Converts a free text's font, size and colour between their PDF text forms and FreeTextStyle, and
 * picks a base-14 font name by matching parts of the face name. Both readers of the "/Face 12 Tf"
 * form split it through fontOperands, so they agree on where the face ends, and decodeName undoes
 * the "#xx" escapes that defaultAppearanceText writes. The "key: value" form is read entry by
 * entry, while portableStyleText rewrites only the values it finds in such text and copies the
 * rest through. The functions share no state and may be called in any order; input that cannot be
 * read gives nullopt or is passed over.
 */
#include "free_text_style.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace zelk {
namespace {

// Changes byte for byte, so the result is as long as `text`; portableStyleText relies on that to
// use positions found here in the original.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The whole text must be the number: "12pt", a leading blank or an empty text gives none, and so
// do infinities and NaN, which from_chars would take.
std::optional<double> number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string decodeName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // An escape needs both hex digits inside the name: "A#20B" becomes "A B", while a "#" without
    // two hex digits after it is kept as it stands.
    if (name[i] == '#' && i + 2 < name.size()) {
      const int high = hexValue(name[i + 1]), low = hexValue(name[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

// Clamping comes first, so that an operand outside 0 to 1 cannot wrap round in the byte; 0.5 gives
// 128.
uint8_t channel(double fraction) { return static_cast<uint8_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 255)); }

std::string trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// Where a "DA" names its font: the face as written (after the slash, up to
// the blank before the size) and the size's text.
struct FontOperands {
  // Both offsets count from the start of the whole "DA", and `size` is a view into it, so the "DA"
  // must outlive this.
  size_t faceBegin = 0;
  size_t faceEnd = 0;
  std::string_view size;
};

// The face may hold blanks, so it is split from the size at the last blank, not the first. In "/My
// Font 12 Tf" the face covers offsets 1 to 8 and the size is "12".
std::optional<FontOperands> fontOperands(std::string_view da) {
  const size_t tf = da.find(" Tf");
  const size_t slash = da.find('/');
  if (tf == std::string_view::npos || slash == std::string_view::npos || slash > tf) return std::nullopt;
  // The face runs from the slash to the size, the last word before "Tf".
  std::string_view head = da.substr(slash + 1, tf - slash - 1);
  while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back()))) head.remove_suffix(1);
  // Trailing blanks are already gone, so this blank stands before the size; "/Helv Tf" has none
  // and is refused.
  const size_t lastBlank = head.find_last_of(" \t\r\n");
  if (lastBlank == std::string_view::npos) return std::nullopt;
  return FontOperands{slash + 1, slash + 1 + lastBlank, head.substr(lastBlank + 1)};
}

}  // namespace

std::optional<FreeTextStyle> parseDefaultAppearance(std::string_view da) {
  const auto operands = fontOperands(da);
  if (!operands) return std::nullopt;
  const size_t tf = da.find(" Tf");
  FreeTextStyle style;
  const auto size = number(operands->size);
  // A size that is no number refuses the whole text, but zero and negative sizes are let through,
  // unlike in parseDefaultStyle.
  if (!size) return std::nullopt;
  style.size = *size;
  style.face = decodeName(trimmed(da.substr(operands->faceBegin, operands->faceEnd - operands->faceBegin)));
  // Colour operators come after their operands, so each one looks back over the words before it. A
  // later operator overrides an earlier one, and an operand that is no number counts as 0.
  const auto tail = words(da.substr(tf + 3));
  for (size_t i = 0; i < tail.size(); ++i) {
    std::vector<double> values;
    if (tail[i] == "rg" && i >= 3) {
      for (size_t k = i - 3; k < i; ++k) values.push_back(number(tail[k]).value_or(0));
      style.argb = 0xff000000u | (uint32_t{channel(values[0])} << 16) | (uint32_t{channel(values[1])} << 8) |
                   channel(values[2]);
    } else if (tail[i] == "g" && i >= 1) {
      const uint32_t grey = channel(number(tail[i - 1]).value_or(0));
      style.argb = 0xff000000u | grey << 16 | grey << 8 | grey;
    } else if (tail[i] == "k" && i >= 4) {
      for (size_t k = i - 4; k < i; ++k) values.push_back(number(tail[k]).value_or(0));
      // Black scales down what the other three inks leave: "0 1 1 0 k" gives opaque red, and "0 0
      // 0 0.5 k" gives 128 in each channel.
      const double key = 1 - std::clamp(values[3], 0.0, 1.0);
      style.argb = 0xff000000u | (uint32_t{channel((1 - values[0]) * key)} << 16) |
                   (uint32_t{channel((1 - values[1]) * key)} << 8) | channel((1 - values[2]) * key);
    }
  }
  return style;
}

std::string withDecodedFace(std::string_view da) {
  const auto operands = fontOperands(da);
  // Checks the size too, so that a text parseDefaultAppearance refuses comes back unchanged.
  if (!operands || !number(operands->size)) return std::string(da);
  return std::string(da.substr(0, operands->faceBegin)) +
         decodeName(da.substr(operands->faceBegin, operands->faceEnd - operands->faceBegin)) +
         std::string(da.substr(operands->faceEnd));
}

std::optional<FreeTextStyle> parseDefaultStyle(std::string_view ds) {
  FreeTextStyle style;
  bool sized = false;
  size_t at = 0;
  while (at < ds.size()) {
    // The last entry needs no ";": find then gives npos, which is cut to the length, and `at`
    // moves past the end.
    const size_t end = std::min(ds.find(';', at), ds.size());
    const std::string_view entry = ds.substr(at, end - at);
    at = end + 1;
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = lower(trimmed(entry.substr(0, colon)));
    std::string value = trimmed(entry.substr(colon + 1));
    if (key == "font-family") {
      // The length check keeps a lone quote mark from counting as both the opening and the closing
      // one.
      if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      style.face = value;
    } else if (key == "font-size") {
      if (value.ends_with("pt")) value.resize(value.size() - 2);
      // A bare number is taken like one in "pt"; another unit, or a size not above zero, leaves
      // the earlier size in place.
      if (auto size = number(trimmed(value)); size && *size > 0) {
        style.size = *size;
        sized = true;
      }
    } else if (key == "color" && value.starts_with('#')) {
      const std::string digits = value.substr(1);
      uint32_t parsed = 0;
      const auto [end2, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 16);
      // Anything but hex digits up to the end, or a value too big for 32 bits, keeps the colour
      // read so far.
      if (error != std::errc() || end2 != digits.data() + digits.size()) continue;
      if (digits.size() == 6) style.argb = 0xff000000u | parsed;
      if (digits.size() == 8) style.argb = parsed;
    }
  }
  if (!sized) return std::nullopt;
  return style;
}

std::string defaultAppearanceText(const FreeTextStyle& style) {
  char colour[64];
  // Four significant digits are enough to get the same byte back: 128 is written as 0.502, which
  // channel turns into 128 again. The alpha is not written.
  std::snprintf(colour, sizeof colour, " %.4g %.4g %.4g rg", ((style.argb >> 16) & 0xff) / 255.0,
                ((style.argb >> 8) & 0xff) / 255.0, (style.argb & 0xff) / 255.0);
  std::ostringstream out;
  out << '/';
  // Blanks and delimiters in the face are escaped, as PDF names need.
  for (const char c : style.face) {
    if (isPlainPdfName(std::string_view(&c, 1))) {
      out << c;
    } else {
      char escaped[4];
      // The cast keeps bytes above 127 from being widened as negative numbers; each byte of a
      // UTF-8 character gets its own escape.
      std::snprintf(escaped, sizeof escaped, "#%02X", static_cast<unsigned char>(c));
      out << escaped;
    }
  }
  out << ' ' << style.size << " Tf" << colour;
  return out.str();
}

std::string portableStyleText(std::string_view text) {
  const std::string lowered = lower(text);
  // The value after each "font-size:" and "color:", as positions in `text`.
  struct Value {
    size_t begin, end;
    bool size;
  };
  std::vector<Value> values;
  for (const std::string_view key : {std::string_view("font-size:"), std::string_view("color:")}) {
    for (size_t at = lowered.find(key); at != std::string::npos; at = lowered.find(key, at + 1)) {
      // "background-color:" is not the text's colour.
      if (key == "color:" && at > 0 && (std::isalnum(static_cast<unsigned char>(lowered[at - 1])) || lowered[at - 1] == '-')) {
        continue;
      }
      size_t begin = at + key.size();
      while (begin < text.size() && text[begin] == ' ') ++begin;
      size_t end = begin;
      while (end < text.size() && text[end] != ';' && text[end] != '"' && text[end] != '\'' && text[end] != '}' &&
             text[end] != ' ') {
        ++end;
      }
      values.push_back({begin, end, key == "font-size:"});
    }
  }
  // The values were gathered one key at a time, but the copying below runs once from front to back
  // and needs them in text order.
  std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.begin < b.begin; });
  std::string lastSize;
  for (const Value& v : values) {
    if (v.size) lastSize = std::string(text.substr(v.begin, v.end - v.begin));
  }
  std::string out;
  size_t copied = 0;
  for (const Value& v : values) {
    std::string value(text.substr(v.begin, v.end - v.begin));
    if (v.size) {
      value = lastSize;
    } else if (value.size() == 9 && value[0] == '#' &&
               std::all_of(value.begin() + 1, value.end(), [](char c) { return hexValue(c) >= 0; })) {
      // Drops the two alpha digits after the "#": "#ff112233" becomes "#112233".
      value = "#" + value.substr(3);
    }
    // Copies the text between the previous value and this one untouched; with no values at all,
    // the final append returns the whole text.
    out.append(text.substr(copied, v.begin - copied));
    out += value;
    copied = v.end;
  }
  out.append(text.substr(copied));
  return out;
}

bool isPlainPdfName(std::string_view face) {
  // An empty face is not plain, since the loop alone would let it pass.
  if (face.empty()) return false;
  for (const char c : face) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 || std::string_view("()<>[]{}/%#").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string baseFontFor(std::string_view face) {
  const std::string name = lower(face);
  const bool bold = name.find("bold") != std::string::npos;
  const bool italic = name.find("italic") != std::string::npos || name.find("oblique") != std::string::npos;
  // "serif" counts only without "sans", so that "Sans Serif" goes on to Helvetica. This family
  // returns on its own because its names differ: "Italic" rather than "Oblique", and "Times-Roman"
  // when plain.
  if (name.find("times") != std::string::npos || name.find("tiro") != std::string::npos ||
      (name.find("serif") != std::string::npos && name.find("sans") == std::string::npos)) {
    if (bold && italic) return "Times-BoldItalic";
    if (bold) return "Times-Bold";
    if (italic) return "Times-Italic";
    return "Times-Roman";
  }
  // Helvetica takes every face not matched by name; "DejaVu Sans Mono Bold" gives "Courier-Bold".
  const std::string family =
      name.find("cour") != std::string::npos || name.find("mono") != std::string::npos ? "Courier" : "Helvetica";
  if (bold && italic) return family + "-BoldOblique";
  if (bold) return family + "-Bold";
  if (italic) return family + "-Oblique";
  return family;
}

}  // namespace zelk
