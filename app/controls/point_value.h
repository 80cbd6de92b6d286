#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folivra {

// A value with exactly one decimal: "12.0", "2.5".
std::string formatOneDecimal(double value);
// A thickness or a font size as the controls show it: "2.5 pt".
std::string formatPointValue(double value);

// The font sizes that text may take, in points. A typed size outside them
// would reach the engine as a degenerate or absurd text style.
inline constexpr double kMinFontSize = 1;
inline constexpr double kMaxFontSize = 1000;
bool isAcceptableFontSize(double size);

// The font size a typed text spells: a decimal number, white space around it
// ignored, that is an acceptable font size. None for anything else,
// including "nan", "inf", "0" and "1e9".
std::optional<double> parseFontSize(std::string_view text);

}  // namespace folivra
