// Every character of every text must have a glyph in the fonts the program is
// installed with: each text is laid out as the screens lay it out, through the
// toolkit's text painter and the system's font fallback, and no glyph may be
// left as the empty "missing" box.

#include <gtest/gtest.h>

#include <string>

#include "l10n/catalogue.h"
#include "l10n/text_direction.h"
#include "test_languages.h"
#include "ui/painting/text_painter.h"

namespace folivra {
namespace {

constexpr double kMenuTextSize = 13;

using TextGlyphs = l10n_test::PerLanguageTest;

TEST_P(TextGlyphs, HaveAGlyphForEveryCharacter) {
  const ui::TextDirection direction = textDirectionOf(l10n_test::localeOf(GetParam().code));
  for (std::string_view text : l10n_test::allTextsOf(*GetParam().catalogue)) {
    ui::TextPainter painter(ui::TextSpan{.text = std::string(text), .style = {.fontSize = kMenuTextSize}},
                            {.textDirection = direction});
    painter.layout();
    EXPECT_EQ(painter.missingGlyphCount(), 0) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, TextGlyphs, ::testing::ValuesIn(l10n_test::kTestLanguages),
                         l10n_test::languageTestName);

}  // namespace
}  // namespace folivra
