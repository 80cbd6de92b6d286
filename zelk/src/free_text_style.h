#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// The font, size and colour of a free text, as its "DA" or "DS" names them.
struct FreeTextStyle {
  std::string face;  // "#xx" escapes decoded
  double size = 12;  // points
  uint32_t argb = 0xff000000;
};

// "/Face 12 Tf 0 0 1 rg": the face may hold blanks (the application writes
// its face names as they are) or "#xx" escapes. A grey "g" or "k" colour is
// taken too. None when there is no " Tf".
std::optional<FreeTextStyle> parseDefaultAppearance(std::string_view da);
// `da` with its face's "#xx" escapes decoded and everything else as it
// was; `da` itself when it names no font.
std::string withDecodedFace(std::string_view da);
// "font-family: Face; font-size: 12pt; color: #rrggbb" (or #aarrggbb):
// six digits are an opaque colour. None without a font size.
std::optional<FreeTextStyle> parseDefaultStyle(std::string_view ds);
// The "DA" text of a style, the face written as a PDF name (blanks and
// delimiters escaped as #xx).
std::string defaultAppearanceText(const FreeTextStyle& style);
// A free text's "DS" or "RC" as other readers take it: colours
// "#aarrggbb" become "#rrggbb" (eight digits read as RGBA there), and every
// font size is the last one given (the span's, in rich text), so that
// the body and its span agree.
std::string portableStyleText(std::string_view text);
// Whether `face` can stand as a PDF name as it is (no blanks, delimiters or
// "#").
bool isPlainPdfName(std::string_view face);
// The base-14 font that stands in for `face` when drawing: Times, Courier
// or Helvetica, bold and italic kept.
std::string baseFontFor(std::string_view face);

}  // namespace zelk
