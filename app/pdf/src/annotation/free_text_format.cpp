#include "pdf/src/annotation/free_text_format.h"

#include <cstdint>
#include <regex>
#include <stdexcept>

#include "base/src/text_util.h"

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

// The first or the last match of `pattern` in `text`.
std::optional<std::smatch> findMatch(const std::string& text, const std::regex& pattern, bool last) {
  std::optional<std::smatch> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found = *it;
    if (!last) break;
  }
  return found;
}

// The default style's three patterns. In the rich text the last match
// counts (the span's style comes after the body's), and the face is an
// attribute's value, where an escaped character's entity ends in ";" too.
FreeTextStyle parseStyleText(const std::string& text, bool richText) {
  const bool last = richText;
  static const std::regex kPlainFace(R"(font-family:\s*([^;]+);)");
  static const std::regex kEscapedFace(R"(font-family:\s*((?:[^;&]|&[a-zA-Z]+;|&#[0-9]+;|&#x[0-9a-fA-F]+;)+);)");
  const std::regex& kFace = richText ? kEscapedFace : kPlainFace;
  static const std::regex kSize(R"(font-size:\s*([\d\.]+))");
  static const std::regex kColor(R"(color:\s*#([a-zA-Z\d]+))");
  FreeTextStyle style;
  if (auto m = findMatch(text, kFace, last)) style.face = (*m)[1].str();
  std::optional<double> size;
  if (auto m = findMatch(text, kSize, last)) size = readNumber((*m)[1].str());
  style.size = size.value_or(12);
  std::uint32_t argb = 0;
  if (auto m = findMatch(text, kColor, last)) {
    std::optional<ui::Color> color = parseHexColor((*m)[1].str());
    if (!color) throw std::invalid_argument("colour digits are not hexadecimal: " + (*m)[1].str());
    argb = color->value;
  }
  style.color = ui::Color(argb);
  return style;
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
  static const std::regex kFont(R"(/([^ ]+)\s+([\d\.]+) Tf)");
  static const std::regex kColor(R"(([\d\.]+) ([\d\.]+) ([\d\.]+) rg)");
  FreeTextStyle style;
  std::smatch m;
  std::optional<double> size;
  if (std::regex_search(text, m, kFont)) {
    style.face = decodePDFName(m[1].str());
    size = readNumber(m[2].str());
  }
  style.size = size.value_or(12);
  int channels[3] = {0, 0, 0};
  if (std::regex_search(text, m, kColor)) {
    for (int i = 0; i < 3; ++i) {
      const std::optional<double> value = readNumber(m[i + 1].str());
      channels[i] = value ? static_cast<int>(static_cast<std::int64_t>(*value * 255) & 0xFF) : 0;
    }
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
  if (const auto size = state.find("fontSize"); size != state.end() && size->is_number()) style.size = size->get<double>();
  if (const auto color = state.find("color"); color != state.end() && color->is_number_integer())
    style.color = ui::Color(color->get<std::uint32_t>());
  return style;
}

}  // namespace folivra::free_text_format
