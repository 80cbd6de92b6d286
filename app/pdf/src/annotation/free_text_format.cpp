#include "pdf/src/annotation/free_text_format.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "base/src/text_util.h"
#include "controls/point_value.h"

namespace folivra::free_text_format {

namespace {

const char* kHexDigits = "0123456789ABCDEF";

// PDF delimiters and "#" itself must be escaped in a name, as must anything
// outside the printable ASCII range (blanks included).
bool isRegularNameCharacter(unsigned char c) {
  if (c < 0x21 || c > 0x7E) return false;
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%': case '#':
      return false;
    default:
      return true;
  }
}

std::string encodePDFName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (isRegularNameCharacter(c)) {
      out += static_cast<char>(c);
    } else {
      out += '#';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0xF];
    }
  }
  return out;
}

int hexValueOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Character data: the three characters XML gives meaning to there.
std::string escapeText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Attribute values: both quotes too, whichever one delimits the value.
std::string escapeAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += escapeText(std::string(1, c));
    }
  }
  return out;
}

std::string unescapeXml(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
          out += c;
          i += std::char_traits<char>::length(entity);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::optional<double> readNumber(const std::string& text) {
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A size another writer stored (0 asks a form field to fit its text; a huge
// one would stretch the box past any page) reads as no size at all.
std::optional<double> readFontSize(const std::string& text) {
  const std::optional<double> size = readNumber(text);
  return size && isAcceptableFontSize(*size) ? size : std::nullopt;
}

// The patterns below are matched by hand rather than with <regex>: its
// matcher recurses once per repeated character, so a long run in a stored
// file (a face of some ten thousand characters) overflows the stack.

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isNumberCharacter(char c) { return (c >= '0' && c <= '9') || c == '.'; }
bool isAlphanumeric(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::size_t skip(const std::string& text, std::size_t at, bool (*accepts)(char)) {
  while (at < text.size() && accepts(text[at])) ++at;
  return at;
}

struct Match {
  std::string group;
  std::size_t end = 0;
};

// One attempt of a "key:" pattern, from just after the key.
using ValueMatcher = std::optional<Match> (*)(const std::string& text, std::size_t at);

// The first or the last match of `key` followed by what `value` accepts;
// matches do not overlap, as a regular-expression search's would not.
std::optional<std::string> findValue(const std::string& text, std::string_view key, ValueMatcher value, bool last) {
  std::optional<std::string> found;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t at = text.find(key, from);
    if (at == std::string::npos) break;
    if (std::optional<Match> m = value(text, at + key.size())) {
      found = std::move(m->group);
      if (!last) break;
      from = m->end;
    } else {
      from = at + 1;
    }
  }
  return found;
}

// "\s*([\d\.]+)"
std::optional<Match> numberValue(const std::string& text, std::size_t at) {
  const std::size_t start = skip(text, at, isBlank);
  const std::size_t end = skip(text, start, isNumberCharacter);
  if (end == start) return std::nullopt;
  return Match{text.substr(start, end - start), end};
}

// "\s*#([a-zA-Z\d]+)"
std::optional<Match> hexValue(const std::string& text, std::size_t at) {
  const std::size_t hash = skip(text, at, isBlank);
  if (hash >= text.size() || text[hash] != '#') return std::nullopt;
  const std::size_t end = skip(text, hash + 1, isAlphanumeric);
  if (end == hash + 1) return std::nullopt;
  return Match{text.substr(hash + 1, end - hash - 1), end};
}

// The face up to the ";" that ends it, after any blanks; `faceEnd` says
// where the characters a face may have stop, from `start` on.
std::optional<Match> faceValue(const std::string& text, std::size_t at,
                               std::size_t (*faceEnd)(const std::string&, std::size_t)) {
  std::size_t start = skip(text, at, isBlank);
  // A face of nothing but the last blank before the ";", as the pattern's
  // backtracking would make it.
  if (start > at && start < text.size() && text[start] == ';') --start;
  const std::size_t end = faceEnd(text, start);
  if (end == start || end >= text.size() || text[end] != ';') return std::nullopt;
  return Match{text.substr(start, end - start), end + 1};
}

// "\s*([^;]+);"
std::optional<Match> plainFace(const std::string& text, std::size_t at) {
  return faceValue(text, at, [](const std::string& t, std::size_t start) {
    const std::size_t semicolon = t.find(';', start);
    return semicolon == std::string::npos ? t.size() : semicolon;
  });
}

// An entity at `at`: "&name;", "&#digits;" or "&#xhexdigits;"; where it
// ends, or `at` when there is none.
std::size_t entityEnd(const std::string& text, std::size_t at) {
  if (at >= text.size() || text[at] != '&') return at;
  std::size_t start = at + 1;
  bool (*accepts)(char) = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  if (start < text.size() && text[start] == '#') {
    ++start;
    accepts = [](char c) { return c >= '0' && c <= '9'; };
    if (start < text.size() && text[start] == 'x') {
      ++start;
      accepts = [](char c) { return hexValueOf(c) >= 0; };
    }
  }
  const std::size_t end = skip(text, start, accepts);
  if (end == start || end >= text.size() || text[end] != ';') return at;
  return end + 1;
}

// "\s*((?:[^;&]|&[a-zA-Z]+;|&#[0-9]+;|&#x[0-9a-fA-F]+;)+);": an attribute's
// value, where an escaped character's entity ends in ";" too.
std::optional<Match> escapedFace(const std::string& text, std::size_t at) {
  return faceValue(text, at, [](const std::string& t, std::size_t start) {
    std::size_t end = start;
    while (end < t.size() && t[end] != ';') {
      if (t[end] != '&') {
        ++end;
      } else if (const std::size_t next = entityEnd(t, end); next > end) {
        end = next;
      } else {
        break;
      }
    }
    return end;
  });
}

// The default style's three patterns. In the rich text the last match
// counts (the span's style comes after the body's), and the face is an
// attribute's value.
FreeTextStyle parseStyleText(const std::string& text, bool richText) {
  const bool last = richText;
  FreeTextStyle style;
  style.face = findValue(text, "font-family:", richText ? escapedFace : plainFace, last);
  std::optional<double> size;
  if (auto digits = findValue(text, "font-size:", numberValue, last)) size = readFontSize(*digits);
  style.size = size.value_or(12);
  std::uint32_t argb = 0;
  if (auto digits = findValue(text, "color:", hexValue, last)) {
    std::optional<ui::Color> color = parseHexColor(*digits);
    if (!color) throw std::invalid_argument("colour digits are not hexadecimal: " + *digits);
    argb = color->value;
  }
  style.color = ui::Color(argb);
  return style;
}

// "/([^ ]+)\s+([\d\.]+) Tf", first match: the face and the size.
std::optional<std::pair<std::string, std::string>> findFontOperands(const std::string& text) {
  // A face runs to the next space; the match that starts at the first "/"
  // of such a run is the longest any "/" of the run could make, so only
  // that one is tried. The face then gives back characters from its end
  // until blanks, a number and " Tf" follow it.
  for (std::size_t slash = text.find('/'); slash != std::string::npos;) {
    const std::size_t runEnd = std::min(text.find(' ', slash), text.size());
    std::size_t checkedBlanks = std::string::npos;  // the blanks' end tried last
    for (std::size_t faceEnd = runEnd; faceEnd >= slash + 2; --faceEnd) {
      if (faceEnd >= text.size() || !isBlank(text[faceEnd])) continue;
      const std::size_t number = skip(text, faceEnd, isBlank);
      // Blanks ending in the same place lead to the same number.
      if (number == checkedBlanks) continue;
      checkedBlanks = number;
      const std::size_t numberEnd = skip(text, number, isNumberCharacter);
      if (numberEnd > number && text.compare(numberEnd, 3, " Tf") == 0)
        return std::pair{text.substr(slash + 1, faceEnd - slash - 1), text.substr(number, numberEnd - number)};
    }
    slash = runEnd < text.size() ? text.find('/', runEnd) : std::string::npos;
  }
  return std::nullopt;
}

// "([\d\.]+) ([\d\.]+) ([\d\.]+) rg", first match: the three channels.
std::optional<std::array<std::string, 3>> findColorOperands(const std::string& text) {
  for (std::size_t start = 0; start < text.size(); ++start) {
    // A match starting inside a number would also start at its beginning.
    if (!isNumberCharacter(text[start]) || (start > 0 && isNumberCharacter(text[start - 1]))) continue;
    std::array<std::string, 3> channels;
    std::size_t at = start;
    bool matched = true;
    for (int i = 0; i < 3 && matched; ++i) {
      const std::size_t end = skip(text, at, isNumberCharacter);
      const char* separator = i < 2 ? " " : " rg";
      matched = end > at && text.compare(end, std::char_traits<char>::length(separator), separator) == 0;
      channels[i] = text.substr(at, end - at);
      at = end + 1;
    }
    if (matched) return channels;
  }
  return std::nullopt;
}

// The lowest eight bits of the fraction times 255, truncated; 0 for a
// number too large to be one.
int channelOf(double fraction) {
  const double scaled = std::trunc(fraction * 255);
  return std::isfinite(scaled) ? static_cast<int>(std::fmod(scaled, 256.0)) : 0;
}

}  // namespace

std::string decodePDFName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '#' && i + 2 < name.size()) {
      const int high = hexValueOf(name[i + 1]);
      const int low = hexValueOf(name[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

std::optional<ui::Color> parseHexColor(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = hexValueOf(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  // Six digits are the web's #rrggbb: an opaque colour, not a transparent one.
  if (digits.size() == 6) value |= 0xFF000000u;
  return ui::Color(value);
}

std::string buildDefaultAppearance(const std::string& face, double size, ui::Color color) {
  auto channel = [](int value) { return formatPDFNumber(value / 255.0); };
  return "/" + encodePDFName(face) + " " + formatPDFNumber(size) + " Tf " + channel(color.red()) + " " +
         channel(color.green()) + " " + channel(color.blue()) + " rg";
}

std::string buildDefaultStyle(const std::string& face, double size, ui::Color color) {
  return "font-family: " + face + "; font-size: " + formatPDFNumber(size) + "pt; color: #" + toHex(color.value);
}

std::string buildRichText(const std::string& text, const std::string& face, double size, ui::Color color) {
  return "<?xml version='1.0'?>"
         "<body xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" "
         "style=\"font-family:Helvetica;font-size:16pt\">"
         "<p dir='ltr'><span style=\"" +
         escapeAttribute(buildDefaultStyle(face, size, color)) + "\">" + escapeText(text) + "</span></p></body>";
}

int alignmentCode(ui::TextAlign align) {
  switch (align) {
    case ui::TextAlign::center: return 1;
    case ui::TextAlign::right:
    case ui::TextAlign::end: return 2;
    default: return 0;
  }
}

ui::TextAlign alignmentFromCode(const nlohmann::json& code) {
  if (code.is_number() && code == 1) return ui::TextAlign::center;
  if (code.is_number() && code == 2) return ui::TextAlign::right;
  return ui::TextAlign::start;
}

std::optional<FreeTextStyle> parseDefaultAppearance(const std::string& text) {
  FreeTextStyle style;
  std::optional<double> size;
  if (auto font = findFontOperands(text)) {
    style.face = decodePDFName(font->first);
    size = readFontSize(font->second);
  }
  style.size = size.value_or(12);
  int channels[3] = {0, 0, 0};
  if (auto color = findColorOperands(text)) {
    for (int i = 0; i < 3; ++i) channels[i] = channelOf(readNumber((*color)[i]).value_or(0));
  }
  style.color = ui::Color::fromARGB(0xFF, channels[0], channels[1], channels[2]);
  return style;
}

std::optional<FreeTextStyle> parseDefaultStyle(const std::string& text) {
  try {
    return parseStyleText(text, false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<FreeTextStyle> parseRichText(const std::string& text) {
  try {
    FreeTextStyle style = parseStyleText(text, true);
    style.face = style.face ? unescapeXml(*style.face) : std::string("Helvetica");
    return style;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<FreeTextStyle> parseTextState(const nlohmann::json& state) {
  if (!state.is_object()) return std::nullopt;
  const auto name = state.find("fontName");
  if (name == state.end() || !name->is_string()) return std::nullopt;
  FreeTextStyle style;
  std::string face = name->get<std::string>();
  // A subset font's name carries a tag before "+".
  if (const auto plus = face.rfind('+'); plus != std::string::npos) face = face.substr(plus + 1);
  style.face = face;
  if (const auto size = state.find("fontSize");
      size != state.end() && size->is_number() && isAcceptableFontSize(size->get<double>()))
    style.size = size->get<double>();
  if (const auto color = state.find("color"); color != state.end() && color->is_number_integer())
    style.color = ui::Color(color->get<std::uint32_t>());
  return style;
}

}  // namespace folivra::free_text_format
