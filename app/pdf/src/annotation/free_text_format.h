#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ui/painting/color.h"
#include "ui/painting/text_style.h"

namespace folivra {

// The text style a free text's record names in one of its forms; each part
// is none when that form does not give it.
struct FreeTextStyle {
  std::optional<std::string> face;
  std::optional<double> size;  // points
  std::optional<ui::Color> color;
};

// The forms other readers know a free text's style by, written from one
// face, size (points), colour and alignment, and read back. Every parser
// answers none when its form cannot be read.
namespace free_text_format {

// "/Face 14.0 Tf 1.0 0.0 0.0 rg": the face as a PDF name (blanks and other
// delimiters as "#xx"), the colour's channels as fractions of 255.
std::string buildDefaultAppearance(const std::string& face, double size, ui::Color color);
// "font-family: Face; font-size: 14.0pt; color: #fff44336".
std::string buildDefaultStyle(const std::string& face, double size, ui::Color color);
// The rich text of `text` in one span styled as the default style; the text
// and every attribute value are escaped, so any face keeps it well formed.
std::string buildRichText(const std::string& text, const std::string& face, double size, ui::Color color);
// 0 left (also start and justify), 1 centre, 2 right (also end).
int alignmentCode(ui::TextAlign align);
// 1 centre, 2 right, anything else start.
ui::TextAlign alignmentFromCode(const nlohmann::json& code);

std::optional<FreeTextStyle> parseDefaultAppearance(const std::string& text);
std::optional<FreeTextStyle> parseDefaultStyle(const std::string& text);
std::optional<FreeTextStyle> parseRichText(const std::string& text);
std::optional<FreeTextStyle> parseTextState(const nlohmann::json& state);

// "#xx" escapes of a PDF name, decoded; a "#" without two hex digits stays.
std::string decodePDFName(std::string_view name);
// A colour "#" text: eight digits are ARGB; six are RGB and opaque.
std::optional<ui::Color> parseHexColor(std::string_view digits);

}  // namespace free_text_format
}  // namespace folivra
