#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/painting/color.h"

namespace folivra {

// The shortest decimal text that reads back as the same double; "NaN",
// "Infinity" and "-Infinity" for the special values.
std::string formatNumber(double value);

// The number form of content streams and packed paths: the shortest decimal
// text that reads back as the same double, never with an exponent, and with
// ".0" on whole numbers ("102.0", "0.0000001"). A PDF has no NaN or
// infinity, so those, which no caller should pass, are written as "0.0".
std::string formatPDFNumber(double value);

// Lower-case hexadecimal digits, left-padded with "0" to at least 8; an ARGB
// colour gives its alpha, red, green and blue digits.
std::string toHex(std::uint64_t value);

// A colour's 8 digits: alpha, red, green, blue ("ff336699").
inline std::string hexValue(ui::Color color) { return toHex(color.value); }

// "DocumentOpenIntent" → "document_open_intent"; a run of capitals stays one
// word ("PDFViewport" → "pdfviewport").
std::string underscore(std::string_view text);

// "new" → "New": the first letter in upper case, the rest in lower case.
std::string capitalize(std::string_view text);

// "Don't Save" → "DON'T SAVE", by the rules of `language` ("tr", "el",
// "zh_Hant"; empty: the rules common to all): "ß" becomes "SS", "i" becomes
// "İ" in Turkish, Greek loses its accents.
std::string upperCase(std::string_view text, std::string_view language = {});
// "Batch" → "batch", by the rules of `language` as upperCase reads them.
std::string localizedLowerCase(std::string_view text, std::string_view language = {});

// The number a plain run of decimal digits spells ("42", "007"), when it fits
// an int. Anything else is no number: empty text, a sign, blanks, other
// characters, or more than an int holds.
std::optional<int> parseWholeNumber(std::string_view text);

// The text without white space at either end.
std::string_view trim(std::string_view text);

// The first `count` characters of UTF-8 text, never cutting one in two.
std::string_view utf8Prefix(std::string_view text, std::size_t count);

// Text from outside the program made safe for one log line: control
// characters (line breaks, escape sequences, DEL, the C1 controls) become
// "\n", "\r", "\t", "\xHH" or "\u00HH", and a back-slash becomes "\\", so a
// crafted text can neither start fake lines nor steer the terminal.
std::string escapeControlCharacters(std::string_view text);

}  // namespace folivra
